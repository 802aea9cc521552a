#pragma once

#include "sketch/model/event.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// The running note size and curve line styles while one bar is written.
struct StyleState {
    NoteSize size = NoteSize::normal;
    CurveLine slurLine = CurveLine::solid;
    CurveLine phrasingSlurLine = CurveLine::solid;
    CurveLine tieLine = CurveLine::solid;

    bool operator==(const StyleState&) const = default;
};

// "\clef treble"; a name that is not all letters is quoted.
std::string clefCommand(std::string_view name);
// The size and line style switches to write before an event; the state follows them.
std::vector<std::string> styleSwitches(const Event& event, StyleState& state);
// The commands that return a bar's styles to the defaults; the state is reset.
std::vector<std::string> styleResets(StyleState& state);
// The form of a mark compared when looking for a slur or phrasing slur start.
std::string slurMarkKey(std::string_view mark);
// Appends a token and advances the column by its length in scalars and a space.
void appendToken(const std::string& token, std::vector<std::string>& tokens, std::int64_t& column);
// 0 followed by the column of each token, each moved on by its gap.
std::vector<std::int64_t> tokenColumns(const std::vector<std::string>& tokens, const std::vector<std::int64_t>& gaps);

} // namespace ondrel::sketch

#pragma once

#include "sketch/model/song.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// The first-system and later-system indents that make room for staff names, in millimetres.
struct NameIndents {
    double indent = 0;
    double shortIndent = 0;

    bool operator==(const NameIndents&) const = default;
};

// The name setting of a staff for a staff-name mode: full name (0, 2), short name as
// both settings (1), none (3).
std::optional<std::string> instrumentNameSetting(const Track& track, int nameMode);
NameIndents nameIndents(int nameMode, const std::vector<Track>& tracks, const std::vector<TrackGroup>& groups);
// The indent for the full or the short names of all tracks and the group names.
double nameIndent(const Song& song, bool fullNames);
// The global staff size line (web only) and the paper block with the name indents.
std::vector<std::string> staffSizeLines(const Song& song, int nameMode, bool web, int staffSize);
// The score text with proportional spacing added to its last-closing \layout block (or a
// new one before its last character).
std::string addingProportionalNotation(std::string_view scoreText);
// The \paper block; empty when it would set nothing.
std::vector<std::string> paperBlock(std::optional<double> indent, std::optional<double> shortIndent, bool letterPage,
                                    const std::set<std::string>& skipping);
// A millimetre number in its shortest exact decimal form, always with a fraction: 20.0, 215.9.
std::string millimetreText(double value);

} // namespace ondrel::sketch

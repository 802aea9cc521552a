#pragma once

// What the commands that change the song model and write the whole sketch again share: the
// guards that the song may be rewritten, the selection resolved to whole bars of one track,
// the label of a bar range, and the plan that turns a changed song into one minimal
// replacement of the text.

#include "sketch/model/closed_range.hpp"
#include "sketch/model/song.hpp"
#include "sketch/planners/insert_context.hpp"
#include "sketch/planners/insert_plan.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// A stretch of a track's text with the bars written there.
struct BarSpan {
    IntRange range;
    BarRange bars;
    bool operator==(const BarSpan&) const = default;
};

// A selection resolved to bars of one track.
struct SelectedBars {
    std::int64_t track = 0; // index in Song::tracks
    std::int64_t first = 0;
    std::int64_t last = 0;
    bool operator==(const SelectedBars&) const = default;
};

// The parsed song of a text that read without errors; refuses with "Fix the errors in the
// file first: <purpose> rewrite the file.".
const Song& requireCleanSong(const InsertContext& context, std::string_view purpose);
// The clean song, when writing it back would also keep the whole text.
const Song& requireLosslessRewrite(const InsertContext& context, std::string_view purpose, std::string_view action);
// The track and bars the selection touches; with `wholeBars`, a range must cover its bars.
SelectedBars selectedBars(const Song& song, const InsertContext& context, bool wholeBars);
// A bar's music without its bar check.
BarSpan barContentSpan(const BarMap& bar);
// "bar 7", "bars 7 to 9".
std::string barsLabel(std::int64_t first, std::int64_t last);
// One replacement that turns the context's text into the written song.
InsertPlan rewritePlan(const Song& song, const InsertContext& context, std::string message,
                       std::function<bool(const ParseResult&)> check);

} // namespace ondrel::sketch

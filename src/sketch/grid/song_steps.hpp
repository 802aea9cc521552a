#pragma once

// The song-level entry to the step view of one bar of one track: the bar, the
// meter and length that govern it, the tie into it and its offered grids.

#include "sketch/model/bar.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/model/meter.hpp"
#include "sketch/model/song.hpp"
#include "sketch/steps/step_grid.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ondrel::sketch {

// For every written bar, the bar written right before it (none for the first
// bar and the first bar of every later ending).
using Predecessors = std::map<std::int64_t, std::optional<std::int64_t>>;

// A bar of a track with the meter of the section that holds it and its length.
struct BarLocation {
    Bar bar;
    Meter meter;
    Fraction length;
    bool operator==(const BarLocation&) const = default;
};

// None when the track index is outside the tracks, the track has no such
// bar, no section holds it or the form gives it no length.
std::optional<BarLocation> barLocation(const Song& song, std::int64_t track, std::int64_t bar);

// The step view of a bar (on the preferred grid when it fits, else the grid
// the bar lies on); none when there is no such bar or it fits no grid.
std::optional<StepBar> stepBar(const Song& song, std::int64_t track, std::int64_t bar,
                               const std::optional<StepGridOption>& preferring = std::nullopt);
// The same with the predecessors taken from a table built once.
std::optional<StepBar> stepBar(const Song& song, std::int64_t track, std::int64_t bar,
                               const std::optional<StepGridOption>& preferring, const Predecessors& predecessors);
// Only the grid the bar would be read on.
std::optional<StepGridOption> stepGrid(const Song& song, std::int64_t track, std::int64_t bar,
                                       const std::optional<StepGridOption>& preferring,
                                       const Predecessors& predecessors);

// The step view for an edit; throws GridError noSuchTrack, noSuchBar,
// verbatimBar or freeBar.
StepBar editableStepBar(const Song& song, std::int64_t track, std::int64_t bar,
                        const std::optional<StepGridOption>& preferring = std::nullopt);

// Whether the bar begins with a tie from the bar written before it (found by
// walking the form, or given; none: no predecessor).
bool barBeginsTied(const Song& song, std::int64_t track, std::int64_t bar);
bool barBeginsTied(const Song& song, std::int64_t track, std::int64_t bar, std::optional<std::int64_t> predecessor);

// The grids offered for a bar: the options of the meter of the section that
// holds it for its length (empty when none holds it).
std::vector<StepGridOption> gridOptions(const Song& song, std::int64_t bar);
// The same for a bar of a track; a bar with tuplet runs over part of it gets
// the offered grids with its own runs laid over them.
std::vector<StepGridOption> gridOptions(const Song& song, std::int64_t track, std::int64_t bar);

// The grid a quantise lays a bar on, keeping the bar's tuplet runs; throws
// GridError gridCutsRun when they cannot be kept.
StepGridOption gridKeepingRuns(const Song& song, const StepGridOption& chosen, const Bar& quantised,
                               std::int64_t track, std::int64_t bar);

} // namespace ondrel::sketch

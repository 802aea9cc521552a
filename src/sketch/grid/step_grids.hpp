#pragma once

// Which step grid an edit reads a bar on: a grid named by its label, the grid
// a bar lies on now, and the grids remembered for the ends of a step range.

#include "sketch/grid/song_steps.hpp"
#include "sketch/model/song.hpp"
#include "sketch/steps/step_grid.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::sketch {

// The grid remembered for a bar number, or none.
using GridLookup = std::function<std::optional<StepGridOption>(std::int64_t bar)>;

// The grid with that label offered for the bar of the track (its own grid
// included); throws GridError noSuchBar when no section holds the bar,
// gridNotOffered with the section's meter when no grid has that label.
StepGridOption namedGrid(const Song& song, const std::string& name, std::int64_t track, std::int64_t bar);

// The named grid when a name is given (whose refusals pass through), else the
// grid the bar's events lie on now, else none.
std::optional<StepGridOption> gridForEdit(const Song& song, std::int64_t track, std::int64_t bar,
                                          const std::optional<std::string>& named);

// The grid the bar lies on now, with the given predecessors; none when the
// track or bar is missing or the bar fits no grid.
std::optional<StepGridOption> currentGrid(const Song& song, std::int64_t track, std::int64_t bar,
                                          const Predecessors& predecessors);

// The current grids of the given bars, leaving out bars that have none.
std::vector<std::pair<std::int64_t, StepGridOption>> currentGrids(const Song& song, std::int64_t track,
                                                                  const std::set<std::int64_t>& bars,
                                                                  const Predecessors& predecessors);

// A lookup over remembered grids.
GridLookup gridLookup(std::vector<std::pair<std::int64_t, StepGridOption>> grids);

} // namespace ondrel::sketch

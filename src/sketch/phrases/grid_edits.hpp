#pragma once

// Edits that change how whole bars sit on the step grid.

#include "sketch/model/closed_range.hpp"
#include "sketch/model/song.hpp"
#include "sketch/steps/step_grid.hpp"

#include <cstdint>
#include <vector>

namespace ondrel::sketch {

// Every step of the bar replaced by the contents, laid on the grid; throws
// GridError (the edit entry's refusals, gridNotOffered, contentNotAllowed
// and the write-back's).
Song setSteps(const Song& song, const std::vector<StepContent>& contents, const StepGridOption& grid,
              std::int64_t track, std::int64_t bar);

// One bar re-laid on another grid, keeping what it holds and its own tuplet
// runs; throws GridError (gridNotOffered, gridCutsRun ...).
Song setGrid(const Song& song, const StepGridOption& grid, std::int64_t track, std::int64_t bar);
// The same for every bar of a range, skipping bars that have no step view;
// a refusal changes no bar.
Song setGrid(const Song& song, const StepGridOption& grid, std::int64_t track, const BarRange& bars);

// One bar quantised onto the grid: re-laid when it has a step view, else
// sampled; throws GridError (noSuchTrack, noSuchBar, gridNotOffered,
// verbatimBar, freeBar, gridCutsRun and the write-back's).
Song quantise(const Song& song, std::int64_t track, std::int64_t bar, const StepGridOption& grid);

} // namespace ondrel::sketch

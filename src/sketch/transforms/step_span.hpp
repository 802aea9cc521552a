#pragma once

// A selection of steps in time: where each bar of the range starts, where the
// selection starts and ends, and the checks every grid edit of a range makes.

#include "sketch/grid/empty_bars.hpp"
#include "sketch/grid/step_grids.hpp"
#include "sketch/model/song.hpp"
#include "sketch/steps/step_grid.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace ondrel::sketch {

// The extent in time of a step range, measured from the start of its first
// bar; each bar as long as it is filled.
struct TransformSpan {
    std::map<std::int64_t, Fraction> starts;
    Fraction start;
    Fraction end;
    bool whole = false;
    std::int64_t lastStepNumber = 0;

    bool operator==(const TransformSpan&) const = default;
};

// Throws GridError noSuchBar, noSuchStep and transformRefused (a kept bar, a
// bar without a grid). The track index must be valid.
TransformSpan transformSpan(const Song& song, std::int64_t track, const StepRange& range,
                            const GridLookup& grid = nullptr);
// The grid a bar's steps are counted on: the caller's, else the bar's own.
StepGridOption transformGrid(const Song& song, std::int64_t track, std::int64_t bar, const GridLookup& grid = nullptr);

// "Bar <bar> is kept as written; edit the bar as text."
std::string keptBarText(std::int64_t bar);

} // namespace ondrel::sketch

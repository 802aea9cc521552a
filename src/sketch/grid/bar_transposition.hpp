#pragma once

// Moving a whole bar by an interval with respelling: every main and voice event, and the
// note names inside text kept as written.

#include "sketch/model/bar.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <optional>

namespace ondrel::sketch {

// The bar moved by the interval, respelt pitches spelt through the resolution when one is
// given; none when some pitch of the bar would leave the range a sketch can hold. The
// respellings counted in the bar are added to `respelled` in either case. Number, tuplet
// runs and trailing commands stay as they were.
std::optional<Bar> transposedSpelling(const Bar& bar, const Interval& interval,
                                      const std::optional<ScaleResolution>& resolution, std::int64_t& respelled);

} // namespace ondrel::sketch

#pragma once

// Copying bars into the bars after them, moved by degrees of the scale in
// force.

#include "sketch/model/song.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

namespace ondrel::sketch {

// Writes the range's bars into the bars after them, every pitch moved by the
// degrees; returns the song and the prepared report completed. Throws
// GridError transformRefused, noSuchBar, nothingToTransform and the refusals
// of the write-back.
std::pair<Song, TransformReport> sequence(const Song& song, std::int64_t degrees, std::int64_t track,
                                          const StepRange& range, TransformReport report);

// The identifiers ("bar.event.mark") of the span marks that open and close
// inside the bars.
std::set<std::string> pairedSpanMarks(const Track& track, const BarRange& bars);

} // namespace ondrel::sketch

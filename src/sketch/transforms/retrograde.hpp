#pragma once

// Playing the music of a step range backwards.

#include "sketch/model/song.hpp"
#include "sketch/transforms/step_span.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <utility>

namespace ondrel::sketch {

// The song with the range's notes mirrored in time, and the number of
// reversed units that are not rests. The track index must be valid and the
// range's first bar not after its last. Throws GridError.
std::pair<Song, std::int64_t> retrograde(const Song& song, std::int64_t track, const StepRange& range,
                                         const TransformSpan& span);

} // namespace ondrel::sketch

#pragma once

// Where a sequence of a selection would be written, worked out before
// anything is written.

#include "sketch/model/song.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>

namespace ondrel::sketch {

// The whole bars after the range's bars, as many as it holds, or the reason
// a sequence cannot go there. Only the range's bars are read.
SequenceTarget sequenceTarget(const Song& song, const StepRange& range, std::int64_t track);

} // namespace ondrel::sketch

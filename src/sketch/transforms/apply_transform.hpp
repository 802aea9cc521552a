#pragma once

// Applying a transform to a step range of one track, and saying in advance
// which transforms a selection allows.

#include "sketch/model/song.hpp"
#include "sketch/transforms/step_span.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <utility>

namespace ondrel::sketch {

// The new song and what the transform did. Throws GridError noSuchTrack,
// noSuchBar, noSuchStep, transformRefused, nothingToTransform, phrase and the
// refusals of the write-back.
std::pair<Song, TransformReport> transform(const Song& song, const Transform& transform, std::int64_t track,
                                           const StepRange& range, const GridLookup& grid = nullptr);

// Why each transform is not offered for the selection; reads only the range's
// bars. Never throws.
TransformAdvice transformAdvice(const Song& song, std::int64_t track, const StepRange& range);

} // namespace ondrel::sketch

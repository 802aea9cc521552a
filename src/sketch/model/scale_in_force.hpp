#pragma once

#include "sketch/model/scale_resolution.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>

namespace ondrel::sketch {

// The scale in force at a bar number: that of the section holding the bar (the first
// section's key when none holds it), with the current scale library.
std::optional<ScaleResolution> scaleResolution(const Song& song, std::int64_t bar);

} // namespace ondrel::sketch

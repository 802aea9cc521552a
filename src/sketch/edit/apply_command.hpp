#pragma once

// Helpers of applying a song edit command that other edits share.

#include "sketch/model/song.hpp"
#include "sketch/values/bar_range_text.hpp"

#include <cstdint>
#include <string>

namespace ondrel::sketch {

// The index of the first track whose variable name is `name`; throws
// GridError::unknownTrack.
std::int64_t trackIndex(const Song& song, const std::string& name);


// "Renamed group N to name".
std::string groupRenameSummary(std::int64_t group, const std::string& name);

} // namespace ondrel::sketch

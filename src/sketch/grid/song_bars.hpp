#pragma once

// Adding tracks from presets, and the empty bars they start with.

#include "sketch/grid/empty_bars.hpp"
#include "sketch/model/song.hpp"
#include "sketch/model/track_presets.hpp"

#include <cstdint>
#include <optional>

namespace ondrel::sketch {

// The song with one new track per preset part, after the anchor track (after
// its group's last member when it belongs to one), or at the end; throws
// GridError trackLimit, noSuchTrack, invalidTrackName and the converted errors
// of the song's check.
Song addingTrack(const Song& song, const TrackPreset& preset, std::optional<std::int64_t> after);

} // namespace ondrel::sketch

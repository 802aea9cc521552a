#pragma once

// Structural edits of a song's track list, its groups and its header. Each
// takes the song as a value and returns a new song or throws GridError.

#include "sketch/grid/grid_error.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// Rebuilds a song from edited parts: voice tracks take their staff's settings,
// groups follow the track order, and the whole song is checked.
Song finishedSong(const Song& base, std::vector<Track> tracks, std::vector<TrackGroup> groups,
                  std::vector<Lyrics> lyrics);

Song removingTrack(const Song& song, std::int64_t track);
Song movingTrack(const Song& song, std::int64_t track, std::int64_t by);
Song movingGroup(const Song& song, std::int64_t group, std::int64_t by);
// Moves the tracks first..<end by an offset, passing whole groups in one step.
Song movingTracks(const Song& song, std::int64_t first, std::int64_t end, std::int64_t by);
Song settingTrackMetadata(const Song& song, const TrackMetadata& metadata, std::int64_t track);
Song groupingTracks(const Song& song, const std::vector<std::int64_t>& tracks, TrackGroup::Kind kind,
                    const std::optional<std::string>& name);
Song ungrouping(const Song& song, std::int64_t group);
Song renamingGroup(const Song& song, std::int64_t group, const std::optional<std::string>& name);
Song settingHeader(const Song& song, const SongHeader& header);

} // namespace ondrel::sketch

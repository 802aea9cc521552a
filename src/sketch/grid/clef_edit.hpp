#pragma once

// Setting the clef at the start of a track.

#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::sketch {

// The song with the clef events at the very start of the track's first bar
// replaced by one clef of that name; none or "treble" leaves no clef event.
// Throws GridError noSuchTrack, contentNotAllowed, verbatimBar, phrase and the
// converted errors of the song's check.
Song settingClef(const Song& song, const std::optional<std::string>& clef, std::int64_t track);

} // namespace ondrel::sketch

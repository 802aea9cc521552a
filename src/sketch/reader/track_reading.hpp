#pragma once

// Reading one track variable into a track (SongBuilder::readTrack), with the names the
// song assembly uses for its result and for where the score places the variable.

#include "sketch/reader/song_builder.hpp"

namespace ondrel::sketch {

using TrackReading = SongBuilder::TrackReading;
using VoicePlacement = SongBuilder::VoicePlacement;

} // namespace ondrel::sketch

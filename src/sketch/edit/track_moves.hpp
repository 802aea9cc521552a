#pragma once

// The summaries of the commands that move a track's or the whole song's pitches.

#include "sketch/model/track.hpp"
#include "sketch/transforms/track_move.hpp"

#include <cstdint>
#include <string>

namespace ondrel::sketch {

// "Moved <track> <words>" (to sounding pitch: "Moved <track> to sounding pitch, <words>;
// Print Part still prints it at written pitch"), then the notes spelt from the key and the
// phrase uses written out, when there are any. `track` is the track before the move.
std::string trackMoveSummary(const Track& track, std::int64_t letters, std::int64_t slots, const TrackMove& move,
                             bool toSoundingPitch);

// "Transposed the song up|down <n> semitone(s)", then the notes spelt from the key.
std::string songTranspositionSummary(std::int64_t semitones, std::int64_t renamed);

// The interval that takes a transposing track to sounding pitch; throws
// GridError::transformRefused for a track without one.
Interval soundingIntervalOrRefusal(const Track& track);

} // namespace ondrel::sketch

#pragma once

// Voice directions written in the music of tracks that share a staff. The writer infers
// \voiceOne ... \oneVoice for such staves by itself, so the model keeps on an event only a
// written direction that differs from the inferred one, and drops the direction overrides
// the writer restates after \oneVoice.

#include "sketch/model/form.hpp"
#include "sketch/model/track.hpp"
#include "sketch/plan/extraction.hpp"
#include "sketch/model/voice_directions.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The directions written in a track's music, at the first timed event after each command;
// a command inside a bar kept as written, or after the last timed event, is left out.
DirectionMap voiceDirectionsByEvent(const SkeletonExtractor::Result& extraction, const Track& track);

// The tracks with each written direction stored on its event where it differs from the
// inferred one. `explicitDirections` is keyed by track variable.
std::vector<Track> recordVoiceDirections(const std::map<std::string, DirectionMap>& explicitDirections,
                                         std::vector<Track> tracks, const std::optional<Form>& form);

// The tracks with the direction overrides that only restate what is in force after an
// inferred \oneVoice removed from their events' commands.
std::vector<Track> settleDirectionOverrides(std::vector<Track> tracks, const std::optional<Form>& form);

} // namespace ondrel::sketch

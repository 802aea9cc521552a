#pragma once

// The one road by which a grid edit writes bars back into a song: a bar that
// lies inside a phrase use is written into the phrase (its transposition
// undone), a bar of a repeated body into every pass, and every use of every
// phrase is rendered again.

#include "sketch/grid/grid_error.hpp"
#include "sketch/model/song.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The song with new tracks and phrases, everything else kept: voice tracks
// take their staff's settings, groups follow the tracks, the song is checked
// (a thrown model error becomes a GridError).
Song rebuilt(const Song& song, std::vector<Track> tracks, std::vector<Phrase> phrases);

// Writes the complete new bar list of track `track` back, `bar` being the
// (first) edited bar. Callers refuse a bad track index themselves and pass a
// list at least as long as the track's. Refusals: transformRefused (grace
// notes inside a triplet), tieAtUseEdge, noSuchPhrase, phrasePitchOutOfRange
// and the converted errors of the song's check.
Song putBar(const Song& song, std::vector<Bar> bars, std::int64_t track, std::int64_t bar);

// The closing step of every per-voice edit: refuses a selection that cuts
// into a use ("Select steps inside the use, or detach it first."), then
// putBar at the range's first bar.
Song commitBarEdit(const Song& song, std::vector<Bar> bars, std::int64_t track, const StepRange& range);

// The phrases of `after` whose bars differ from the same-named phrase of
// `before` or that `before` lacks, then the phrases of `before` that `after`
// lacks.
std::vector<std::string> changedPhrases(const Song& after, const Song& before);

// The phrase name a refusal names for an item: a use's phrase, the first use
// of an unfold's body ("the repeat" without one), empty for literal bars.
std::string edgePhraseName(const TrackItem& item);

} // namespace ondrel::sketch

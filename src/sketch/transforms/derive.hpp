#pragma once

// Bass and pad tracks written from the song's first chords track.

#include "sketch/transforms/derived_track.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/model/harmony_guide.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <utility>
#include <vector>

namespace ondrel::sketch {

// Derived bars, one per bar of the chords track, and how many were left as rests.
struct DerivedBars {
    std::vector<Bar> bars;
    std::int64_t restBars = 0;
};

std::optional<std::int64_t> firstChordsTrackIndex(const Song& song);

// None when a derived track can be added now, else the refusal.
std::optional<GridError> deriveCheck(const Song& song);

// The song with the derived track right after the chords track; throws GridError.
std::pair<Song, DeriveReport> derive(const Song& song, const DerivedTrack& derived);

DerivedBars bassBars(const Song& song, const Track& chords, const std::vector<Event>& leading, DeriveBassMode mode);

DerivedBars padBars(const Song& song, const Track& chords, const std::vector<Event>& leading);

// Bars whose end may carry a tie into the next bar: the next bar is written
// and always played right after it, in the same section and ending.
std::set<std::int64_t> tieSafeBarEnds(const Form& form);

// The pitch class to play as the chord's fifth: the step nearest a perfect
// fifth among the fifths and their neighbours, else the chord's bass.
std::int64_t fifthSlot(const GuideChord& chord);

// The pitch of a class between slots 48 and 96 nearest the reference, the
// lower of two equally near; spelled through the scale when there is one.
Pitch nearestBassPitch(std::int64_t pitchClass, std::int64_t reference, const std::optional<ScaleResolution>& scale);

} // namespace ondrel::sketch

#pragma once

// Moving a whole notes track by an interval, with the voice tracks of its staff: every
// pitch respelt in the key in force, phrase uses kept (their transposition extended) where
// the phrase still renders the moved bars, else written out as plain bars.

#include "sketch/model/song.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct TrackMove {
    Song song;
    // Pitches that a move by letter would have taken past a double accidental and that
    // were spelt from the key instead.
    std::int64_t renamed = 0;
    // Phrase uses and unfolds of the moved tracks replaced by literal bars.
    std::int64_t writtenOut = 0;

    bool operator==(const TrackMove&) const = default;
};

// Moves track `track` (0-based; with the voice tracks of its staff unless it is a voice
// track itself) by the interval. Throws GridError: unknownTrack ("track <n>"),
// transformRefused (not a notes track; a unison), transpositionOutOfRange (the moved track's
// index and bar), or the converted error of the song's check.
TrackMove transposeTrack(const Song& song, std::int64_t track, const Interval& by);

// How a transposing notes track's written notes sound: the interval from c' to its
// transposition pitch; none for other kinds, without a transposition, or for c'.
std::optional<Interval> soundingInterval(const Track& track);

// The words of an interval for summaries: "a major third up", "an octave down",
// "a perfect fifth and 2 octaves up", "6 semitones up", "3 quarter tones down".
std::string transpositionWords(std::int64_t steps, std::int64_t quarterTones);

// The track's item list after its bars were moved by (letters, slots): uses that still
// render the moved bars are kept with the move added to their transposition, other uses
// and unfolds become literal bars (each counted in `writtenOut`). Not normalised.
std::vector<TrackItem> itemsAfterMove(const Track& track, const std::vector<Bar>& bars, std::int64_t letters,
                                      std::int64_t slots, const std::vector<Phrase>& phrases,
                                      std::int64_t& writtenOut);

// The use with (letters, slots) added to its transposition, written from its from-name
// (c' without one); no transposition when the total is zero; none when the from-name
// cannot move that far or the transposition cannot be built.
std::optional<PhraseUse> moved(const PhraseUse& use, std::int64_t letters, std::int64_t slots);

// Whether the phrase rendered with the use's transposition holds the same music as the
// bars from `at` (a bar number) on.
bool matches(const PhraseUse& use, const std::vector<Bar>& bars, std::int64_t at, const std::vector<Phrase>& phrases);

} // namespace ondrel::sketch

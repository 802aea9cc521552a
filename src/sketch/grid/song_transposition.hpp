#pragma once

// Transposing a whole song by semitones: the keys of the form and every pitched bar of the
// tracks and of the named phrases, moved notes spelt to read well in the moved keys.

#include "sketch/model/song.hpp"

#include <cstdint>

namespace ondrel::sketch {

// A transposed song and how many of its notes had to be respelt (a move by letter would
// have passed a double accidental) and were named from the key instead.
struct SongTransposition {
    Song song;
    std::int64_t renamed = 0;

    bool operator==(const SongTransposition&) const = default;
};

// Moves every key and every notes, chords and figures bar of the song by the semitones
// (negative for down); drums tracks and phrases stay. Zero semitones give the song as it
// is. Throws GridError: transpositionOutOfRange (more than 100000 semitones, or a note
// leaving the range in a track bar), transpositionOutOfRangeInUse (such a bar inside a
// phrase use), phrase (a phrase bar), or the converted error of the song's check.
SongTransposition transposedCounting(const Song& song, std::int64_t semitones);

// The same edit, only the song.
Song transposed(const Song& song, std::int64_t semitones);

} // namespace ondrel::sketch

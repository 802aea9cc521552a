#pragma once

#include "sketch/model/closed_range.hpp"
#include "sketch/model/phrase.hpp"

#include <cstdint>

namespace ondrel::sketch {

// A phrase use located on a track's bars.
struct PlacedUse {
    PhraseUse use;
    std::int64_t first = 1;     // first track bar the use covers
    std::int64_t item = 0;      // index of the item in Track::items() that holds it
    std::int64_t iteration = 0; // pass of the enclosing unfold, from 0
    bool inUnfold = false;

    // first...first + bars - 1; defined for a use of at least one bar.
    BarRange bars() const { return BarRange{first, first + use.bars - 1}; }

    bool operator==(const PlacedUse&) const = default;
};

// The per-song index of phrase uses. The two records below are what tracks
// and songs answer about their items and uses.
struct PhraseIndex {
    // One item of a track with the bars it covers.
    struct ItemRange {
        std::int64_t index = 0;
        TrackItem item;
        BarRange bars;

        bool operator==(const ItemRange&) const = default;
    };

    // A placed use of one track of a song.
    struct Use {
        std::int64_t track = 0; // index in Song::tracks
        PlacedUse placed;

        bool operator==(const Use&) const = default;
    };
};

} // namespace ondrel::sketch

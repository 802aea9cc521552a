#pragma once

#include "sketch/model/closed_range.hpp"
#include "sketch/model/phrase.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

struct Song;
struct PhraseSummary;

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

    // Private to the index: a placed use by track index and first bar.
    struct UseKey {
        std::int64_t track = 0;
        std::int64_t first = 0;
        bool operator==(const UseKey&) const = default;
        auto operator<=>(const UseKey&) const = default;
    };

    std::vector<std::vector<ItemRange>> itemRanges;
    std::vector<std::vector<PlacedUse>> placedUses;
    std::map<std::string, std::vector<Use>, std::less<>> usesByName;
    std::map<std::string, std::int64_t, std::less<>> useCounts;
    std::map<UseKey, std::int64_t> ordinals;

    PhraseIndex() = default;
    explicit PhraseIndex(const Song& song);

    std::int64_t useCount(std::string_view of) const;
    std::vector<Use> uses(std::string_view named) const;
    std::optional<Use> firstUse(std::string_view named) const;
    std::optional<ItemRange> itemRange(std::int64_t track, std::int64_t bar) const;
    std::optional<ItemRange> phraseItem(std::int64_t track, std::int64_t bar) const;
    std::optional<PlacedUse> placedUse(std::int64_t track, std::int64_t bar) const;
    bool holdsFirstUse(std::int64_t track, std::int64_t item) const;
    std::optional<std::string> useLabel(const Song& song, std::int64_t track, std::int64_t bar) const;
    std::optional<std::string> itemCaption(const Song& song, std::int64_t track, std::int64_t item) const;
    std::vector<PhraseSummary> phraseSummaries(const Song& song) const;
};

} // namespace ondrel::sketch

#pragma once

// Where a phrase would go when its first bar is put at a bar of a track, and
// what stands in the way: a refusal (long and short), or the bars with music
// it would replace and the uses it would cut.

#include "sketch/model/closed_range.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct PhrasePlacement {
    struct CutUse {
        std::string phrase; // the names of the phrases the item uses, joined with ", "
        BarRange bars;
        bool operator==(const CutUse&) const = default;
    };

    std::string phrase;
    std::int64_t track = 0;
    BarRange bars;
    std::optional<std::string> problem;
    std::optional<std::string> shortProblem;
    std::vector<std::int64_t> occupied;
    std::vector<CutUse> cutUses;

    bool replacesMusic() const { return !occupied.empty(); }
    // "Use <phrase> on bars 5–6?"
    std::string question() const;
    // What the use replaces and cuts; empty when it replaces no music.
    std::string warning() const;

    // "no bars", "bar 3", "bars 3 and 4", "bars 3, 4 and 5": every bar as
    // given, no ranges (unlike the re-bar report's list).
    static std::string barListText(const std::vector<std::int64_t>& bars);

    bool operator==(const PhrasePlacement&) const = default;
};

// The placement of `phrase` with its first bar at `start` of track `track`.
// Never fails: every obstacle is told in `problem`.
PhrasePlacement phrasePlacement(const Song& song, const std::string& phrase, std::int64_t track, std::int64_t start);

// The short form of a bar-range refusal, for menu titles.
std::string shortPlacementProblem(const std::string& sentence);

// Whether a bar holds anything but clefs, rests and spacers.
bool holdsMusic(const Bar& bar);

} // namespace ondrel::sketch

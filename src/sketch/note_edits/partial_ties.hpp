#pragma once

// Per-pitch ties of a chord that an edit left leading nowhere.

#include "sketch/model/song.hpp"

#include <cstdint>
#include <utility>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct DroppedPartialTie {
    std::string track;
    std::int64_t bar = 0;
    std::string pitch;

    // One sentence naming each distinct dropped tie once; none for an empty list.
    static std::optional<std::string> report(const std::vector<DroppedPartialTie>& ties);
    static std::optional<std::string> sentence(const std::vector<DroppedPartialTie>& ties) { return report(ties); }

    bool operator==(const DroppedPartialTie&) const = default;
};

// The edited song with every per-pitch tie of a chord removed whose pitch the
// next event no longer holds, and the ties removed; bars unchanged since
// `before` (with an unchanged successor) are not looked at. Taken by value so
// that the common case, nothing dropped, hands the song back without a copy.
std::pair<Song, std::vector<DroppedPartialTie>> droppingPartialTies(Song edited, const Song& before);

} // namespace ondrel::sketch

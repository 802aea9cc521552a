#pragma once

#include "sketch/model/track.hpp"

#include <algorithm>
#include <cstdint>

namespace ondrel::sketch {

// The track's bar numbered n without copying it: at index n - 1 when it is
// there, else found by search; null when the track has none.
inline const Bar* barNumbered(const Track& track, std::int64_t number) {
    if (number >= 1 && static_cast<std::size_t>(number) <= track.bars.size() &&
        track.bars[static_cast<std::size_t>(number - 1)].number == number) {
        return &track.bars[static_cast<std::size_t>(number - 1)];
    }
    const auto found = std::find_if(track.bars.begin(), track.bars.end(),
                                    [number](const Bar& bar) { return bar.number == number; });
    return found == track.bars.end() ? nullptr : &*found;
}

} // namespace ondrel::sketch

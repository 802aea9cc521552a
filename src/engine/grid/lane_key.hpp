#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace ondrel::engine {

// One lane bar of the grid: a track, by index, and one of its bars, by number.
struct LaneKey {
    std::int64_t track = 0;
    std::int64_t bar = 0;

    auto operator<=>(const LaneKey&) const = default;
};

} // namespace ondrel::engine

template <>
struct std::hash<ondrel::engine::LaneKey> {
    std::size_t operator()(const ondrel::engine::LaneKey& key) const noexcept {
        const std::size_t first = std::hash<std::int64_t>{}(key.track);
        return first ^ (std::hash<std::int64_t>{}(key.bar) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
    }
};

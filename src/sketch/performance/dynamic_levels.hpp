#pragma once

// How loud each note of a track sounds as the grid shades it: light, middle or full, the
// dynamic in force and whether the note lies under a hairpin. Positions are whole notes
// along the bars as written, without tempo or repeats.

#include "sketch/values/enum_text.hpp"
#include "sketch/values/fraction.hpp"

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::sketch {

class Track;

enum class LoudnessShade { light, middle, full };

template <>
std::vector<LoudnessShade> allCases<LoudnessShade>();
// Light up to 66, middle up to 91, full above.
LoudnessShade loudnessShade(double level);

struct DynamicLevels {
    struct Level {
        LoudnessShade shade = LoudnessShade::middle;
        // The word of the dynamic mark in force, and the bar it stands in.
        std::optional<std::string> name;
        std::optional<std::int64_t> bar;
        bool isRamping = false;

        bool operator==(const Level&) const = default;
    };

    struct Key {
        std::int64_t bar = 1;
        // 0 for the bar's main events, 1, 2 ... for its extra voices.
        std::int64_t voice = 0;
        std::int64_t event = 0;

        auto operator<=>(const Key&) const = default;
    };

    std::map<Key, Level> levels;
    // Per bar voice (keyed with event 0): each event's onset in the bar, in order.
    std::map<Key, std::vector<std::pair<Fraction, std::int64_t>>> onsets;

    explicit DynamicLevels(const Track& track);

    Level level(std::int64_t bar, std::int64_t voice, const Fraction& onset) const;
    Level level(std::int64_t bar, const Fraction& onset) const { return level(bar, 0, onset); }
    std::optional<Level> lastLevel(std::int64_t bar, std::int64_t voice) const;
    Level level(const Key& key) const;
    LoudnessShade shade(std::int64_t bar, std::int64_t voice, std::int64_t event) const;

    bool operator==(const DynamicLevels&) const = default;
};

} // namespace ondrel::sketch

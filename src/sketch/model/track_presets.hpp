#pragma once

#include "sketch/model/closed_range.hpp"
#include "sketch/model/track_group.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::sketch {

// A built-in recipe for the tracks of one instrument.
struct TrackPreset {
    // One track a preset makes.
    struct Part {
        std::string stem;
        std::string displayName;
        TrackKind kind = TrackKind::notes;
        std::string sound;
        std::optional<std::string> clef;
        std::optional<Pitch> transposition;
        std::optional<ClosedRange<Pitch>> range;

        bool operator==(const Part&) const = default;

        // The explicit display name to store for a track made from this part under a
        // variable name and instance number; none when the name follows from the variable.
        std::optional<std::string> trackName(std::string_view variable, std::int64_t number) const;
    };

    std::string id;
    std::string family;
    std::string title;
    std::vector<Part> parts;
    std::optional<std::pair<TrackGroupKind, std::string>> group;

    // Presets are the same preset when their ids are.
    bool operator==(const TrackPreset& other) const { return id == other.id; }

    static const std::vector<TrackPreset>& all();
    static const std::vector<std::pair<std::string, std::vector<TrackPreset>>>& families();
    static std::optional<TrackPreset> preset(std::string_view id);

    // The variable names for the preset's tracks, one per part, avoiding the taken names,
    // and their shared instance number (1 for the bare stems, 2 for "Two" ... 32).
    std::pair<std::vector<std::string>, std::int64_t> variableNames(const std::set<std::string, std::less<>>& taken) const;
};

} // namespace ondrel::sketch

template <> struct std::hash<ondrel::sketch::TrackPreset> {
    std::size_t operator()(const ondrel::sketch::TrackPreset& preset) const noexcept {
        return std::hash<std::string>{}(preset.id);
    }
};
template <> struct std::hash<ondrel::sketch::TrackPreset::Part> {
    std::size_t operator()(const ondrel::sketch::TrackPreset::Part& part) const noexcept;
};

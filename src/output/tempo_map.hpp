#pragma once

// Performance seconds against MIDI ticks at 480 per quarter note: one segment per tempo,
// ritardandos and accelerandos cut into quarter-note steps at their average tempo.

#include "sketch/model/song.hpp"
#include "sketch/performance/performance.hpp"

#include <cstdint>
#include <vector>

namespace ondrel::output {

// Rounds halves away from zero and clamps into [low, high]; NaN gives 0 clamped likewise.
std::int64_t roundedClamped(double value, std::int64_t low, std::int64_t high);

struct TempoMap {
    struct Segment {
        std::int64_t tick = 0;
        double seconds = 0;
        // Quarter notes per minute from this point on.
        double bpm = 120;

        bool operator==(const Segment&) const = default;
    };

    static constexpr std::int64_t ticksPerQuarter() { return 480; }

    // In ascending time; never empty.
    std::vector<Segment> segments;

    // The map of a performance without played bars: the standard tempo throughout.
    TempoMap();
    // The song itself is not consulted: the playhead marks carry every tempo.
    TempoMap(const sketch::Song& song, const std::vector<sketch::PlayheadMark>& timeline);

    // Times before the first segment extrapolate backwards through its tempo.
    std::int64_t tick(double atSeconds) const;

    bool operator==(const TempoMap&) const = default;
};

} // namespace ondrel::output

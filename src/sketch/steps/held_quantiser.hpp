#pragma once

#include <cstdint>

namespace ondrel::sketch {

struct HeldQuantiser {
    // The beat grid of the metronome click that accompanies held-note input.
    struct ClickBeats {
        // Seconds from now to the first beat.
        double firstOffset = 0;
        // Seconds per beat.
        double interval = 0.5;
        std::int64_t beatsPerBar = 4;
        // The first beat's position in its bar; 0 is a downbeat.
        std::int64_t firstBeatInBar = 0;

        // The same click as seen `elapsed` seconds later.
        ClickBeats advanced(double elapsed) const;

        bool operator==(const ClickBeats&) const = default;
    };
};

} // namespace ondrel::sketch

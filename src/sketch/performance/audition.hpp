#pragma once

// The notes that sound at once when the user enters or selects a grid step: in the track's
// sound, at the loudness the track's dynamics give that place, chords voiced as the
// performance would voice them there.

#include "sketch/values/fraction.hpp"
#include "sketch/performance/chord_voicer.hpp"
#include "sketch/performance/performance.hpp"
#include "sketch/model/step_content.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ondrel::sketch {

struct Song;
class Track;

struct Audition {
    Audition() = delete;

    // How long every audition note lasts.
    static constexpr double noteSeconds = 0.6;

    static std::vector<PerformedNote> notes(const Song& song, const Track& track, std::int64_t bar,
                                            const StepContent& content, const Fraction& onset);
    static PerformedNote note(const Pitch& pitch, const Track& track, std::int64_t velocity);
    // The voicing of the last chord in the track's bars before the given one.
    static std::optional<Voicing> voicingBefore(std::int64_t bar, const Track& track);
};

} // namespace ondrel::sketch

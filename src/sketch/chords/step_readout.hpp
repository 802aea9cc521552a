#pragma once

// The words the step readout speaks about pitches and scales: ordinals, quarter-tone
// distances, how a pitch stands in the scale in force and the "Scale" row of a step.

#include "sketch/chords/idea_tone.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/model/scale_verdicts.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// "1st", "2nd", "3rd", "4th", "11th", "21st"; zero and negative numbers take "th".
std::string ordinal(std::int64_t number);
// "a quarter tone above", "a semitone below", "3 quarter tones above".
std::string quarterToneWords(std::int64_t quarterTones);
// "5th", "3rd, descending form", "outside, a semitone above the 3rd".
std::string words(const ScaleVerdict& verdict);
// The root's label and the scale's name: "D dorian", "C Rast".
std::string displayName(const ScaleResolution& resolution);

struct StepReadout {
    StepReadout() = delete;

    // One line of the readout.
    struct Row {
        std::string label;
        std::string value;
        std::optional<IdeaTone> tone;
        bool operator==(const Row&) const = default;
    };

    // How pitches stand in the scale in force: "3rd of C major", "Degrees 1st, 3rd of ...".
    static Row scaleRow(const std::vector<Pitch>& pitches, const std::optional<ScaleResolution>& resolution,
                        bool degrees = false);
};

} // namespace ondrel::sketch

#pragma once

// A chord symbol found for pitches as written in the grid: root and quality, the bass when
// it is not the root, and the Roman numeral of the root's degree in the scale in force.

#include "sketch/chords/scale_chords.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct ChordName {
    std::string symbol;                // root name and the quality's label
    std::optional<std::string> bass;   // the lowest pitch's name when it is not the root
    std::optional<std::string> degree; // the root's numeral in the scale in force

    // The name of pitches (any order, repeats allowed); none when no reading is found.
    static std::optional<ChordName> fromPitches(const std::vector<Pitch>& pitches,
                                                const std::optional<ScaleResolution>& resolution);
    // The display name of a pitch class ("B♭").
    static std::string noteName(std::int64_t pitchClass, const std::optional<ScaleResolution>& resolution);
    static std::optional<std::string> degreeNumeral(const Pitch& root, const ChordSteps& steps,
                                                    const ScaleResolution& resolution);

    // The symbol, then "/" and the bass when there is one.
    std::string text() const;
    bool operator==(const ChordName&) const = default;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::ChordName> {
    std::size_t operator()(const ondrel::sketch::ChordName& name) const noexcept;
};

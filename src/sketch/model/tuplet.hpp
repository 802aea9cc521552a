#pragma once

#include "sketch/values/fraction.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// n notes in the time of d (3:2 for a triplet).
struct TupletRatio {
    std::int64_t numerator = 3;
    std::int64_t denominator = 2;

    // The checking constructor: none unless both are at least 1 and differ
    // (so a zero denominator is refused here).
    static std::optional<TupletRatio> make(std::int64_t numerator, std::int64_t denominator);
    static TupletRatio triplet() { return TupletRatio{3, 2}; }

    // denominator/numerator: written lengths times this sound. A ratio made
    // memberwise with a zero field is refused with ModelError::invalidTuplet.
    Fraction factor() const;
    std::string text() const;

    bool operator==(const TupletRatio&) const = default;
};

// Where a bar or voice holds tuplet notes.
struct TupletRun {
    TupletRatio ratio;
    Fraction onset;
    Fraction length;
    bool joinedWithNext = false;

    bool operator==(const TupletRun&) const = default;
};

// Clears joinedWithNext wherever the next run does not continue this one.
std::vector<TupletRun> normalizeTupletRuns(std::vector<TupletRun> runs);

// The written value of each note of a three-note tuplet spanning a length.
std::optional<Fraction> tripletStep(const Fraction& spanning, const TupletRatio& ratio);

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::TupletRatio> {
    std::size_t operator()(const ondrel::sketch::TupletRatio& r) const noexcept;
};
template <>
struct std::hash<ondrel::sketch::TupletRun> {
    std::size_t operator()(const ondrel::sketch::TupletRun& r) const noexcept;
};

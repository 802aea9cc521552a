#pragma once

#include "sketch/values/fraction.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// A note value as the sketch text writes it: base value, dots and "*n"
// multipliers. Made through make() its fields are valid; the memberwise form
// checks nothing.
struct Duration {
    std::int64_t base = 4; // 0 is the breve, else 1, 2, 4 ... 128
    std::int64_t dots = 0; // 0...8
    std::vector<std::int64_t> multipliers; // each at least 1

    bool operator==(const Duration&) const = default;

    static Duration breve() { return Duration{0, 0, {}}; }
    static Duration whole() { return Duration{1, 0, {}}; }
    static Duration half() { return Duration{2, 0, {}}; }
    static Duration quarter() { return Duration{4, 0, {}}; }
    static Duration eighth() { return Duration{8, 0, {}}; }
    static Duration sixteenth() { return Duration{16, 0, {}}; }

    // The checking constructor: none when a field is out of its range.
    static std::optional<Duration> make(std::int64_t base, std::int64_t dots = 0,
                                        std::vector<std::int64_t> multipliers = {});
    // The plain note value (no multipliers, at most maxDots dots) of a length.
    static std::optional<Duration> exact(const Fraction& length, std::int64_t maxDots);
    // A duration whose text states the length, or none.
    static std::optional<Duration> fromLength(const Fraction& length);
    // The duration that fills one bar of a meter.
    static Duration filling(std::int64_t numerator, std::int64_t denominator);
    static std::optional<Duration> forBar(const Fraction& length, std::int64_t numerator, std::int64_t denominator);

    std::string text() const;
    // The length in whole notes; a length that does not fit in 64 bits is
    // refused with ModelError::invalidDuration.
    Fraction length() const;
    std::optional<std::int64_t> shorterBase() const;
    std::optional<Duration> shorter() const;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::Duration> {
    std::size_t operator()(const ondrel::sketch::Duration& d) const noexcept;
};

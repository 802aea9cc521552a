#pragma once

#include <compare>
#include <cstdint>

namespace ondrel::sketch {

// A half-open range of integers [lowerBound, upperBound). Each use says its unit: UTF-16
// code units for ranges into sketch text, token indices for the parser's span table.
struct IntRange {
    std::int64_t lowerBound = 0;
    std::int64_t upperBound = 0;

    std::int64_t count() const { return upperBound - lowerBound; }
    bool isEmpty() const { return upperBound <= lowerBound; }
    bool contains(std::int64_t value) const { return value >= lowerBound && value < upperBound; }

    bool operator==(const IntRange&) const = default;
    auto operator<=>(const IntRange&) const = default;
};

} // namespace ondrel::sketch

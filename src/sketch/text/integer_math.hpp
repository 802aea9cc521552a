#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// Quotient and remainder rounded toward negative infinity, so that a pitch or slot
// below zero still lands in 0..divisor-1. The divisor must be positive.
constexpr std::int64_t floorDiv(std::int64_t value, std::int64_t divisor) {
    std::int64_t q = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) {
        --q;
    }
    return q;
}

constexpr std::int64_t floorMod(std::int64_t value, std::int64_t divisor) {
    return value - floorDiv(value, divisor) * divisor;
}

// The magnitude of any 64-bit value, the most negative one included.
constexpr std::uint64_t magnitude(std::int64_t value) {
    return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
}

// The one-based number of a zero-based index as text, for messages; the largest
// index still gets its true successor.
std::string oneBasedText(std::int64_t index);

// Whether index points into a sequence of count elements.
constexpr bool isValidIndex(std::int64_t index, std::size_t count) {
    return index >= 0 && static_cast<std::uint64_t>(index) < count;
}

// Reads a non-empty run of ASCII digits 0-9 as a non-negative integer; none for any other
// character, an empty text or a value past the 64-bit range.
std::optional<std::int64_t> parseDecimalDigits(std::string_view digits);

} // namespace ondrel::sketch

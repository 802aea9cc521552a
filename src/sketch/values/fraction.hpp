#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace ondrel::sketch {

// An exact rational length or position, in whole notes, always in lowest terms
// with a positive denominator. Arithmetic is carried out in 128 bits; a result
// that does not fit in 64 bits is refused with ModelError::invalidDuration, so
// lengths read from user text never overflow silently.
struct Fraction {
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;

    constexpr Fraction() = default;
    // n/1, as the integer literal n.
    Fraction(std::int64_t n); // NOLINT(google-explicit-constructor): the integer literal form
    // The reduced fraction. A zero denominator is a caller's fault (assertion in
    // debug builds, ModelError::invalidDuration otherwise).
    Fraction(std::int64_t numerator, std::int64_t denominator);

    static Fraction zero() { return Fraction(); }

    std::string text() const;
    // The nearest double (performances time music in seconds).
    double value() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }

    friend Fraction operator+(const Fraction& a, const Fraction& b);
    friend Fraction operator-(const Fraction& a, const Fraction& b);
    friend Fraction operator*(const Fraction& a, const Fraction& b);
    friend bool operator==(const Fraction& a, const Fraction& b) = default;
    friend std::strong_ordering operator<=>(const Fraction& a, const Fraction& b);
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::Fraction> {
    std::size_t operator()(const ondrel::sketch::Fraction& f) const noexcept;
};

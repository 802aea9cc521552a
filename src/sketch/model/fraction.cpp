#include "sketch/model/fraction.hpp"

#include "sketch/model/hashing.hpp"
#include "sketch/model/model_error.hpp"
#include "sketch/model/precondition.hpp"

#include <cstdint>
#include <limits>
#include <utility>

namespace ondrel::sketch {

namespace {

__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

UWide magnitude(Wide value) {
    return value < 0 ? UWide(0) - static_cast<UWide>(value) : static_cast<UWide>(value);
}

std::uint64_t gcd64(std::uint64_t a, std::uint64_t b) {
    if (a == 0) return b;
    if (b == 0) return a;
    const int shift = __builtin_ctzll(a | b);
    a >>= __builtin_ctzll(a);
    do {
        b >>= __builtin_ctzll(b);
        if (a > b) std::swap(a, b);
        b -= a;
    } while (b != 0);
    return a << shift;
}

UWide gcd(UWide a, UWide b) {
    // Most lengths fit in 64 bits, where the divisions are cheap.
    if ((a >> 64) == 0 && (b >> 64) == 0) return gcd64(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b));
    while (b != 0) {
        UWide t = a % b;
        a = b;
        b = t;
    }
    return a;
}

[[noreturn]] void refuseTooLarge() {
    throw ModelError::invalidDuration("a length that does not fit in 64 bits");
}

std::int64_t narrow(Wide value) {
    if (value > std::numeric_limits<std::int64_t>::max() || value < std::numeric_limits<std::int64_t>::min()) {
        refuseTooLarge();
    }
    return static_cast<std::int64_t>(value);
}

// Reduces n/d (d not zero) computed in 128 bits and narrows it back.
Fraction reduced(Wide n, Wide d) {
    const UWide un = magnitude(n);
    const UWide ud = magnitude(d);
    const bool negative = (n < 0) != (d < 0) && n != 0;
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if ((un >> 64) == 0 && (ud >> 64) == 0) {
        std::uint64_t num = static_cast<std::uint64_t>(un);
        std::uint64_t den = static_cast<std::uint64_t>(ud);
        std::uint64_t g = gcd64(num, den);
        if (g == 0) g = 1;
        num /= g;
        den /= g;
        if (den > limit || num > limit + (negative ? 1 : 0)) {
            refuseTooLarge();
        }
        Fraction result;
        result.numerator = negative ? static_cast<std::int64_t>(0 - num) : static_cast<std::int64_t>(num);
        result.denominator = static_cast<std::int64_t>(den);
        return result;
    }
    UWide g = gcd(un, ud);
    if (g == 0) {
        g = 1;
    }
    UWide num = un / g;
    UWide den = ud / g;
    if (den > UWide(limit) || num > UWide(limit) + (negative ? 1 : 0)) {
        refuseTooLarge();
    }
    Fraction result;
    result.numerator = negative ? narrow(-static_cast<Wide>(num)) : narrow(static_cast<Wide>(num));
    result.denominator = narrow(static_cast<Wide>(den));
    return result;
}

} // namespace

Fraction::Fraction(std::int64_t n) : numerator(n), denominator(1) {}

Fraction::Fraction(std::int64_t n, std::int64_t d) {
    ONDREL_PRECONDITION(d != 0, throw ModelError::invalidDuration("a fraction with the denominator 0"));
    *this = reduced(n, d);
}

std::string Fraction::text() const {
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

// Fractions are kept in lowest terms, so adding zero or multiplying by one gives the other
// operand as it stands.
Fraction operator+(const Fraction& a, const Fraction& b) {
    if (b.numerator == 0) return a;
    if (a.numerator == 0) return b;
    Wide n = Wide(a.numerator) * b.denominator + Wide(b.numerator) * a.denominator;
    return reduced(n, Wide(a.denominator) * b.denominator);
}

Fraction operator-(const Fraction& a, const Fraction& b) {
    Wide n = Wide(a.numerator) * b.denominator - Wide(b.numerator) * a.denominator;
    return reduced(n, Wide(a.denominator) * b.denominator);
}

Fraction operator*(const Fraction& a, const Fraction& b) {
    if (b.numerator == 1 && b.denominator == 1) return a;
    if (a.numerator == 1 && a.denominator == 1) return b;
    return reduced(Wide(a.numerator) * b.numerator, Wide(a.denominator) * b.denominator);
}

std::strong_ordering operator<=>(const Fraction& a, const Fraction& b) {
    Wide left = Wide(a.numerator) * b.denominator;
    Wide right = Wide(b.numerator) * a.denominator;
    if (left < right) {
        return std::strong_ordering::less;
    }
    if (left > right) {
        return std::strong_ordering::greater;
    }
    return std::strong_ordering::equal;
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::Fraction>::operator()(const ondrel::sketch::Fraction& f) const noexcept {
    std::size_t seed = 0;
    ondrel::sketch::hashInto(seed, f.numerator);
    ondrel::sketch::hashInto(seed, f.denominator);
    return seed;
}

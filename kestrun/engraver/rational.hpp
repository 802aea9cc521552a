#pragma once
// Exact fractions of 64-bit magnitudes, with a positive and a negative
// infinity and one undefined value (0/0) for the indeterminate cases.

#include <compare>
#include <cstdint>
#include <string>

namespace kestrun::rational {

class Rational {
public:
    // Magnitude of the numerator, the denominator (0 in the undefined value)
    // and the sign: 0 zero, +-1 finite, +-2 infinite.
    std::uint64_t num = 0;
    std::uint64_t den = 1;
    std::int32_t sign = 0;

    constexpr Rational() = default;
    // n/d reduced; n/0 is an infinity of n's sign, 0/0 the undefined value.
    Rational(std::int64_t n, std::int64_t d = 1);

    static constexpr Rational infinity(int direction) { return raw(1, 1, direction < 0 ? -2 : 2); }
    static constexpr Rational undefined() { return raw(0, 0, 1); }
    // The three fields as given, without normalisation.
    static constexpr Rational raw(std::uint64_t n, std::uint64_t d, std::int32_t s) {
        Rational r;
        r.num = n;
        r.den = d;
        r.sign = s;
        return r;
    }

    bool is_infinite() const { return sign == 2 || sign == -2; }
    bool is_undefined() const { return !is_infinite() && den == 0; }
    bool is_zero() const { return sign == 0; }

    Rational operator-() const;
    Rational& operator+=(const Rational& b);
    Rational& operator-=(const Rational& b) { return *this += -b; }
    Rational& operator*=(const Rational& b);
    Rational& operator/=(const Rational& b);
    friend Rational operator+(Rational a, const Rational& b) { return a += b; }
    friend Rational operator-(Rational a, const Rational& b) { return a -= b; }
    friend Rational operator*(Rational a, const Rational& b) { return a *= b; }
    friend Rational operator/(Rational a, const Rational& b) { return a /= b; }

    // The remainder of this value by the divisor, with the sign of this value.
    Rational mod_rat(const Rational& divisor) const;

    // -1, 0 or 1; every pair of values is ordered.
    int compare(const Rational& b) const;
    friend bool operator==(const Rational& a, const Rational& b) { return a.compare(b) == 0; }
    friend std::weak_ordering operator<=>(const Rational& a, const Rational& b) {
        int c = a.compare(b);
        return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
    }

    // 3/4, -5, 0, infinity, -infinity, nan.
    std::string to_string() const;
    double to_double() const;

    // Brings a triple into the normal form.
    void normalise();
};

} // namespace kestrun::rational

#include "engraver/rational.hpp"

#include <limits>

namespace kestrun::rational {

namespace {

// Euclid's algorithm, for 64- and 128-bit magnitudes.
template <class U> U rational_gcd(U a, U b) {
    while (b != 0) {
        U t = a % b;
        a = b;
        b = t;
    }
    return a;
}

int sign_of(std::int64_t s) { return s > 0 ? 1 : s < 0 ? -1 : 0; }

// Two's complement negation of a magnitude (the most negative 64-bit
// integer has no positive counterpart).
std::uint64_t wrap_negate(std::uint64_t m) { return ~m + 1; }

__extension__ typedef unsigned __int128 U128;

constexpr U128 U64_LIMIT = std::numeric_limits<std::uint64_t>::max();

// The normal form of n/d with sign s, from 128-bit intermediates. A finite
// value whose reduced parts do not fit in 64 bits becomes the undefined
// value; an infinity only keeps its sign.
Rational rational_from_wide(U128 n, U128 d, int s) {
    if (d != 0 && s != 0 && n != 0) {
        U128 g = rational_gcd(n, d);
        n /= g;
        d /= g;
    }
    if (n > U64_LIMIT || d > U64_LIMIT) {
        if (s == 2 || s == -2) return Rational::raw(1, 1, s);
        return Rational::undefined();
    }
    Rational r = Rational::raw(static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(d), s);
    r.normalise();
    return r;
}

} // namespace

Rational::Rational(std::int64_t n, std::int64_t d) {
    int s = sign_of(n);
    if (d < 0) s = -s;
    num = n < 0 ? wrap_negate(static_cast<std::uint64_t>(n)) : static_cast<std::uint64_t>(n);
    den = d < 0 ? wrap_negate(static_cast<std::uint64_t>(d)) : static_cast<std::uint64_t>(d);
    sign = s;
    normalise();
}

void Rational::normalise() {
    if (den == 0) {
        if (num != 0) {
            num = 1;
            den = 1;
            sign = sign >= 0 ? 2 : -2;
        } else if (sign == 0) {
            sign = 1;
        }
        return;
    }
    if (sign == 0 || num == 0) {
        num = 0;
        den = 1;
        sign = 0;
        return;
    }
    std::uint64_t g = rational_gcd(num, den);
    num /= g;
    den /= g;
}

Rational Rational::operator-() const { return raw(num, den, -sign); }

Rational& Rational::operator+=(const Rational& b) {
    if (den == 0 && !is_infinite()) return *this;
    if (b.den == 0 && !b.is_infinite()) return *this = b;
    if (b.sign == 0) return *this;
    if (sign == 0) return *this = b;
    if (is_infinite()) {
        if (sign + b.sign == 0) *this = undefined();
        return *this;
    }
    if (b.is_infinite()) return *this = b;
    // The common denominator and both scaled numerators fit in 128 bits;
    // the sum is reduced before it must fit in 64.
    std::uint64_t g = rational_gcd(den, b.den);
    U128 lcm = static_cast<U128>(b.den / g) * den;
    U128 ta = static_cast<U128>(num) * (b.den / g);
    U128 tb = static_cast<U128>(b.num) * (den / g);
    U128 n = 0;
    int s = sign;
    if (sign == b.sign) {
        if (__builtin_add_overflow(ta, tb, &n)) return *this = undefined();
    } else if (ta >= tb) {
        n = ta - tb;
    } else {
        n = tb - ta;
        s = b.sign;
    }
    if (n == 0) return *this = Rational();
    return *this = rational_from_wide(n, lcm, s);
}

Rational& Rational::operator*=(const Rational& b) {
    sign = sign_of(b.sign) * sign;
    if (b.is_infinite()) {
        sign = 2 * sign_of(sign);
        return *this;
    }
    return *this = rational_from_wide(static_cast<U128>(num) * b.num, static_cast<U128>(den) * b.den, sign);
}

Rational& Rational::operator/=(const Rational& b) {
    std::uint64_t rn = 1;
    std::uint64_t rd = 1;
    int rs = 0;
    if (!b.is_infinite()) {
        rn = b.den;
        rd = b.num;
        rs = b.sign == 0 ? 1 : sign_of(b.sign);
    }
    return *this = rational_from_wide(static_cast<U128>(num) * rn, static_cast<U128>(den) * rd, sign * rs);
}

Rational Rational::mod_rat(const Rational& divisor) const {
    if (divisor.is_infinite()) return *this;
    Rational q = *this / divisor;
    Rational t = q;
    if (!q.is_infinite() && q.den != 0) {
        t = raw(q.num / q.den, 1, sign_of(q.sign));
        t.normalise();
    }
    Rational f = q + -t;
    return f * divisor;
}

int Rational::compare(const Rational& b) const {
    if (sign != b.sign) return sign < b.sign ? -1 : 1;
    if (sign == 0 || is_infinite()) return 0;
    U128 p = static_cast<U128>(num) * b.den;
    U128 q = static_cast<U128>(den) * b.num;
    if (p == q) return 0;
    int c = p < q ? -1 : 1;
    return sign > 0 ? c : -c;
}

std::string Rational::to_string() const {
    if (is_infinite()) return sign > 0 ? "infinity" : "-infinity";
    if (den == 0) return sign > 0 ? "nan" : "-nan";
    std::string out;
    if (sign < 0) out += '-';
    out += std::to_string(num);
    if (den != 1 && num != 0) {
        out += '/';
        out += std::to_string(den);
    }
    return out;
}

double Rational::to_double() const {
    if (sign == 2) return std::numeric_limits<double>::infinity();
    if (sign == -2) return -std::numeric_limits<double>::infinity();
    return static_cast<double>(sign) * static_cast<double>(num) / static_cast<double>(den);
}

} // namespace kestrun::rational

#include "engraver/rational.hpp"

#include <limits>

namespace kestrun::rational {

namespace {

std::uint64_t gcd_u64(std::uint64_t a, std::uint64_t b) {
    while (b != 0) {
        std::uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

int sign_of(std::int64_t s) { return s > 0 ? 1 : s < 0 ? -1 : 0; }

// Two's complement negation of a magnitude, so that 64-bit overflow wraps
// instead of being undefined.
std::uint64_t wrap_negate(std::uint64_t m) { return ~m + 1; }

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
    std::uint64_t g = gcd_u64(num, den);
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
    std::uint64_t g = gcd_u64(den, b.den);
    std::uint64_t lcm = (b.den / g) * den;
    std::uint64_t ta = num * (lcm / den);
    std::uint64_t tb = b.num * (lcm / b.den);
    if (sign < 0) ta = wrap_negate(ta);
    if (b.sign < 0) tb = wrap_negate(tb);
    auto n = static_cast<std::int64_t>(ta + tb);
    sign = sign_of(n);
    num = n < 0 ? wrap_negate(static_cast<std::uint64_t>(n)) : static_cast<std::uint64_t>(n);
    den = lcm;
    normalise();
    return *this;
}

Rational& Rational::operator*=(const Rational& b) {
    sign = sign_of(b.sign) * sign;
    if (b.is_infinite()) {
        sign = 2 * sign_of(sign);
        return *this;
    }
    num *= b.num;
    den *= b.den;
    normalise();
    return *this;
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
    sign *= rs;
    num *= rn;
    den *= rd;
    normalise();
    return *this;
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
    std::uint64_t p = num * b.den;
    std::uint64_t q = den * b.num;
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

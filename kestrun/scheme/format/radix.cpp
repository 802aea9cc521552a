#include "scheme/format/radix.hpp"

#include <cmath>
#include <vector>

#include <gmpxx.h>

#include "scheme/error.hpp"
#include "scheme/number.hpp"
#include "scheme/number/text.hpp"

namespace kestrun_scheme::format::radix {

namespace {

const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";

mpz_class power(unsigned base, unsigned long e) {
    mpz_class r;
    mpz_ui_pow_ui(r.get_mpz_t(), base, e);
    return r;
}

// Free-format shortest digit generation: digits d1..dn and k with
// x = 0.d1...dn * radix^k.
std::vector<int> shortest_digits(double x, unsigned radix, long& k) {
    int e2 = 0;
    double m = std::frexp(x, &e2); // x = m * 2^e2, 0.5 <= m < 1
    const int precision = 53;
    mpz_class f(std::ldexp(m, precision));
    long e = e2 - precision;
    const long min_e = -1074;
    // The float's mantissa in range: subnormals have fewer digits.
    if (e < min_e) {
        f >>= static_cast<unsigned long>(min_e - e);
        e = min_e;
    }
    bool even = mpz_even_p(f.get_mpz_t()) != 0;
    mpz_class hidden = mpz_class(1) << (precision - 1);
    mpz_class r, s, mplus, mminus;
    if (e >= 0) {
        mpz_class be = mpz_class(1) << static_cast<unsigned long>(e);
        if (f != hidden) {
            r = f * be * 2;
            s = 2;
            mplus = be;
            mminus = be;
        } else {
            r = f * be * 4;
            s = 4;
            mplus = be * 2;
            mminus = be;
        }
    } else {
        if (e == min_e || f != hidden) {
            r = f * 2;
            s = mpz_class(1) << static_cast<unsigned long>(1 - e);
            mplus = 1;
            mminus = 1;
        } else {
            r = f * 4;
            s = mpz_class(1) << static_cast<unsigned long>(2 - e);
            mplus = 2;
            mminus = 1;
        }
    }
    k = static_cast<long>(std::ceil(std::log(x) / std::log(static_cast<double>(radix)) - 1e-10));
    if (k >= 0) s *= power(radix, static_cast<unsigned long>(k));
    else {
        mpz_class scale = power(radix, static_cast<unsigned long>(-k));
        r *= scale;
        mplus *= scale;
        mminus *= scale;
    }
    // Correct an estimate that came out one too low.
    if (even ? (r + mplus >= s) : (r + mplus > s)) {
        s *= radix;
        ++k;
    }
    std::vector<int> digits;
    while (true) {
        r *= radix;
        mplus *= radix;
        mminus *= radix;
        mpz_class d = r / s;
        r = r % s;
        bool tc1 = even ? r <= mminus : r < mminus;
        bool tc2 = even ? r + mplus >= s : r + mplus > s;
        int digit = static_cast<int>(d.get_si());
        if (!tc1 && !tc2) {
            digits.push_back(digit);
            continue;
        }
        if (tc1 && tc2) digit = (r * 2 < s) ? digit : digit + 1;
        else if (tc2) digit += 1;
        digits.push_back(digit);
        break;
    }
    return digits;
}

std::string int_in_radix(long v, unsigned radix) {
    if (v == 0) return "0";
    std::string out;
    bool neg = v < 0;
    unsigned long u = neg ? static_cast<unsigned long>(-v) : static_cast<unsigned long>(v);
    while (u != 0) {
        out.insert(out.begin(), DIGITS[u % radix]);
        u /= radix;
    }
    return neg ? "-" + out : out;
}

} // namespace

std::string flonum_to_radix(unsigned radix, double x) {
    if (std::isnan(x)) return "+nan.0";
    if (std::isinf(x)) return x > 0 ? "+inf.0" : "-inf.0";
    if (x == 0) return std::signbit(x) ? "-0.0" : "0.0";
    std::string out;
    if (x < 0) {
        out += '-';
        x = -x;
    }
    long k = 0;
    std::vector<int> d = shortest_digits(x, radix, k);
    long n = static_cast<long>(d.size());
    auto digits = [&](long from, long to) {
        for (long i = from; i < to; ++i) out += DIGITS[d[static_cast<std::size_t>(i)]];
    };
    auto scientific = [&]() {
        digits(0, 1);
        out += '.';
        if (n == 1) out += '0';
        else digits(1, n);
        out += 'e';
        out += int_in_radix(k - 1, radix);
    };
    if (k >= 1 && n >= k) {
        digits(0, k);
        out += '.';
        if (n == k) out += '0';
        else digits(k, n);
    } else if (k >= 1) {
        if (k - 1 < 7 || k - n < 4) {
            digits(0, n);
            out.append(static_cast<std::size_t>(k - n), '0');
            out += ".0";
        } else {
            scientific();
        }
    } else if (k >= -2) {
        out += "0.";
        out.append(static_cast<std::size_t>(-k), '0');
        digits(0, n);
    } else {
        scientific();
    }
    return out;
}

std::optional<std::string> real_to_string(unsigned radix, value::Value x) {
    if (!number::is_real(x)) {
        error::wrong_type("number->string", 1, x);
        return std::nullopt;
    }
    if (number::is_exact(x)) return number::text::to_string_radix(x, radix);
    return flonum_to_radix(radix, *number::to_f64(x));
}

} // namespace kestrun_scheme::format::radix

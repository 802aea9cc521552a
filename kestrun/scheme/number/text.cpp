#include "scheme/number/text.hpp"
#include "scheme/utf8.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include <gmpxx.h>
#include <unicode/uchar.h>

#include "scheme/error.hpp"
#include "scheme/number.hpp"

namespace kestrun_scheme::number::text {

using namespace value;

namespace {

using utf8::decode;

enum class Exactness { Unspecified, Inexact, Exact };

struct Scan {
    std::u32string s;
    std::size_t pos = 0;
    unsigned radix = 10;
    Exactness exactness = Exactness::Unspecified;
    bool at_end() const { return pos >= s.size(); }
    char32_t peek() const { return at_end() ? 0 : s[pos]; }
};

// A number while reading: exact rational, real, or complex.
struct Num {
    enum Kind { Exact, Real, Cplx } kind = Exact;
    mpq_class q;
    double re = 0;
    double im = 0;
    double to_f64() const { return kind == Exact ? mpq_to_f64(q) : re; }
    bool is_exact_zero() const { return kind == Exact && q == 0; }
};

enum class Outcome { Ok, None, Error };

int digit_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    UChar32 l = u_tolower(static_cast<UChar32>(c));
    if (l >= 'a') return static_cast<int>(l - 87);
    return -1;
}

bool lower_eq(char32_t c, char l) { return c == static_cast<char32_t>(l) || c == static_cast<char32_t>(l - 32); }

// Reads a digit run; false when there is none.
bool read_digits(Scan& sc, mpz_class& out, bool& inexact) {
    std::size_t start = sc.pos;
    if (sc.at_end()) return false;
    int d = digit_value(sc.peek());
    if (d < 0 || static_cast<unsigned>(d) >= sc.radix) return false;
    out = 0;
    bool hash_seen = false;
    while (!sc.at_end()) {
        char32_t c = sc.peek();
        if (c == '#') {
            hash_seen = true;
            inexact = true;
            out *= sc.radix;
            ++sc.pos;
            continue;
        }
        if (hash_seen) break;
        d = digit_value(c);
        if (d < 0 || static_cast<unsigned>(d) >= sc.radix) break;
        out *= sc.radix;
        out += d;
        ++sc.pos;
    }
    return sc.pos > start;
}

double decimal_to_double(const mpz_class& mant, std::int64_t exp) {
    if (mant == 0) return 0.0;
    std::string text = mant.get_str(10);
    std::size_t digits = text.size();
    text += "e";
    text += std::to_string(exp);
    double d = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), d);
    if (res.ec == std::errc::result_out_of_range) {
        return static_cast<std::int64_t>(digits) + exp > 0 ? HUGE_VAL : 0.0;
    }
    return d;
}

Outcome finish(const Scan& sc, bool decimal, const mpz_class& num, const mpz_class& den, std::int64_t exp,
               bool inexact_mark, Num& out) {
    bool exact = sc.exactness == Exactness::Exact ||
                 (sc.exactness == Exactness::Unspecified && !inexact_mark);
    if (!decimal) {
        mpq_class q(num, den);
        q.canonicalize();
        if (exact) {
            out.kind = Num::Exact;
            out.q = q;
        } else {
            out.kind = Num::Real;
            out.re = mpq_to_f64(q);
        }
        return Outcome::Ok;
    }
    if (exact) {
        out.kind = Num::Exact;
        if (exp >= 0) {
            mpz_class p;
            mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(exp));
            out.q = mpq_class(num * p);
        } else {
            mpz_class p;
            mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(-exp));
            out.q = mpq_class(num, p);
            out.q.canonicalize();
        }
        return Outcome::Ok;
    }
    out.kind = Num::Real;
    out.re = decimal_to_double(num, exp);
    return Outcome::Ok;
}

Outcome read_decimal(Scan& sc, mpz_class mant, bool inexact, bool hash_in_int, Num& out) {
    std::int64_t exp = 0;
    if (!sc.at_end() && sc.peek() == '.') {
        ++sc.pos;
        inexact = true;
        bool hash_seen = hash_in_int;
        while (!sc.at_end()) {
            char32_t c = sc.peek();
            if (c >= '0' && c <= '9') {
                if (hash_seen) return Outcome::None;
                mant = mant * 10 + static_cast<int>(c - '0');
                --exp;
                ++sc.pos;
            } else if (c == '#') {
                hash_seen = true;
                mant *= 10;
                --exp;
                ++sc.pos;
            } else {
                break;
            }
        }
    }
    if (!sc.at_end()) {
        char32_t c = sc.peek();
        if (lower_eq(c, 'e') || lower_eq(c, 'd') || lower_eq(c, 'f') || lower_eq(c, 'l') || lower_eq(c, 's')) {
            ++sc.pos;
            if (sc.at_end()) return Outcome::None;
            bool neg = false;
            std::string written;
            if (sc.peek() == '+' || sc.peek() == '-') {
                neg = sc.peek() == '-';
                if (neg) written += '-';
                ++sc.pos;
            }
            if (sc.at_end() || sc.peek() < '0' || sc.peek() > '9') return Outcome::None;
            std::int64_t e = 0;
            while (!sc.at_end() && sc.peek() >= '0' && sc.peek() <= '9') {
                written += static_cast<char>(sc.peek());
                if (e <= 308) e = e * 10 + static_cast<std::int64_t>(sc.peek() - '0');
                ++sc.pos;
            }
            if ((!neg && e <= 308) || (neg && e <= 324)) {
                exp += neg ? -e : e;
                inexact = true;
            } else {
                mpz_class w(written, 10);
                error::out_of_range_value("string->number", from_mpz(w));
                return Outcome::Error;
            }
        }
    }
    return finish(sc, true, mant, 1, exp, inexact, out);
}

Outcome read_ureal(Scan& sc, bool sign_given, Num& out) {
    if (sc.at_end()) return Outcome::None;
    if (sign_given && sc.exactness != Exactness::Exact && sc.s.size() - sc.pos >= 5) {
        const char32_t* p = sc.s.data() + sc.pos;
        if (lower_eq(p[0], 'i') && lower_eq(p[1], 'n') && lower_eq(p[2], 'f') && p[3] == '.' && p[4] == '0') {
            sc.pos += 5;
            out.kind = Num::Real;
            out.re = HUGE_VAL;
            return Outcome::Ok;
        }
        if (lower_eq(p[0], 'n') && lower_eq(p[1], 'a') && lower_eq(p[2], 'n') && p[3] == '.') {
            Scan tmp = sc;
            tmp.pos += 4;
            unsigned saved = tmp.radix;
            tmp.radix = 10;
            mpz_class v;
            bool inex = false;
            if (!read_digits(tmp, v, inex) || v != 0) return Outcome::None;
            tmp.radix = saved;
            sc.pos = tmp.pos;
            out.kind = Num::Real;
            std::uint64_t bits = 0x7FF8000000000000ULL;
            std::memcpy(&out.re, &bits, 8);
            return Outcome::Ok;
        }
    }
    bool inexact = false;
    if (sc.peek() == '.') {
        if (sc.radix != 10 || sc.pos + 1 >= sc.s.size() || sc.s[sc.pos + 1] < '0' || sc.s[sc.pos + 1] > '9')
            return Outcome::None;
        return read_decimal(sc, 0, false, false, out);
    }
    mpz_class num;
    if (!read_digits(sc, num, inexact)) return Outcome::None;
    if (!sc.at_end() && sc.peek() == '/') {
        ++sc.pos;
        mpz_class den;
        if (!read_digits(sc, den, inexact) || den == 0) return Outcome::None;
        return finish(sc, false, num, den, 0, inexact, out);
    }
    if (sc.radix == 10 && !sc.at_end()) return read_decimal(sc, num, inexact, inexact, out);
    return finish(sc, false, num, 1, 0, inexact, out);
}

void negate(Num& n) {
    if (n.kind == Num::Exact) n.q = -n.q;
    else if (n.re == n.re) n.re = -n.re;
}

Num rectangular(const Num& re, const Num& im) {
    if (im.is_exact_zero()) return re;
    Num r;
    r.kind = Num::Cplx;
    r.re = re.to_f64();
    r.im = im.to_f64();
    return r;
}

Value into_value(const Num& n) {
    switch (n.kind) {
    case Num::Exact: return from_mpq(n.q);
    case Num::Real: return Value::real(n.re);
    case Num::Cplx: return make_complex(n.re, n.im);
    }
    return kFalse;
}

bool fast_integer(std::string_view t, std::int64_t& out) {
    std::size_t i = 0;
    bool neg = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        neg = t[0] == '-';
        i = 1;
    }
    std::size_t digits = t.size() - i;
    if (digits == 0 || digits > 18) return false;
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        v = v * 10 + (t[i] - '0');
    }
    out = neg ? -v : v;
    return true;
}

} // namespace

ReadResult read_number(std::string_view text, unsigned radix) {
    ReadResult none{ReadResult::NotNumber, kFalse};
    if (radix == 10) {
        std::int64_t n;
        if (fast_integer(text, n)) return {ReadResult::Number, Value::fixnum(n)};
    }
    Scan sc;
    sc.s = decode(text);
    sc.radix = radix;
    bool radix_seen = false;
    bool exact_seen = false;
    while (!sc.at_end() && sc.peek() == '#') {
        if (sc.pos + 1 >= sc.s.size()) return none;
        char32_t c = sc.s[sc.pos + 1];
        if (lower_eq(c, 'b') || lower_eq(c, 'o') || lower_eq(c, 'd') || lower_eq(c, 'x')) {
            if (radix_seen) return none;
            radix_seen = true;
            sc.radix = lower_eq(c, 'b') ? 2 : lower_eq(c, 'o') ? 8 : lower_eq(c, 'd') ? 10 : 16;
        } else if (lower_eq(c, 'e') || lower_eq(c, 'i')) {
            if (exact_seen) return none;
            exact_seen = true;
            sc.exactness = lower_eq(c, 'e') ? Exactness::Exact : Exactness::Inexact;
        } else {
            return none;
        }
        sc.pos += 2;
    }
    bool sign_given = false;
    bool neg = false;
    if (!sc.at_end() && (sc.peek() == '+' || sc.peek() == '-')) {
        sign_given = true;
        neg = sc.peek() == '-';
        ++sc.pos;
        if (sc.at_end()) return none;
    }
    Num first;
    Outcome o = read_ureal(sc, sign_given, first);
    if (o == Outcome::Error) return {ReadResult::Error, kThrown};
    if (o == Outcome::None) {
        if (sign_given && sc.pos + 1 == sc.s.size() && lower_eq(sc.peek(), 'i')) {
            Num zero;
            Num one;
            one.q = neg ? -1 : 1;
            return {ReadResult::Number, into_value(rectangular(zero, one))};
        }
        return none;
    }
    if (neg) negate(first);
    if (sc.at_end()) return {ReadResult::Number, into_value(first)};
    char32_t c = sc.peek();
    if (c == '+' || c == '-') {
        bool ineg = c == '-';
        ++sc.pos;
        if (sc.at_end()) return none;
        Num im;
        Outcome io = read_ureal(sc, true, im);
        if (io == Outcome::Error) return {ReadResult::Error, kThrown};
        if (io == Outcome::None) {
            im = Num{};
            im.q = 1;
        }
        if (ineg) negate(im);
        if (!(sc.pos + 1 == sc.s.size() && lower_eq(sc.peek(), 'i'))) return none;
        return {ReadResult::Number, into_value(rectangular(first, im))};
    }
    if (c == '@') {
        ++sc.pos;
        if (sc.at_end()) return none;
        bool asign = false;
        bool aneg = false;
        if (sc.peek() == '+' || sc.peek() == '-') {
            asign = true;
            aneg = sc.peek() == '-';
            ++sc.pos;
            if (sc.at_end()) return none;
        }
        Num angle;
        Outcome ao = read_ureal(sc, asign, angle);
        if (ao == Outcome::Error) return {ReadResult::Error, kThrown};
        if (ao == Outcome::None || !sc.at_end()) return none;
        if (aneg) negate(angle);
        if (first.is_exact_zero()) return {ReadResult::Number, Value::fixnum(0)};
        if (angle.is_exact_zero()) return {ReadResult::Number, into_value(first)};
        double x = first.to_f64();
        double t = angle.to_f64();
        if (x == 0.0 && std::isnan(std::sin(t)) && std::isnan(std::cos(t)))
            return {ReadResult::Number, make_complex(0.0, 0.0)};
        return {ReadResult::Number, make_complex(x * std::cos(t), x * std::sin(t))};
    }
    if (lower_eq(c, 'i') && sign_given && sc.pos + 1 == sc.s.size()) {
        Num zero;
        return {ReadResult::Number, into_value(rectangular(zero, first))};
    }
    return none;
}

std::optional<Value> parse(std::string_view text, unsigned radix) {
    ReadResult r = read_number(text, radix);
    if (r.kind == ReadResult::Number) return r.value;
    return std::nullopt;
}

namespace {

const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string int_text(const mpz_class& z, unsigned radix) { return z.get_str(static_cast<int>(radix)); }

std::string format_flonum(double x, unsigned B) {
    if (x != x) return "+nan.0";
    if (std::isinf(x)) return x > 0 ? "+inf.0" : "-inf.0";
    std::uint64_t bits;
    std::memcpy(&bits, &x, 8);
    bool neg = (bits >> 63) != 0;
    if (x == 0) return neg ? "-0.0" : "0.0";
    std::uint64_t frac = bits & ((std::uint64_t{1} << 52) - 1);
    int bexp = static_cast<int>((bits >> 52) & 0x7ff);
    mpz_class f;
    long e;
    if (bexp != 0) {
        mpz_set_ui(f.get_mpz_t(), static_cast<unsigned long>(frac | (std::uint64_t{1} << 52)));
        e = bexp - 1075;
    } else {
        mpz_set_ui(f.get_mpz_t(), static_cast<unsigned long>(frac));
        e = -1074;
    }
    bool even = mpz_even_p(f.get_mpz_t()) != 0;
    bool fmin = bexp != 0 && frac == 0;
    mpz_class r;
    mpz_class s;
    mpz_class mp;
    mpz_class mm;
    auto pow2 = [](long k) {
        mpz_class z = 1;
        mpz_mul_2exp(z.get_mpz_t(), z.get_mpz_t(), static_cast<mp_bitcnt_t>(k));
        return z;
    };
    if (e >= 0) {
        mpz_class be = pow2(e);
        if (!fmin) {
            r = f * be * 2;
            s = 2;
            mp = be;
            mm = be;
        } else {
            r = f * be * 4;
            s = 4;
            mp = pow2(e + 1);
            mm = be;
        }
    } else {
        if (e > -1074 && fmin) {
            r = f * 4;
            s = pow2(2 - e);
            mp = 2;
            mm = 1;
        } else {
            r = f * 2;
            s = pow2(1 - e);
            mp = 1;
            mm = 1;
        }
    }
    long k = 0;
    while (even ? (r + mp >= s) : (r + mp > s)) {
        s *= B;
        ++k;
    }
    if (k == 0) {
        while (even ? ((r + mp) * B < s) : ((r + mp) * B <= s)) {
            r *= B;
            mp *= B;
            mm *= B;
            --k;
        }
    }
    std::string digits;
    while (true) {
        r *= B;
        mp *= B;
        mm *= B;
        mpz_class d;
        mpz_tdiv_qr(d.get_mpz_t(), r.get_mpz_t(), r.get_mpz_t(), s.get_mpz_t());
        unsigned dv = static_cast<unsigned>(d.get_ui());
        bool low = even ? (r <= mm) : (r < mm);
        bool high = even ? (r + mp >= s) : (r + mp > s);
        if (!low && !high) {
            digits += DIGITS[dv];
            continue;
        }
        if (low && !high) {
            digits += DIGITS[dv];
        } else if (!low && high) {
            digits += DIGITS[dv + 1];
        } else {
            int c = cmp(r * 2, s);
            if (c < 0) digits += DIGITS[dv];
            else if (c > 0) digits += DIGITS[dv + 1];
            else digits += DIGITS[(dv % 2 == 0) ? dv : dv + 1];
        }
        break;
    }
    long n = static_cast<long>(digits.size());
    long E = k - 1;
    std::string out = neg ? "-" : "";
    if (-3 <= E && (E <= 6 || E - n <= 2)) {
        if (E < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-E - 1), '0');
            out += digits;
        } else if (n <= E + 1) {
            out += digits;
            out.append(static_cast<std::size_t>(E + 1 - n), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(E + 1));
            out += ".";
            out += digits.substr(static_cast<std::size_t>(E + 1));
        }
    } else {
        out += digits[0];
        out += ".";
        out += n > 1 ? digits.substr(1) : std::string("0");
        out += "e";
        if (E < 0) out += "-";
        out += int_text(mpz_class(E < 0 ? -E : E), B);
    }
    return out;
}

} // namespace

std::optional<std::string> to_string_radix(Value v, unsigned radix) {
    if (v.is_fixnum()) {
        if (radix == 10) return std::to_string(v.fixnum_value());
        return int_text(mpz_class(static_cast<long>(v.fixnum_value())), radix);
    }
    switch (v.type_code()) {
    case BIGNUM: return int_text(to_mpz(v), radix);
    case RATIO: {
        Ratio* r = v.as<Ratio>();
        return int_text(to_mpz(r->num), radix) + "/" + int_text(to_mpz(r->den), radix);
    }
    case REAL: return format_flonum(v.as<Real>()->value, radix);
    case COMPLEX: {
        std::string re = format_flonum(v.as<Complex>()->re, radix);
        std::string im = format_flonum(v.as<Complex>()->im, radix);
        std::string out = re;
        if (im[0] != '+' && im[0] != '-') out += "+";
        out += im;
        out += "i";
        return out;
    }
    default: return std::nullopt;
    }
}

} // namespace kestrun_scheme::number::text

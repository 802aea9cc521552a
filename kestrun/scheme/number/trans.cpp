#include "scheme/number/trans.hpp"

#include <cmath>
#include <complex>

#include "scheme/error.hpp"
#include "scheme/number.hpp"

namespace kestrun_scheme::number::trans {

using namespace value;

namespace {

constexpr double PI = 3.141592653589793;
constexpr double HALF_PI = 1.5707963267948966;
constexpr double LN2 = 0.6931471805599453;
constexpr double INV_LN10 = 0.4342944819032518;
constexpr double PI_OVER_LN10 = 1.3643763538418412;

bool is_flonum(Value v) { return v.type_code() == REAL; }
bool is_complex(Value v) { return v.type_code() == COMPLEX; }
bool exact_is(Value v, std::int64_t n) { return v == Value::fixnum(n); }
double re_of(Value v) { return v.as<Complex>()->re; }
double im_of(Value v) { return v.as<Complex>()->im; }
Value cplx(std::complex<double> c) { return make_complex(c.real(), c.imag()); }
// The complex argument the platform functions get: real part a + 0*b.
std::complex<double> platform_arg(Value z) { return {re_of(z) + 0 * im_of(z), im_of(z)}; }

long bit_length(const mpz_class& m) { return sgn(m) == 0 ? 0 : static_cast<long>(mpz_sizeinbase(m.get_mpz_t(), 2)); }

// Natural logarithm of a non-zero exact integer (complex for a negative one).
Value log_int(const mpz_class& n) {
    double L;
    if (mpz_fits_slong_p(n.get_mpz_t()) && std::labs(mpz_get_si(n.get_mpz_t())) < (1L << 61)) {
        L = std::log(std::fabs(static_cast<double>(mpz_get_si(n.get_mpz_t()))));
    } else {
        auto [e, m] = big_frexp(n);
        L = std::fma(static_cast<double>(e), LN2, std::log(std::fabs(m)));
    }
    if (sgn(n) < 0) return make_complex(L, PI);
    return Value::real(L);
}

// i*z for asin and acos.
Value times_i(Value z) {
    if (is_complex(z)) return make_complex(-im_of(z), re_of(z));
    return make_complex(0.0, *to_f64(z));
}

// The real-argument and complex-argument forms of one elementary function.
template <class R, class C> Value elementary(const char* name, Value z, R real_fn, C complex_fn) {
    if (is_complex(z)) {
        auto [re, im] = complex_fn(re_of(z), im_of(z));
        return make_complex(re, im);
    }
    if (is_real(z)) return Value::real(real_fn(*to_f64(z)));
    return bad_arg(name, z);
}

} // namespace

std::optional<mpz_class> exact_sqrt(const mpz_class& n) {
    if (sgn(n) < 0) return std::nullopt;
    mpz_class s;
    mpz_sqrt(s.get_mpz_t(), n.get_mpz_t());
    if (s * s == n) return s;
    return std::nullopt;
}

Value exp(Value z) {
    if (is_complex(z)) return cplx(std::exp(platform_arg(z)));
    if (is_real(z)) return Value::real(std::exp(*to_f64(z)));
    return bad_arg("exp", z);
}

Value sin(Value z) {
    if (exact_is(z, 0)) return z;
    return elementary("sin", z, [](double x) { return std::sin(x); },
                      [](double a, double b) { return std::pair{std::sin(a) * std::cosh(b), std::cos(a) * std::sinh(b)}; });
}

Value cos(Value z) {
    if (exact_is(z, 0)) return Value::fixnum(1);
    return elementary("cos", z, [](double x) { return std::cos(x); },
                      [](double a, double b) { return std::pair{std::cos(a) * std::cosh(b), -std::sin(a) * std::sinh(b)}; });
}

Value tan(Value z) {
    if (exact_is(z, 0)) return z;
    return elementary("tan", z, [](double x) { return std::tan(x); }, [](double a, double b) {
        double d = std::cos(2 * a) + std::cosh(2 * b);
        return std::pair{std::sin(2 * a) / d, std::sinh(2 * b) / d};
    });
}

Value sinh(Value z) {
    if (exact_is(z, 0)) return z;
    return elementary("sinh", z, [](double x) { return std::sinh(x); },
                      [](double a, double b) { return std::pair{std::sinh(a) * std::cos(b), std::cosh(a) * std::sin(b)}; });
}

Value cosh(Value z) {
    if (exact_is(z, 0)) return Value::fixnum(1);
    return elementary("cosh", z, [](double x) { return std::cosh(x); },
                      [](double a, double b) { return std::pair{std::cosh(a) * std::cos(b), std::sinh(a) * std::sin(b)}; });
}

Value tanh(Value z) {
    if (exact_is(z, 0)) return z;
    return elementary("tanh", z, [](double x) { return std::tanh(x); }, [](double a, double b) {
        double d = std::cosh(2 * a) + std::cos(2 * b);
        return std::pair{std::sinh(2 * a) / d, std::sin(2 * b) / d};
    });
}

Value log(Value z) {
    if (exact_is(z, 0)) return error::numerical_overflow("log");
    if (is_exact_integer(z)) return log_int(to_mpz(z));
    if (is_flonum(z)) {
        double x = z.as<Real>()->value;
        double L = std::log(std::fabs(x));
        if (std::signbit(x) && x == x) return make_complex(L, PI);
        return Value::real(L);
    }
    if (z.type_code() == RATIO) {
        mpz_class p = to_mpz(z.as<Ratio>()->num);
        mpz_class q = to_mpz(z.as<Ratio>()->den);
        long D = bit_length(abs(p)) - bit_length(q);
        if (D > -2 && D < 2) {
            mpq_class t(abs(p) - q, q);
            t.canonicalize();
            double L = std::log1p(mpq_to_f64(t));
            if (sgn(p) < 0) return make_complex(L, PI);
            return Value::real(L);
        }
        Value lp = log_int(p);
        Value lq = log_int(q);
        return sub(lp, lq);
    }
    if (is_complex(z)) return cplx(std::log(platform_arg(z)));
    return bad_arg("log", z);
}

Value log10(Value z) {
    if (exact_is(z, 0)) return error::numerical_overflow("log10");
    if (z.is_fixnum() || is_flonum(z)) {
        double x = *to_f64(z);
        double L = std::log10(std::fabs(x));
        if (std::signbit(x) && x == x) return make_complex(L, PI_OVER_LN10);
        return Value::real(L);
    }
    if (z.type_code() == BIGNUM || z.type_code() == RATIO) {
        Value l = log(z);
        if (l.failed()) return l;
        return mul(l, Value::real(INV_LN10));
    }
    if (is_complex(z)) {
        double a = re_of(z);
        double b = im_of(z);
        return make_complex(std::log10(std::hypot(a, b)), std::atan2(b, a) * INV_LN10);
    }
    return bad_arg("log10", z);
}

namespace {

Value sqrt_of_double(double f) {
    if (f < 0) return make_complex(0.0, std::sqrt(-f));
    return Value::real(std::sqrt(f));
}

} // namespace

Value sqrt(Value z) {
    if (is_complex(z)) return cplx(std::sqrt(platform_arg(z)));
    if (z.is_fixnum()) {
        std::int64_t n = z.fixnum_value();
        if (n >= 0 && n < (std::int64_t{1} << 52)) {
            double s = std::sqrt(static_cast<double>(n));
            if (std::trunc(s) == s) return Value::fixnum(static_cast<std::int64_t>(s));
            return Value::real(s);
        }
        if (n >= (std::int64_t{1} << 52) && n < (std::int64_t{1} << 61)) {
            if (auto r = exact_sqrt(mpz_class(static_cast<long>(n)))) return from_mpz(*r);
            return Value::real(std::sqrt(static_cast<double>(n)));
        }
        if (n < 0 && n >= -(std::int64_t{1} << 61)) return make_complex(0.0, std::sqrt(-static_cast<double>(n)));
    }
    if (is_exact_integer(z)) {
        mpz_class n = to_mpz(z);
        if (auto r = exact_sqrt(n)) return from_mpz(*r);
        auto [e, m] = big_frexp(n);
        if (e % 2 != 0) {
            m *= 2;
            e -= 1;
        }
        std::int64_t half = e / 2;
        if (half > 2147483647) half = 2147483647;
        if (half < -2147483648LL) half = -2147483648LL;
        double mag = std::ldexp(std::sqrt(std::fabs(m)), static_cast<int>(half));
        if (m >= 0) return Value::real(mag);
        return make_complex(0.0, mag);
    }
    if (z.type_code() == RATIO) {
        mpz_class p = to_mpz(z.as<Ratio>()->num);
        mpz_class q = to_mpz(z.as<Ratio>()->den);
        if (sgn(p) >= 0) {
            auto rp = exact_sqrt(p);
            auto rq = exact_sqrt(q);
            if (rp && rq) return from_mpq(mpq_class(*rp, *rq));
        }
        double f = ratio_to_float(z);
        if (std::isfinite(f) && std::fabs(f) >= 0x1p-1022) return sqrt_of_double(f);
        long D = bit_length(abs(p)) - bit_length(q);
        long S = D / 2;
        if (D < 2) {
            if (sgn(p) != 0) p <<= static_cast<mp_bitcnt_t>(-2 * S);
        } else {
            q <<= static_cast<mp_bitcnt_t>(2 * S);
        }
        double g = mpq_to_f64(mpq_class(p, q));
        if (S > 2147483647) S = 2147483647;
        if (S < -2147483648L) S = -2147483648L;
        if (g < 0) return make_complex(0.0, std::ldexp(std::sqrt(-g), static_cast<int>(S)));
        return Value::real(std::ldexp(std::sqrt(g), static_cast<int>(S)));
    }
    if (is_flonum(z)) {
        double x = z.as<Real>()->value;
        if (x < 0) return make_complex(0.0, std::sqrt(-x));
        return Value::real(std::sqrt(x));
    }
    return bad_arg("sqrt", z);
}

Value asinh(Value z) {
    if (exact_is(z, 0)) return z;
    if (is_real(z)) return Value::real(std::asinh(*to_f64(z)));
    if (!is_complex(z)) return bad_arg("asinh", z);
    // log(z + sqrt(z*z + 1))
    Value zz = mul(z, z);
    Value s = sqrt(add(zz, Value::fixnum(1)));
    return log(add(z, s));
}

Value acosh(Value z) {
    if (exact_is(z, 1)) return Value::fixnum(0);
    if (is_real(z)) {
        double x = *to_f64(z);
        if (x >= 1.0) return Value::real(std::acosh(x));
    } else if (!is_complex(z)) {
        return bad_arg("acosh", z);
    }
    Value zz = mul(z, z);
    Value s = sqrt(sub(zz, Value::fixnum(1)));
    return log(add(z, s));
}

Value atanh(Value z) {
    if (exact_is(z, 0)) return z;
    if (is_real(z)) {
        double x = *to_f64(z);
        if (std::fabs(x) <= 1) return Value::real(std::atanh(x));
    } else if (!is_complex(z)) {
        return bad_arg("atanh", z);
    }
    Value q = div(add(Value::fixnum(1), z), sub(Value::fixnum(1), z));
    if (q.failed()) return q;
    Value l = log(q);
    if (l.failed()) return l;
    return div(l, Value::fixnum(2));
}

Value asin(Value z) {
    if (exact_is(z, 0)) return z;
    if (is_real(z)) {
        double x = *to_f64(z);
        if (std::fabs(x) <= 1) return Value::real(std::asin(x));
    } else if (!is_complex(z)) {
        return bad_arg("asin", z);
    }
    Value a = asinh(times_i(z));
    if (a.failed()) return a;
    return mul(a, make_complex(0.0, -1.0));
}

Value acos(Value z) {
    if (exact_is(z, 1)) return Value::fixnum(0);
    if (is_real(z)) {
        double x = *to_f64(z);
        if (std::fabs(x) <= 1) return Value::real(std::acos(x));
    } else if (!is_complex(z)) {
        return bad_arg("acos", z);
    }
    Value a = asinh(times_i(z));
    if (a.failed()) return a;
    Value p = mul(a, make_complex(0.0, 1.0));
    if (p.failed()) return p;
    return add(Value::real(HALF_PI), p);
}

Value atan(Value z) {
    if (exact_is(z, 0)) return z;
    if (is_real(z)) return Value::real(std::atan(*to_f64(z)));
    if (!is_complex(z)) return bad_arg("atan", z);
    double a = re_of(z);
    double b = im_of(z);
    Value q = div(make_complex(-a, 1 - b), make_complex(a, b + 1));
    if (q.failed()) return q;
    Value l = log(q);
    if (l.failed()) return l;
    return div(l, make_complex(0.0, 2.0));
}

Value atan2(Value y, Value x) {
    if (!is_real(y)) return error::wrong_type("atan", 1, y);
    if (!is_real(x)) return error::wrong_type("atan", 2, x);
    return Value::real(std::atan2(*to_f64(y), *to_f64(x)));
}

Value integer_expt(Value z, Value n) {
    auto big = as_big(n);
    if (!big) return error::wrong_type("integer-expt", 2, n);
    bool small = n.is_fixnum() && n.fixnum_value() >= -(std::int64_t{1} << 61) && n.fixnum_value() < (std::int64_t{1} << 61);
    mpz_class e = *big;
    if (sgn(e) < 0) {
        if (is_zero(z) && is_number(z) && z.type_code() != BIGNUM && z.type_code() != RATIO) {
            return Value::real(std::nan(""));
        }
        z = invert(z);
        if (z.failed()) return z;
        e = -e;
    }
    if (sgn(e) == 0) return Value::fixnum(1);
    if (is_exact_integer(z)) {
        mpz_class b = to_mpz(z);
        bool trivial = b == 0 || b == 1 || b == -1;
        if (small) {
            std::uint64_t k = mpz_get_ui(e.get_mpz_t());
            std::uint64_t bl = static_cast<std::uint64_t>(bit_length(abs(b)));
            std::uint64_t bits = 0;
            bool overflow = __builtin_mul_overflow(bl, k, &bits);
            if (trivial || (!overflow && bits < (std::uint64_t{1} << 26))) {
                mpz_class r;
                mpz_pow_ui(r.get_mpz_t(), b.get_mpz_t(), static_cast<unsigned long>(k));
                return from_mpz(r);
            }
            return error::numerical_overflow("integer-expt");
        }
        if (b == 0 || b == 1) return z;
        if (b == -1) return Value::fixnum(mpz_odd_p(e.get_mpz_t()) ? -1 : 1);
        return error::numerical_overflow("integer-expt");
    }
    if (z.type_code() == RATIO) {
        Value en = from_mpz(e);
        Value p = integer_expt(z.as<Ratio>()->num, en);
        if (p.failed()) return p;
        Value q = integer_expt(z.as<Ratio>()->den, en);
        if (q.failed()) return q;
        return div(p, q);
    }
    Value acc = Value::fixnum(1);
    Value sq = z;
    while (sgn(e) != 0) {
        if (e == 1) return mul(acc, sq);
        if (mpz_odd_p(e.get_mpz_t())) {
            acc = mul(acc, sq);
            if (acc.failed()) return acc;
        }
        sq = mul(sq, sq);
        if (sq.failed()) return sq;
        e >>= 1;
    }
    return acc;
}

Value expt(Value z, Value w) {
    if (is_exact_integer(w)) return integer_expt(z, w);
    if (w.type_code() == REAL) {
        double d = w.as<Real>()->value;
        if (std::isfinite(d) && std::trunc(d) == d) {
            Value zi = exact_to_inexact(z);
            if (zi.failed()) return zi;
            Value we = inexact_to_exact(w);
            if (we.failed()) return we;
            Value r = integer_expt(zi, we);
            if (r.failed()) return r;
            return exact_to_inexact(r);
        }
    }
    if (is_real(z) && is_real(w)) {
        double x = *to_f64(z);
        if (x >= 0) return Value::real(std::pow(x, *to_f64(w)));
    }
    if (!is_number(z)) return error::wrong_type("expt", 1, z);
    if (!is_number(w)) return error::wrong_type("expt", 2, w);
    Value l = log(z);
    if (l.failed()) return l;
    Value p = mul(l, w);
    if (p.failed()) return p;
    return exp(p);
}

} // namespace kestrun_scheme::number::trans

#include "scheme/prims/numeric.hpp"

#include <cmath>
#include <cstring>

#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/number/text.hpp"
#include "scheme/number/trans.hpp"

namespace kestrun_scheme::prims::numeric {

using namespace value;
using namespace number;

namespace {

using A = const Value*;
using N = std::size_t;

bool flonum(Value v) { return v.type_code() == REAL; }
double dbl(Value v) { return v.as<Real>()->value; }
bool finite(double d) { return std::isfinite(d); }

// ---- arithmetic ----

Value fold(A a, N n, Value (*step)(Value, Value), const char* subr) {
    if (n == 1) return is_number(a[0]) ? a[0] : bad_arg(subr, a[0]);
    Value r = a[0];
    for (N i = 1; i < n && !r.failed(); ++i) r = step(r, a[i]);
    return r;
}

Value p_add(A a, N n) { return n == 0 ? Value::fixnum(0) : fold(a, n, add, "+"); }
Value p_mul(A a, N n) { return n == 0 ? Value::fixnum(1) : fold(a, n, mul, "*"); }
Value p_sub(A a, N n) { return n == 1 ? negate(a[0]) : fold(a, n, sub, "-"); }
Value p_div(A a, N n) { return n == 1 ? invert(a[0]) : fold(a, n, div, "/"); }

Value p_num_eq(A a, N n) {
    for (N i = 0; i + 1 < n; ++i) {
        Eq e = num_eq(a[i], a[i + 1]);
        if (e == Eq::Failed) return kThrown;
        if (e == Eq::False) return kFalse;
    }
    return kTrue;
}

template <int Which> Value chain(A a, N n, const char* subr) {
    for (N i = 0; i + 1 < n; ++i) {
        Value p = a[i];
        Value q = a[i + 1];
        bool ok;
        if (p.is_fixnum() && q.is_fixnum()) {
            std::int64_t x = p.fixnum_value();
            std::int64_t y = q.fixnum_value();
            ok = Which == 0 ? x < y : Which == 1 ? x > y : Which == 2 ? x <= y : x >= y;
        } else if (flonum(p) && flonum(q)) {
            double x = dbl(p);
            double y = dbl(q);
            ok = Which == 0 ? x < y : Which == 1 ? x > y : Which == 2 ? x <= y : x >= y;
        } else if (!is_real(p) || !is_real(q)) {
            Value r = bad_args(subr, p, q, is_real);
            if (r.failed()) return r;
            ok = r.truthy();
        } else {
            Order o = compare(subr, p, q);
            if (o == Order::Failed) return kThrown;
            switch (Which) {
            case 0: ok = o == Order::Less; break;
            case 1: ok = o == Order::Greater; break;
            case 2: ok = o == Order::Less || o == Order::Equal; break;
            default: ok = o == Order::Greater || o == Order::Equal; break;
            }
        }
        if (!ok) return kFalse;
    }
    return kTrue;
}
Value p_lt(A a, N n) { return chain<0>(a, n, "<"); }
Value p_gt(A a, N n) { return chain<1>(a, n, ">"); }
Value p_le(A a, N n) { return chain<2>(a, n, "<="); }
Value p_ge(A a, N n) { return chain<3>(a, n, ">="); }

Value p_inc(A a, N) {
    if (a[0].is_fixnum()) return Value::integer(a[0].fixnum_value() + 1);
    return arith_slow(Op::Add, a[0], Value::fixnum(1));
}
Value p_dec(A a, N) {
    if (a[0].is_fixnum()) return Value::integer(a[0].fixnum_value() - 1);
    return arith_slow(Op::Sub, a[0], Value::fixnum(1));
}

Value extremum_fold(A a, N n, const char* subr, int dir) {
    if (n == 1) return is_real(a[0]) ? a[0] : bad_arg(subr, a[0]);
    Value r = a[0];
    for (N i = 1; i < n && !r.failed(); ++i) r = extremum(subr, r, a[i], dir);
    return r;
}
Value p_max(A a, N n) { return extremum_fold(a, n, "max", 1); }
Value p_min(A a, N n) { return extremum_fold(a, n, "min", -1); }
Value p_abs(A a, N) { return number::abs(a[0]); }
Value p_magnitude(A a, N) { return magnitude(a[0]); }

// ---- predicates ----

Value p_numberp(A a, N) { return Value::boolean(is_number(a[0])); }
Value p_realp(A a, N) { return Value::boolean(is_real(a[0])); }
Value p_rationalp(A a, N) {
    if (flonum(a[0])) return Value::boolean(finite(dbl(a[0])));
    return Value::boolean(is_exact(a[0]));
}
Value p_integerp(A a, N) { return Value::boolean(is_integer(a[0])); }
Value p_exactp(A a, N) {
    if (!is_number(a[0])) return error::wrong_type("exact?", 1, a[0]);
    return Value::boolean(is_exact(a[0]));
}
Value p_inexactp(A a, N) {
    if (!is_number(a[0])) return error::wrong_type("inexact?", 1, a[0]);
    return Value::boolean(!is_exact(a[0]));
}
Value p_exact_integerp(A a, N) { return Value::boolean(is_exact_integer(a[0])); }

template <int Which> Value float_class(A a, const char* subr) {
    if (flonum(a[0])) {
        double d = dbl(a[0]);
        if (Which == 0) return Value::boolean(std::isnan(d));
        if (Which == 1) return Value::boolean(std::isinf(d));
        return Value::boolean(finite(d));
    }
    if (is_exact(a[0])) return Value::boolean(Which == 2);
    return bad_arg(subr, a[0]);
}
Value p_nanp(A a, N) { return float_class<0>(a, "nan?"); }
Value p_infp(A a, N) { return float_class<1>(a, "inf?"); }
Value p_finitep(A a, N) { return float_class<2>(a, "finite?"); }

Value p_zerop(A a, N) {
    if (!is_number(a[0])) return bad_arg("zero?", a[0]);
    return Value::boolean(is_zero(a[0]));
}
Value p_positivep(A a, N) {
    if (!is_real(a[0])) return bad_arg("positive?", a[0]);
    auto s = sign(a[0]);
    return Value::boolean(s && *s > 0);
}
Value p_negativep(A a, N) {
    if (!is_real(a[0])) return bad_arg("negative?", a[0]);
    auto s = sign(a[0]);
    return Value::boolean(s && *s < 0);
}

// 1 odd, 0 even, -1 the argument is not an integer.
int oddness(Value v) {
    if (v.is_fixnum()) return static_cast<int>(v.fixnum_value() & 1);
    if (v.type_code() == BIGNUM) return static_cast<int>(v.as<Bignum>()->limbs[0] & 1);
    if (flonum(v)) {
        double x = dbl(v);
        if (!finite(x) || std::trunc(x) != x) return -1;
        return x - 2 * std::trunc(x * 0.5) != 0 ? 1 : 0;
    }
    return -1;
}
Value p_oddp(A a, N) {
    int o = oddness(a[0]);
    if (o >= 0) return Value::boolean(o == 1);
    Value r = bad_arg("odd?", a[0]);
    return r.failed() ? r : Value::boolean(r.truthy());
}
Value p_evenp(A a, N) {
    int o = oddness(a[0]);
    if (o >= 0) return Value::boolean(o == 0);
    Value r = bad_arg("even?", a[0]);
    return r.failed() ? r : Value::boolean(r.truthy());
}

// ---- division ----

Value p_quotient(A a, N) { return int_div("quotient", IntDivKind::Quotient, a[0], a[1]); }
Value p_remainder(A a, N) { return int_div("remainder", IntDivKind::Remainder, a[0], a[1]); }
Value p_modulo(A a, N) { return int_div("modulo", IntDivKind::Modulo, a[0], a[1]); }

Value two(std::pair<Value, Value> qr) {
    if (qr.first.failed()) return kThrown;
    Value vals[2] = {qr.first, qr.second};
    return make_values(vals, 2);
}

template <DivKind K> Value div_q(A a, N) { return divide(K, DivPart::Quotient, a[0], a[1]).first; }
template <DivKind K> Value div_r(A a, N) {
    auto [q, r] = divide(K, DivPart::Remainder, a[0], a[1]);
    return q.failed() ? q : r;
}
template <DivKind K> Value div_both(A a, N) { return two(divide(K, DivPart::Both, a[0], a[1])); }

Value p_euclid_q(A a, N) { return euclidean(DivPart::Quotient, a[0], a[1]).first; }
Value p_euclid_r(A a, N) {
    auto [q, r] = euclidean(DivPart::Remainder, a[0], a[1]);
    return q.failed() ? q : r;
}
Value p_euclid(A a, N) {
    if (!is_real(a[1])) return bad_arg("negative?", a[1]);
    return two(euclidean(DivPart::Both, a[0], a[1]));
}

Value p_gcd(A a, N n) {
    if (n == 0) return Value::fixnum(0);
    if (n == 1) return number::abs(a[0]);
    Value r = a[0];
    for (N i = 1; i < n && !r.failed(); ++i) r = gcd(r, a[i]);
    return r;
}
Value p_lcm(A a, N n) {
    if (n == 0) return Value::fixnum(1);
    if (n == 1) return number::abs(a[0]);
    Value r = a[0];
    for (N i = 1; i < n && !r.failed(); ++i) r = integer_op("lcm", r, a[i], big_lcm);
    return r;
}

Value p_numerator(A a, N) { return numerator(a[0]); }
Value p_denominator(A a, N) { return denominator(a[0]); }
Value p_rationalize(A a, N) { return rationalize(a[0], a[1]); }
Value p_floor(A a, N) { return number::round("floor", a[0], DivKind::Floor); }
Value p_ceiling(A a, N) { return number::round("ceiling", a[0], DivKind::Ceiling); }
Value p_truncate(A a, N) { return number::round("truncate", a[0], DivKind::Truncate); }
Value p_round(A a, N) { return number::round("round", a[0], DivKind::Round); }
Value p_exact_to_inexact(A a, N) { return exact_to_inexact(a[0]); }
Value p_inexact_to_exact(A a, N) { return inexact_to_exact(a[0]); }

// ---- powers and transcendental functions ----

Value p_expt(A a, N) { return trans::expt(a[0], a[1]); }
Value p_integer_expt(A a, N) { return trans::integer_expt(a[0], a[1]); }
Value p_sqrt(A a, N) { return trans::sqrt(a[0]); }
Value p_exact_integer_sqrt(A a, N) { return exact_integer_sqrt(a[0]); }
Value p_exp(A a, N) { return trans::exp(a[0]); }
Value p_log(A a, N) { return trans::log(a[0]); }
Value p_log10(A a, N) { return trans::log10(a[0]); }
Value p_sin(A a, N) { return trans::sin(a[0]); }
Value p_cos(A a, N) { return trans::cos(a[0]); }
Value p_tan(A a, N) { return trans::tan(a[0]); }
Value p_asin(A a, N) { return trans::asin(a[0]); }
Value p_acos(A a, N) { return trans::acos(a[0]); }
Value p_atan(A a, N n) {
    if (n > 1 && a[1] != kUndefined) return trans::atan2(a[0], a[1]);
    return trans::atan(a[0]);
}
Value p_sinh(A a, N) { return trans::sinh(a[0]); }
Value p_cosh(A a, N) { return trans::cosh(a[0]); }
Value p_tanh(A a, N) { return trans::tanh(a[0]); }
Value p_asinh(A a, N) { return trans::asinh(a[0]); }
Value p_acosh(A a, N) { return trans::acosh(a[0]); }
Value p_atanh(A a, N) { return trans::atanh(a[0]); }

// ---- text ----

Value p_number_to_string(A a, N n) {
    unsigned radix = 10;
    if (n > 1 && a[1] != kUndefined) {
        if (a[1].is_fixnum()) {
            std::int64_t r = a[1].fixnum_value();
            if (r < 2 || r > 36) return error::value_out_of_range(Value::fixnum(2), Value::fixnum(36), a[1]);
            radix = static_cast<unsigned>(r);
        } else if (a[1].type_code() == BIGNUM) {
            return error::value_out_of_range(Value::fixnum(2), Value::fixnum(36), a[1]);
        } else {
            return error::wrong_type_no_subr("exact integer", a[1]);
        }
    }
    auto text = text::to_string_radix(a[0], radix);
    if (!text) return error::wrong_type("number->string", 1, a[0]);
    return Value::str(*text);
}

Value p_string_to_number(A a, N n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("string->number", 1, "string", a[0]);
    unsigned radix = 10;
    if (n > 1 && a[1] != kUndefined) {
        if (a[1].is_fixnum()) {
            std::int64_t r = a[1].fixnum_value();
            if (r < 2 || r > 2147483647)
                return error::value_out_of_range(Value::fixnum(2), Value::fixnum(2147483647), a[1]);
            radix = static_cast<unsigned>(r);
        } else if (a[1].type_code() == BIGNUM) {
            return error::value_out_of_range(Value::fixnum(2), Value::fixnum(2147483647), a[1]);
        } else {
            return error::wrong_type_no_subr("exact integer", a[1]);
        }
    }
    auto r = text::read_number(string_view_of(a[0]), radix);
    if (r.kind == text::ReadResult::Error) return kThrown;
    if (r.kind == text::ReadResult::NotNumber) return kFalse;
    return r.value;
}

// ---- complex numbers ----

Value p_make_rectangular(A a, N) {
    if (!is_real(a[0])) return error::wrong_type_expecting("make-rectangular", 1, "real", a[0]);
    if (!is_real(a[1])) return error::wrong_type_expecting("make-rectangular", 2, "real", a[1]);
    if (a[1] == Value::fixnum(0)) return a[0];
    return make_complex(*to_f64(a[0]), *to_f64(a[1]));
}
Value p_make_polar(A a, N) {
    if (!is_real(a[0])) return error::wrong_type_expecting("make-polar", 1, "real", a[0]);
    if (!is_real(a[1])) return error::wrong_type_expecting("make-polar", 2, "real", a[1]);
    return make_polar(a[0], a[1]);
}
Value p_real_part(A a, N) {
    if (a[0].type_code() == COMPLEX) return Value::real(a[0].as<Complex>()->re);
    if (is_real(a[0])) return a[0];
    return bad_arg("real-part", a[0]);
}
Value p_imag_part(A a, N) {
    if (a[0].type_code() == COMPLEX) return Value::real(a[0].as<Complex>()->im);
    if (is_real(a[0])) return Value::fixnum(0);
    return bad_arg("imag-part", a[0]);
}
Value p_angle(A a, N) { return angle(a[0]); }

// ---- bitwise ----

Value log_fold(A a, N n, const char* subr, LogOp op, std::int64_t identity) {
    if (n == 0) return Value::fixnum(identity);
    if (n == 1) return is_number(a[0]) ? a[0] : bad_arg(subr, a[0]);
    Value r = a[0];
    for (N i = 1; i < n && !r.failed(); ++i) r = logop(subr, r, a[i], op);
    return r;
}
Value p_logand(A a, N n) { return log_fold(a, n, "logand", LogOp::And, -1); }
Value p_logior(A a, N n) { return log_fold(a, n, "logior", LogOp::Or, 0); }
Value p_logxor(A a, N n) { return log_fold(a, n, "logxor", LogOp::Xor, 0); }
Value p_lognot(A a, N) { return lognot(a[0]); }
Value tri(int r) { return r < 0 ? kThrown : Value::boolean(r == 1); }
Value p_logtest(A a, N) { return tri(logtest(a[0], a[1])); }
Value p_logbit(A a, N) { return tri(logbit(a[0], a[1])); }
Value p_logcount(A a, N) { return logcount(a[0]); }
Value p_integer_length(A a, N) { return integer_length(a[0]); }
Value p_ash(A a, N) { return ash(a[0], a[1]); }
Value p_round_ash(A a, N) { return round_ash(a[0], a[1]); }
Value p_modulo_expt(A a, N) { return modulo_expt(a[0], a[1], a[2]); }
Value p_bit_extract(A a, N) { return bit_extract(a[0], a[1], a[2]); }

} // namespace

void register_primitives() {
    using module::defprim;
    defprim("+", 0, 0, true, p_add);
    defprim("*", 0, 0, true, p_mul);
    defprim("-", 1, 0, true, p_sub);
    defprim("/", 1, 0, true, p_div);
    defprim("=", 1, 0, true, p_num_eq);
    defprim("<", 1, 0, true, p_lt);
    defprim(">", 1, 0, true, p_gt);
    defprim("<=", 1, 0, true, p_le);
    defprim(">=", 1, 0, true, p_ge);
    defprim("1+", 1, 0, false, p_inc);
    defprim("1-", 1, 0, false, p_dec);
    defprim("max", 1, 0, true, p_max);
    defprim("min", 1, 0, true, p_min);
    defprim("abs", 1, 0, false, p_abs);
    defprim("magnitude", 1, 0, false, p_magnitude);
    defprim("number?", 1, 0, false, p_numberp);
    defprim("complex?", 1, 0, false, p_numberp);
    defprim("real?", 1, 0, false, p_realp);
    defprim("rational?", 1, 0, false, p_rationalp);
    defprim("integer?", 1, 0, false, p_integerp);
    defprim("exact?", 1, 0, false, p_exactp);
    defprim("inexact?", 1, 0, false, p_inexactp);
    defprim("exact-integer?", 1, 0, false, p_exact_integerp);
    defprim("nan?", 1, 0, false, p_nanp);
    defprim("inf?", 1, 0, false, p_infp);
    defprim("finite?", 1, 0, false, p_finitep);
    defprim("zero?", 1, 0, false, p_zerop);
    defprim("positive?", 1, 0, false, p_positivep);
    defprim("negative?", 1, 0, false, p_negativep);
    defprim("odd?", 1, 0, false, p_oddp);
    defprim("even?", 1, 0, false, p_evenp);
    defprim("quotient", 2, 0, false, p_quotient);
    defprim("remainder", 2, 0, false, p_remainder);
    defprim("modulo", 2, 0, false, p_modulo);
    defprim("floor-quotient", 2, 0, false, div_q<DivKind::Floor>);
    defprim("floor-remainder", 2, 0, false, div_r<DivKind::Floor>);
    defprim("floor/", 2, 0, false, div_both<DivKind::Floor>);
    defprim("ceiling-quotient", 2, 0, false, div_q<DivKind::Ceiling>);
    defprim("ceiling-remainder", 2, 0, false, div_r<DivKind::Ceiling>);
    defprim("ceiling/", 2, 0, false, div_both<DivKind::Ceiling>);
    defprim("truncate-quotient", 2, 0, false, div_q<DivKind::Truncate>);
    defprim("truncate-remainder", 2, 0, false, div_r<DivKind::Truncate>);
    defprim("truncate/", 2, 0, false, div_both<DivKind::Truncate>);
    defprim("round-quotient", 2, 0, false, div_q<DivKind::Round>);
    defprim("round-remainder", 2, 0, false, div_r<DivKind::Round>);
    defprim("round/", 2, 0, false, div_both<DivKind::Round>);
    defprim("centered-quotient", 2, 0, false, div_q<DivKind::Centered>);
    defprim("centered-remainder", 2, 0, false, div_r<DivKind::Centered>);
    defprim("centered/", 2, 0, false, div_both<DivKind::Centered>);
    defprim("euclidean-quotient", 2, 0, false, p_euclid_q);
    defprim("euclidean-remainder", 2, 0, false, p_euclid_r);
    defprim("euclidean/", 2, 0, false, p_euclid);
    defprim("gcd", 0, 0, true, p_gcd);
    defprim("lcm", 0, 0, true, p_lcm);
    defprim("numerator", 1, 0, false, p_numerator);
    defprim("denominator", 1, 0, false, p_denominator);
    defprim("rationalize", 2, 0, false, p_rationalize);
    defprim("floor", 1, 0, false, p_floor);
    defprim("ceiling", 1, 0, false, p_ceiling);
    defprim("truncate", 1, 0, false, p_truncate);
    defprim("round", 1, 0, false, p_round);
    defprim("exact->inexact", 1, 0, false, p_exact_to_inexact);
    defprim("inexact", 1, 0, false, p_exact_to_inexact);
    defprim("inexact->exact", 1, 0, false, p_inexact_to_exact);
    defprim("exact", 1, 0, false, p_inexact_to_exact);
    defprim("expt", 2, 0, false, p_expt);
    defprim("integer-expt", 2, 0, false, p_integer_expt);
    defprim("sqrt", 1, 0, false, p_sqrt);
    defprim("exact-integer-sqrt", 1, 0, false, p_exact_integer_sqrt);
    defprim("exp", 1, 0, false, p_exp);
    defprim("log", 1, 0, false, p_log);
    defprim("log10", 1, 0, false, p_log10);
    defprim("sin", 1, 0, false, p_sin);
    defprim("cos", 1, 0, false, p_cos);
    defprim("tan", 1, 0, false, p_tan);
    defprim("asin", 1, 0, false, p_asin);
    defprim("acos", 1, 0, false, p_acos);
    defprim("atan", 1, 1, false, p_atan);
    defprim("sinh", 1, 0, false, p_sinh);
    defprim("cosh", 1, 0, false, p_cosh);
    defprim("tanh", 1, 0, false, p_tanh);
    defprim("asinh", 1, 0, false, p_asinh);
    defprim("acosh", 1, 0, false, p_acosh);
    defprim("atanh", 1, 0, false, p_atanh);
    defprim("number->string", 1, 1, false, p_number_to_string);
    defprim("string->number", 1, 1, false, p_string_to_number);
    defprim("make-rectangular", 2, 0, false, p_make_rectangular);
    defprim("make-polar", 2, 0, false, p_make_polar);
    defprim("real-part", 1, 0, false, p_real_part);
    defprim("imag-part", 1, 0, false, p_imag_part);
    defprim("angle", 1, 0, false, p_angle);
    defprim("logand", 0, 0, true, p_logand);
    defprim("logior", 0, 0, true, p_logior);
    defprim("logxor", 0, 0, true, p_logxor);
    defprim("lognot", 1, 0, false, p_lognot);
    defprim("logtest", 2, 0, false, p_logtest);
    defprim("logbit?", 2, 0, false, p_logbit);
    defprim("logcount", 1, 0, false, p_logcount);
    defprim("integer-length", 1, 0, false, p_integer_length);
    defprim("ash", 2, 0, false, p_ash);
    defprim("round-ash", 2, 0, false, p_round_ash);
    defprim("modulo-expt", 3, 0, false, p_modulo_expt);
    defprim("bit-extract", 3, 0, false, p_bit_extract);
}

} // namespace kestrun_scheme::prims::numeric

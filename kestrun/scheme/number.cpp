#include "scheme/number.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "scheme/error.hpp"
#include "scheme/heap.hpp"
#include "scheme/module.hpp"
#include "scheme/number/text.hpp"

namespace kestrun_scheme::number {

using namespace value;

bool is_number(Value v) {
    if (v.is_fixnum()) return true;
    switch (v.type_code()) {
    case REAL:
    case BIGNUM:
    case RATIO:
    case COMPLEX: return true;
    default: return false;
    }
}

bool is_real(Value v) { return is_number(v) && v.type_code() != COMPLEX; }

bool is_exact(Value v) {
    return v.is_fixnum() || v.type_code() == BIGNUM || v.type_code() == RATIO;
}

bool is_exact_integer(Value v) { return v.is_fixnum() || v.type_code() == BIGNUM; }

bool is_integer(Value v) {
    if (is_exact_integer(v)) return true;
    if (v.type_code() == REAL) {
        double d = v.as<Real>()->value;
        return std::isfinite(d) && d == std::floor(d);
    }
    return false;
}

mpz_class to_mpz(Value v) {
    mpz_class z;
    if (v.is_fixnum()) {
        std::int64_t n = v.fixnum_value();
        mpz_set_si(z.get_mpz_t(), static_cast<long>(n));
        return z;
    }
    Bignum* b = v.as<Bignum>();
    std::int64_t n = b->size < 0 ? -b->size : b->size;
    mpz_t ro;
    mpz_roinit_n(ro, b->limbs, static_cast<mp_size_t>(b->size < 0 ? -n : n));
    mpz_set(z.get_mpz_t(), ro);
    return z;
}

mpq_class to_mpq(Value v) {
    if (v.type_code() == RATIO) {
        Ratio* r = v.as<Ratio>();
        mpq_class q(to_mpz(r->num), to_mpz(r->den));
        return q;
    }
    return mpq_class(to_mpz(v));
}

Value from_mpz(const mpz_class& z) {
    if (mpz_fits_slong_p(z.get_mpz_t())) {
        long n = mpz_get_si(z.get_mpz_t());
        if (Value::fits_fixnum(n)) return Value::fixnum(n);
    }
    std::size_t n = mpz_size(z.get_mpz_t());
    Bignum* b = static_cast<Bignum*>(heap::alloc(sizeof(Bignum) + (n - 1) * sizeof(mp_limb_t)));
    b->header = BIGNUM;
    b->size = mpz_sgn(z.get_mpz_t()) < 0 ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
    std::memcpy(b->limbs, mpz_limbs_read(z.get_mpz_t()), n * sizeof(mp_limb_t));
    return Value::from_ptr(b);
}

Value from_mpq(const mpq_class& q0) {
    mpq_class q(q0);
    q.canonicalize();
    if (q.get_den() == 1) return from_mpz(q.get_num());
    Ratio* r = static_cast<Ratio*>(heap::alloc(sizeof(Ratio)));
    r->header = RATIO;
    r->num = from_mpz(q.get_num());
    r->den = from_mpz(q.get_den());
    return Value::from_ptr(r);
}

Value make_complex(double re, double im) {
    Complex* c = static_cast<Complex*>(heap::alloc(sizeof(Complex)));
    c->header = COMPLEX;
    c->re = re;
    c->im = im;
    return Value::from_ptr(c);
}

std::optional<std::pair<mpz_class, mpz_class>> ratio_parts(Value v) {
    if (is_exact_integer(v)) return std::make_pair(to_mpz(v), mpz_class(1));
    if (v.type_code() == RATIO) return std::make_pair(to_mpz(v.as<Ratio>()->num), to_mpz(v.as<Ratio>()->den));
    return std::nullopt;
}

std::optional<std::int64_t> to_i64(Value v) {
    if (v.is_fixnum()) return v.fixnum_value();
    if (v.type_code() == BIGNUM) {
        mpz_class z = to_mpz(v);
        if (mpz_fits_slong_p(z.get_mpz_t())) return mpz_get_si(z.get_mpz_t());
    }
    return std::nullopt;
}

std::optional<double> to_f64(Value v) {
    if (v.is_fixnum()) return static_cast<double>(v.fixnum_value());
    switch (v.type_code()) {
    case REAL: return v.as<Real>()->value;
    case BIGNUM: return to_mpz(v).get_d();
    case RATIO: {
        // Correctly rounded for ratios of moderate size; large ones through mpq.
        return to_mpq(v).get_d();
    }
    default: return std::nullopt;
    }
}

namespace {

// 0 exact integer, 1 ratio, 2 real, 3 complex, -1 no number.
int level(Value v) {
    if (v.is_fixnum()) return 0;
    switch (v.type_code()) {
    case BIGNUM: return 0;
    case RATIO: return 1;
    case REAL: return 2;
    case COMPLEX: return 3;
    default: return -1;
    }
}

void parts(Value v, double& re, double& im) {
    if (v.type_code() == COMPLEX) {
        re = v.as<Complex>()->re;
        im = v.as<Complex>()->im;
    } else {
        re = *to_f64(v);
        im = 0;
    }
}

enum class Op { Add, Sub, Mul, Div };

Value arith(Op op, Value a, Value b, const char* subr) {
    int la = level(a);
    int lb = level(b);
    if (la < 0) return error::wrong_type(subr, 1, a);
    if (lb < 0) return error::wrong_type(subr, 2, b);
    if (a.is_fixnum() && b.is_fixnum() && op != Op::Div) {
        std::int64_t x = a.fixnum_value();
        std::int64_t y = b.fixnum_value();
        std::int64_t r = 0;
        bool overflow = false;
        switch (op) {
        case Op::Add: overflow = __builtin_add_overflow(x, y, &r); break;
        case Op::Sub: overflow = __builtin_sub_overflow(x, y, &r); break;
        case Op::Mul: overflow = __builtin_mul_overflow(x, y, &r); break;
        case Op::Div: break;
        }
        if (!overflow) return Value::integer(r);
    }
    int l = la > lb ? la : lb;
    if (l <= 1) {
        if (l == 0 && op != Op::Div) {
            mpz_class x = to_mpz(a);
            mpz_class y = to_mpz(b);
            switch (op) {
            case Op::Add: return from_mpz(x + y);
            case Op::Sub: return from_mpz(x - y);
            case Op::Mul: return from_mpz(x * y);
            case Op::Div: break;
            }
        }
        mpq_class x = to_mpq(a);
        mpq_class y = to_mpq(b);
        switch (op) {
        case Op::Add: return from_mpq(x + y);
        case Op::Sub: return from_mpq(x - y);
        case Op::Mul: return from_mpq(x * y);
        case Op::Div:
            if (y == 0) return error::numerical_overflow(subr);
            return from_mpq(x / y);
        }
    }
    if (l == 2) {
        double x = *to_f64(a);
        double y = *to_f64(b);
        switch (op) {
        case Op::Add: return Value::real(x + y);
        case Op::Sub: return Value::real(x - y);
        case Op::Mul: return Value::real(x * y);
        case Op::Div:
            if (lb == 0 && y == 0) return error::numerical_overflow(subr);
            return Value::real(x / y);
        }
    }
    double ar;
    double ai;
    double br;
    double bi;
    parts(a, ar, ai);
    parts(b, br, bi);
    switch (op) {
    case Op::Add: return make_complex(ar + br, ai + bi);
    case Op::Sub: return make_complex(ar - br, ai - bi);
    case Op::Mul: return make_complex(ar * br - ai * bi, ar * bi + ai * br);
    case Op::Div: {
        double d = br * br + bi * bi;
        return make_complex((ar * br + ai * bi) / d, (ai * br - ar * bi) / d);
    }
    }
    return kThrown;
}

} // namespace

Value add(Value a, Value b, const char* subr) { return arith(Op::Add, a, b, subr); }
Value sub(Value a, Value b, const char* subr) { return arith(Op::Sub, a, b, subr); }
Value mul(Value a, Value b, const char* subr) { return arith(Op::Mul, a, b, subr); }
Value div(Value a, Value b, const char* subr) { return arith(Op::Div, a, b, subr); }
Value negate(Value a) { return arith(Op::Sub, Value::fixnum(0), a, "-"); }

std::optional<int> compare(Value a, Value b) {
    if (a.is_fixnum() && b.is_fixnum()) {
        std::int64_t x = a.fixnum_value();
        std::int64_t y = b.fixnum_value();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    int la = level(a);
    int lb = level(b);
    if (la < 0 || lb < 0 || la > 2 || lb > 2) return std::nullopt;
    if (la <= 1 && lb <= 1) {
        int c = cmp(to_mpq(a), to_mpq(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    double x = *to_f64(a);
    double y = *to_f64(b);
    if (x != x || y != y) return std::nullopt;
    // A real against an exact number whose double is equal: decide exactly.
    if (x == y && std::isfinite(x) && (la <= 1 || lb <= 1)) {
        mpq_class qx = la <= 1 ? to_mpq(a) : mpq_class(x);
        mpq_class qy = lb <= 1 ? to_mpq(b) : mpq_class(y);
        int c = cmp(qx, qy);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool num_eq(Value a, Value b) {
    if (a.type_code() == COMPLEX || b.type_code() == COMPLEX) {
        double ar;
        double ai;
        double br;
        double bi;
        parts(a, ar, ai);
        parts(b, br, bi);
        return ar == br && ai == bi;
    }
    auto c = compare(a, b);
    return c && *c == 0;
}

// ---- primitives ----

namespace {

Value check_number(const char* subr, std::size_t pos, Value v) {
    if (!is_number(v)) return error::wrong_type(subr, static_cast<std::int64_t>(pos), v);
    return v;
}

Value prim_add(const Value* a, std::size_t n) {
    if (n == 0) return Value::fixnum(0);
    if (!check_number("+", 1, a[0]).bits) return kThrown;
    Value r = a[0];
    for (std::size_t i = 1; i < n && r.bits; ++i) r = add(r, a[i], "+");
    return r;
}

Value prim_mul(const Value* a, std::size_t n) {
    if (n == 0) return Value::fixnum(1);
    if (!check_number("*", 1, a[0]).bits) return kThrown;
    Value r = a[0];
    for (std::size_t i = 1; i < n && r.bits; ++i) r = mul(r, a[i], "*");
    return r;
}

Value prim_sub(const Value* a, std::size_t n) {
    if (n == 1) {
        if (!check_number("-", 1, a[0]).bits) return kThrown;
        return negate(a[0]);
    }
    Value r = a[0];
    for (std::size_t i = 1; i < n && r.bits; ++i) r = sub(r, a[i], "-");
    return r;
}

Value prim_div(const Value* a, std::size_t n) {
    if (n == 1) return div(Value::fixnum(1), a[0], "/");
    Value r = a[0];
    for (std::size_t i = 1; i < n && r.bits; ++i) r = div(r, a[i], "/");
    return r;
}

template <int Which> Value prim_cmp(const Value* a, std::size_t n, const char* subr) {
    for (std::size_t i = 0; i < n; ++i) {
        bool ok = Which == 0 ? is_number(a[i]) : is_real(a[i]);
        if (!ok) return error::wrong_type(subr, static_cast<std::int64_t>(i + 1), a[i]);
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        bool r = false;
        if (Which == 0) {
            r = num_eq(a[i], a[i + 1]);
        } else {
            auto c = compare(a[i], a[i + 1]);
            if (c) {
                switch (Which) {
                case 1: r = *c < 0; break;
                case 2: r = *c > 0; break;
                case 3: r = *c <= 0; break;
                case 4: r = *c >= 0; break;
                }
            }
        }
        if (!r) return kFalse;
    }
    return kTrue;
}

Value prim_eq(const Value* a, std::size_t n) { return prim_cmp<0>(a, n, "="); }
Value prim_lt(const Value* a, std::size_t n) { return prim_cmp<1>(a, n, "<"); }
Value prim_gt(const Value* a, std::size_t n) { return prim_cmp<2>(a, n, ">"); }
Value prim_le(const Value* a, std::size_t n) { return prim_cmp<3>(a, n, "<="); }
Value prim_ge(const Value* a, std::size_t n) { return prim_cmp<4>(a, n, ">="); }

Value prim_numberp(const Value* a, std::size_t) { return Value::boolean(is_number(a[0])); }
Value prim_integerp(const Value* a, std::size_t) { return Value::boolean(is_integer(a[0])); }
Value prim_exactp(const Value* a, std::size_t) {
    if (!is_number(a[0])) return error::wrong_type("exact?", 1, a[0]);
    return Value::boolean(is_exact(a[0]));
}
Value prim_zerop(const Value* a, std::size_t) {
    if (!is_number(a[0])) return error::wrong_type("zero?", 1, a[0]);
    return Value::boolean(num_eq(a[0], Value::fixnum(0)));
}
Value prim_inc(const Value* a, std::size_t) { return add(a[0], Value::fixnum(1), "1+"); }
Value prim_dec(const Value* a, std::size_t) { return sub(a[0], Value::fixnum(1), "1-"); }

template <int Which> Value int_div(const Value* a, const char* subr) {
    if (!is_exact_integer(a[0])) return error::wrong_type(subr, 1, a[0]);
    if (!is_exact_integer(a[1])) return error::wrong_type(subr, 2, a[1]);
    mpz_class x = to_mpz(a[0]);
    mpz_class y = to_mpz(a[1]);
    if (y == 0) return error::numerical_overflow(subr);
    mpz_class r;
    switch (Which) {
    case 0: mpz_tdiv_q(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t()); break;
    case 1: mpz_tdiv_r(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t()); break;
    default:
        mpz_fdiv_r(r.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
        break;
    }
    return from_mpz(r);
}
Value prim_quotient(const Value* a, std::size_t) { return int_div<0>(a, "quotient"); }
Value prim_remainder(const Value* a, std::size_t) { return int_div<1>(a, "remainder"); }
Value prim_modulo(const Value* a, std::size_t) { return int_div<2>(a, "modulo"); }

Value prim_exact_to_inexact(const Value* a, std::size_t) {
    if (!is_number(a[0])) return error::wrong_type("exact->inexact", 1, a[0]);
    if (a[0].type_code() == COMPLEX || a[0].type_code() == REAL) return a[0];
    return Value::real(*to_f64(a[0]));
}

Value prim_inexact_to_exact(const Value* a, std::size_t) {
    if (!is_real(a[0])) return error::wrong_type("inexact->exact", 1, a[0]);
    if (a[0].type_code() != REAL) return a[0];
    double d = a[0].as<Real>()->value;
    if (!std::isfinite(d)) return error::wrong_type("inexact->exact", 1, a[0]);
    return from_mpq(mpq_class(d));
}

Value prim_number_to_string(const Value* a, std::size_t n) {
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

Value prim_string_to_number(const Value* a, std::size_t n) {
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

} // namespace

void register_primitives() {
    using module::defprim;
    defprim("+", 0, 0, true, prim_add);
    defprim("*", 0, 0, true, prim_mul);
    defprim("-", 1, 0, true, prim_sub);
    defprim("/", 1, 0, true, prim_div);
    defprim("=", 0, 0, true, prim_eq);
    defprim("<", 0, 0, true, prim_lt);
    defprim(">", 0, 0, true, prim_gt);
    defprim("<=", 0, 0, true, prim_le);
    defprim(">=", 0, 0, true, prim_ge);
    defprim("number?", 1, 0, false, prim_numberp);
    defprim("integer?", 1, 0, false, prim_integerp);
    defprim("exact?", 1, 0, false, prim_exactp);
    defprim("zero?", 1, 0, false, prim_zerop);
    defprim("1+", 1, 0, false, prim_inc);
    defprim("1-", 1, 0, false, prim_dec);
    defprim("quotient", 2, 0, false, prim_quotient);
    defprim("remainder", 2, 0, false, prim_remainder);
    defprim("modulo", 2, 0, false, prim_modulo);
    defprim("exact->inexact", 1, 0, false, prim_exact_to_inexact);
    defprim("inexact->exact", 1, 0, false, prim_inexact_to_exact);
    defprim("number->string", 1, 1, false, prim_number_to_string);
    defprim("string->number", 1, 1, false, prim_string_to_number);
}

} // namespace kestrun_scheme::number

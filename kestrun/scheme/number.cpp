#include "scheme/number.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "scheme/error.hpp"
#include "scheme/heap.hpp"

namespace kestrun_scheme::number {

using namespace value;

thread_local DispatchHook DISPATCH_HOOK = nullptr;

// ---- kinds ----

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

bool is_real(Value v) {
    if (v.is_fixnum()) return true;
    switch (v.type_code()) {
    case REAL:
    case BIGNUM:
    case RATIO: return true;
    default: return false;
    }
}

bool is_exact(Value v) {
    return v.is_fixnum() || v.type_code() == BIGNUM || v.type_code() == RATIO;
}

bool is_exact_integer(Value v) { return v.is_fixnum() || v.type_code() == BIGNUM; }

namespace {

bool finite(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return ((bits >> 52) & 0x7ff) != 0x7ff;
}
bool integral(double d) { return std::trunc(d) == d; }
bool sign_bit(double d) { return std::signbit(d); }
double real_of(Value v) { return v.as<Real>()->value; }
bool is_flonum(Value v) { return v.type_code() == REAL; }

} // namespace

bool is_integer(Value v) {
    if (is_exact_integer(v)) return true;
    if (is_flonum(v)) {
        double d = real_of(v);
        return finite(d) && integral(d);
    }
    return false;
}

bool is_zero(Value v) {
    if (v.is_fixnum()) return v.fixnum_value() == 0;
    if (is_flonum(v)) return real_of(v) == 0;
    if (v.type_code() == COMPLEX) return v.as<Complex>()->re == 0 && v.as<Complex>()->im == 0;
    return false;
}

std::optional<int> sign(Value v) {
    if (v.is_fixnum()) {
        std::int64_t n = v.fixnum_value();
        return n > 0 ? 1 : (n < 0 ? -1 : 0);
    }
    switch (v.type_code()) {
    case REAL: {
        double d = real_of(v);
        if (d != d) return std::nullopt;
        return d > 0 ? 1 : (d < 0 ? -1 : 0);
    }
    case BIGNUM: return v.as<Bignum>()->size < 0 ? -1 : 1;
    case RATIO: {
        auto n = sign(v.as<Ratio>()->num);
        auto d = sign(v.as<Ratio>()->den);
        return *n == *d ? 1 : -1;
    }
    default: return std::nullopt;
    }
}

// ---- GMP bridges ----

mpz_class to_mpz(Value v) {
    mpz_class z;
    if (v.is_fixnum()) {
        mpz_set_si(z.get_mpz_t(), static_cast<long>(v.fixnum_value()));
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
        mpq_class q;
        mpz_set(mpq_numref(q.get_mpq_t()), to_mpz(r->num).get_mpz_t());
        mpz_set(mpq_denref(q.get_mpq_t()), to_mpz(r->den).get_mpz_t());
        return q;
    }
    return mpq_class(to_mpz(v));
}

std::optional<mpz_class> as_big(Value v) {
    if (!is_exact_integer(v)) return std::nullopt;
    return to_mpz(v);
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

Value make_ratio(std::int64_t n, std::int64_t d) {
    if (d == 1) return Value::integer(n);
    mpz_class zn;
    mpz_class zd;
    mpz_set_si(zn.get_mpz_t(), n);
    mpz_set_si(zd.get_mpz_t(), d);
    return from_mpq(mpq_class(zn, zd));
}

std::optional<std::pair<std::int64_t, std::int64_t>> ratio_parts(Value v) {
    if (v.is_fixnum()) return std::make_pair(v.fixnum_value(), std::int64_t{1});
    if (v.type_code() != RATIO) return std::nullopt;
    mpz_class n = to_mpz(v.as<Ratio>()->num);
    mpz_class d = to_mpz(v.as<Ratio>()->den);
    if (!mpz_fits_slong_p(n.get_mpz_t()) || !mpz_fits_slong_p(d.get_mpz_t())) return std::nullopt;
    return std::make_pair(static_cast<std::int64_t>(mpz_get_si(n.get_mpz_t())),
                          static_cast<std::int64_t>(mpz_get_si(d.get_mpz_t())));
}

// ---- rounding to double ----

namespace {

// The nearest double to m * 2^exp2 (m > 0), where sticky says that the true
// value lies strictly above m * 2^exp2 by less than one unit of m. Handles
// the subnormal range and overflow with a single rounding.
double round_to_double(const mpz_class& m, long exp2, bool sticky) {
    long bl = static_cast<long>(mpz_sizeinbase(m.get_mpz_t(), 2));
    long E = bl - 1 + exp2;
    long p = E >= -1022 ? 53 : 53 - (-1022 - E);
    if (E > 1100) return HUGE_VAL;
    long drop = bl - p;
    mpz_class keep;
    if (drop > 0) {
        mpz_fdiv_q_2exp(keep.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(drop));
        mpz_class rem;
        mpz_fdiv_r_2exp(rem.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(drop));
        mpz_class half = 1;
        mpz_mul_2exp(half.get_mpz_t(), half.get_mpz_t(), static_cast<mp_bitcnt_t>(drop - 1));
        int c = cmp(rem, half);
        if (c > 0 || (c == 0 && (sticky || mpz_odd_p(keep.get_mpz_t())))) keep += 1;
    } else {
        keep = m;
        drop = 0;
    }
    if (sgn(keep) == 0) return 0.0;
    double d = static_cast<double>(mpz_get_ui(keep.get_mpz_t()));
    return std::ldexp(d, static_cast<int>(exp2 + drop));
}

} // namespace

double mpz_to_f64(const mpz_class& z) {
    int s = mpz_sgn(z.get_mpz_t());
    if (s == 0) return 0.0;
    if (mpz_fits_slong_p(z.get_mpz_t())) {
        long n = mpz_get_si(z.get_mpz_t());
        return static_cast<double>(n);
    }
    mpz_class m = abs(z);
    double d = round_to_double(m, 0, false);
    return s < 0 ? -d : d;
}

double mpq_to_f64(const mpq_class& q) {
    const mpz_class& n = q.get_num();
    const mpz_class& d = q.get_den();
    int s = mpz_sgn(n.get_mpz_t());
    if (s == 0) return 0.0;
    if (d == 1) return mpz_to_f64(n);
    mpz_class an = abs(n);
    long bn = static_cast<long>(mpz_sizeinbase(an.get_mpz_t(), 2));
    long bd = static_cast<long>(mpz_sizeinbase(d.get_mpz_t(), 2));
    if (bn <= 53 && bd <= 53) {
        double r = static_cast<double>(mpz_get_ui(an.get_mpz_t())) / static_cast<double>(mpz_get_ui(d.get_mpz_t()));
        return s < 0 ? -r : r;
    }
    long shift = 55 + bd - bn;
    if (shift < 0) shift = 0;
    mpz_class num;
    mpz_mul_2exp(num.get_mpz_t(), an.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
    mpz_class quo;
    mpz_class rem;
    mpz_tdiv_qr(quo.get_mpz_t(), rem.get_mpz_t(), num.get_mpz_t(), d.get_mpz_t());
    double r = round_to_double(quo, -shift, rem != 0);
    return s < 0 ? -r : r;
}

double ratio_to_float(Value ratio) { return mpq_to_f64(to_mpq(ratio)); }

std::optional<mpq_class> float_to_exact(double x) {
    if (!finite(x)) return std::nullopt;
    mpq_class q;
    mpq_set_d(q.get_mpq_t(), x); // exact for every finite double
    return q;
}

std::optional<std::int64_t> to_i64(Value v) {
    if (v.is_fixnum()) return v.fixnum_value();
    if (is_flonum(v)) {
        double d = real_of(v);
        if (finite(d) && integral(d) && std::fabs(d) < 9e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::optional<double> to_f64(Value v) {
    if (v.is_fixnum()) return static_cast<double>(v.fixnum_value());
    switch (v.type_code()) {
    case REAL: return real_of(v);
    case BIGNUM: return mpz_to_f64(to_mpz(v));
    case RATIO: return ratio_to_float(v);
    default: return std::nullopt;
    }
}

namespace {

// d(x): an exact number's nearest double, a flonum's own, a complex's real part.
double dval(Value v) {
    if (v.type_code() == COMPLEX) return v.as<Complex>()->re;
    return *to_f64(v);
}

} // namespace

// ---- argument reports ----

Value bad_arg(std::string_view subr, Value v) {
    if (DISPATCH_HOOK != nullptr) {
        if (auto r = DISPATCH_HOOK(subr, Value::list({v}))) return *r;
    }
    return error::wrong_type(subr, 1, v);
}

Value bad_args(std::string_view subr, Value a, Value b, bool (*pred)(Value)) {
    if (DISPATCH_HOOK != nullptr) {
        if (auto r = DISPATCH_HOOK(subr, Value::list({a, b}))) return *r;
    }
    if (pred(a)) return error::wrong_type(subr, 2, b);
    return error::wrong_type(subr, 1, a);
}

std::optional<std::uint64_t> as_u64(Value v) {
    auto z = as_big(v);
    if (!z) {
        error::wrong_type_no_subr("exact integer", v);
        return std::nullopt;
    }
    if (sgn(*z) < 0 || mpz_sizeinbase(z->get_mpz_t(), 2) > 64) {
        error::value_out_of_range(Value::fixnum(0), from_mpz(mpz_class("18446744073709551615")), v);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(mpz_get_ui(z->get_mpz_t()));
}

// ---- arithmetic ----

namespace {

const char* op_name(Op op) {
    switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    }
    return "+";
}

// 0 integer, 1 ratio, 2 real, 3 complex, -1 not a number.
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

bool is_exact_zero(Value v) { return v.is_fixnum() && v.fixnum_value() == 0; }

// An exact integer as a read-only GMP integer over its own digits.
struct IntView {
    mp_limb_t limb = 0;
    mpz_t z;
    explicit IntView(Value v) {
        if (v.is_fixnum()) {
            std::int64_t n = v.fixnum_value();
            limb = n < 0 ? 0 - static_cast<mp_limb_t>(n) : static_cast<mp_limb_t>(n);
            mpz_roinit_n(z, &limb, n == 0 ? 0 : (n < 0 ? -1 : 1));
        } else {
            Bignum* b = v.as<Bignum>();
            mpz_roinit_n(z, b->limbs, static_cast<mp_size_t>(b->size));
        }
    }
    IntView(const IntView&) = delete;
    IntView& operator=(const IntView&) = delete;
};

Value real_op(Op op, double x, double y) {
    switch (op) {
    case Op::Add: return Value::real(x + y);
    case Op::Sub: return Value::real(x - y);
    case Op::Mul: return Value::real(x * y);
    case Op::Div: return Value::real(x / y);
    }
    return kThrown;
}

Value complex_div(double re, double im, double c, double e) {
    if (std::fabs(c) > std::fabs(e)) {
        double r = e / c;
        double den = std::fma(r, r, 1) * c;
        return make_complex(std::fma(im, r, re) / den, std::fma(-re, r, im) / den);
    }
    double r = c / e;
    double den = std::fma(r, r, 1) * e;
    return make_complex(std::fma(re, r, im) / den, std::fma(im, r, -re) / den);
}

} // namespace

Value arith_slow(Op op, Value a, Value b) {
    if (op == Op::Mul) {
        if (a == Value::fixnum(1) && is_number(b)) return b;
        if (b == Value::fixnum(1) && is_number(a)) return a;
    }
    int la = level(a);
    int lb = level(b);
    if (la < 0 || lb < 0) return bad_args(op_name(op), a, b, is_number);
    if (op == Op::Div && is_exact_zero(b)) {
        return error::raise(KESTRUN_SYM("numerical-overflow"), "divide", "Numerical overflow", kFalse, kFalse);
    }
    if (la == 3) {
        double re = a.as<Complex>()->re;
        double im = a.as<Complex>()->im;
        if (lb == 3) {
            double c = b.as<Complex>()->re;
            double e = b.as<Complex>()->im;
            switch (op) {
            case Op::Add: return make_complex(re + c, im + e);
            case Op::Sub: return make_complex(re - c, im - e);
            case Op::Mul: return make_complex(std::fma(re, c, -(im * e)), std::fma(re, e, im * c));
            case Op::Div: return complex_div(re, im, c, e);
            }
        }
        double h = dval(b);
        switch (op) {
        case Op::Add: return make_complex(re + h, im);
        case Op::Sub: return make_complex(re - h, im);
        case Op::Mul: return make_complex(re * h, im * h);
        case Op::Div: return make_complex(re / h, im / h);
        }
    }
    if (lb == 3) {
        double c = b.as<Complex>()->re;
        double e = b.as<Complex>()->im;
        double g = dval(a);
        switch (op) {
        case Op::Add: return make_complex(c + g, e);
        case Op::Sub:
            if (is_exact_zero(a)) return make_complex(-c, -e);
            return make_complex(g - c, -e);
        case Op::Mul: return make_complex(g * c, g * e);
        case Op::Div: {
            if (std::fabs(c) > std::fabs(e)) {
                double r = e / c;
                double den = std::fma(r, r, 1) * c;
                return make_complex(g / den, (-g * r) / den);
            }
            double r = c / e;
            double den = std::fma(r, r, 1) * e;
            return make_complex((r * g) / den, -g / den);
        }
        }
    }
    if (la == 2) return real_op(op, real_of(a), dval(b));
    if (lb == 2) {
        if (op == Op::Sub && is_exact_zero(a)) return Value::real(-real_of(b));
        return real_op(op, dval(a), real_of(b));
    }
    if (a.is_fixnum() && b.is_fixnum()) {
        std::int64_t m = a.fixnum_value();
        std::int64_t n = b.fixnum_value();
        std::int64_t r = 0;
        switch (op) {
        case Op::Add: return Value::integer(m + n);
        case Op::Sub: return Value::integer(m - n);
        case Op::Mul:
            if (!__builtin_mul_overflow(m, n, &r)) return Value::integer(r);
            return from_mpz(to_mpz(a) * to_mpz(b));
        case Op::Div:
            if (n != -1 && m % n == 0) return Value::integer(m / n);
            return make_ratio(m, n);
        }
    }
    if (la == 0 && lb == 0 && op != Op::Div) {
        // Read-only views of the operands' digits: no copies on the bignum path.
        IntView x(a);
        IntView y(b);
        mpz_class r;
        switch (op) {
        case Op::Add: mpz_add(r.get_mpz_t(), x.z, y.z); break;
        case Op::Sub: mpz_sub(r.get_mpz_t(), x.z, y.z); break;
        case Op::Mul: mpz_mul(r.get_mpz_t(), x.z, y.z); break;
        case Op::Div: break;
        }
        return from_mpz(r);
    }
    mpq_class x = to_mpq(a);
    mpq_class y = to_mpq(b);
    switch (op) {
    case Op::Add: return from_mpq(x + y);
    case Op::Sub: return from_mpq(x - y);
    case Op::Mul: return from_mpq(x * y);
    case Op::Div: return from_mpq(x / y);
    }
    return kThrown;
}

Value add(Value a, Value b) {
    if (a.is_fixnum() && b.is_fixnum()) return Value::integer(a.fixnum_value() + b.fixnum_value());
    if (is_flonum(a) && is_flonum(b)) return Value::real(real_of(a) + real_of(b));
    return arith_slow(Op::Add, a, b);
}

Value sub(Value a, Value b) {
    if (a.is_fixnum() && b.is_fixnum()) return Value::integer(a.fixnum_value() - b.fixnum_value());
    if (is_flonum(a) && is_flonum(b)) return Value::real(real_of(a) - real_of(b));
    return arith_slow(Op::Sub, a, b);
}

Value mul(Value a, Value b) {
    if (a.is_fixnum() && b.is_fixnum()) {
        std::int64_t r;
        if (!__builtin_mul_overflow(a.fixnum_value(), b.fixnum_value(), &r)) return Value::integer(r);
    }
    if (is_flonum(a) && is_flonum(b)) return Value::real(real_of(a) * real_of(b));
    return arith_slow(Op::Mul, a, b);
}

Value div(Value a, Value b) {
    if (is_flonum(a) && is_flonum(b)) return Value::real(real_of(a) / real_of(b));
    return arith_slow(Op::Div, a, b);
}

Value negate(Value v) {
    if (is_flonum(v)) return Value::real(-real_of(v));
    if (v.type_code() == COMPLEX) return make_complex(-v.as<Complex>()->re, -v.as<Complex>()->im);
    if (v.is_fixnum()) return Value::integer(-v.fixnum_value());
    if (!is_number(v)) return bad_arg("-", v);
    return arith_slow(Op::Sub, Value::fixnum(0), v);
}

Value invert(Value v) {
    if (!is_number(v)) return bad_arg("/", v);
    return arith_slow(Op::Div, Value::fixnum(1), v);
}

Value abs(Value v) {
    if (v.is_fixnum()) return v.fixnum_value() >= 0 ? v : negate(v);
    if (is_flonum(v)) return Value::real(std::fabs(real_of(v)));
    if (v.type_code() == BIGNUM || v.type_code() == RATIO) return *sign(v) > 0 ? v : negate(v);
    return bad_arg("abs", v);
}

Value magnitude(Value v) {
    if (v.type_code() == COMPLEX) return Value::real(std::hypot(v.as<Complex>()->re, v.as<Complex>()->im));
    if (is_real(v)) return abs(v);
    return bad_arg("magnitude", v);
}

// ---- comparison ----

namespace {

Order of_int(int c) { return c < 0 ? Order::Less : (c > 0 ? Order::Greater : Order::Equal); }

Order compare_reals(Value a, Value b) {
    bool fa = is_flonum(a);
    bool fb = is_flonum(b);
    if (fa && fb) {
        double x = real_of(a);
        double y = real_of(b);
        if (x != x || y != y) return Order::Unordered;
        return x < y ? Order::Less : (x > y ? Order::Greater : Order::Equal);
    }
    if (fa || fb) {
        double x = fa ? real_of(a) : real_of(b);
        Value other = fa ? b : a;
        Order o;
        if (x != x) return Order::Unordered;
        if (std::isinf(x)) {
            o = x > 0 ? Order::Greater : Order::Less;
        } else {
            mpq_class qx = *float_to_exact(x);
            o = of_int(cmp(qx, to_mpq(other)));
        }
        if (!fa) o = o == Order::Less ? Order::Greater : (o == Order::Greater ? Order::Less : o);
        return o;
    }
    if (a.is_fixnum() && b.is_fixnum()) return of_int(a.fixnum_value() < b.fixnum_value() ? -1 : (a.fixnum_value() > b.fixnum_value() ? 1 : 0));
    if (a.type_code() != RATIO && b.type_code() != RATIO) return of_int(cmp(to_mpz(a), to_mpz(b)));
    return of_int(cmp(to_mpq(a), to_mpq(b)));
}

} // namespace

Order compare(std::string_view subr, Value a, Value b) {
    if (a.is_fixnum() && b.is_fixnum()) {
        std::int64_t x = a.fixnum_value();
        std::int64_t y = b.fixnum_value();
        return x < y ? Order::Less : (x > y ? Order::Greater : Order::Equal);
    }
    if (!is_real(a)) {
        error::wrong_type(subr, 1, a);
        return Order::Failed;
    }
    if (!is_real(b)) {
        error::wrong_type(subr, 2, b);
        return Order::Failed;
    }
    return compare_reals(a, b);
}

Eq num_eq(Value a, Value b) {
    if (a.is_fixnum() && b.is_fixnum()) return a == b ? Eq::True : Eq::False;
    if (is_flonum(a) && is_flonum(b)) return real_of(a) == real_of(b) ? Eq::True : Eq::False;
    if (!is_number(a) || !is_number(b)) {
        if (DISPATCH_HOOK != nullptr) {
            if (auto r = DISPATCH_HOOK("=", Value::list({a, b}))) {
                if (r->failed()) return Eq::Failed;
                return r->truthy() ? Eq::True : Eq::False;
            }
        }
        error::wrong_type("=", is_number(a) ? 2 : 1, is_number(a) ? b : a);
        return Eq::Failed;
    }
    bool ca = a.type_code() == COMPLEX;
    bool cb = b.type_code() == COMPLEX;
    if (ca && cb) {
        return a.as<Complex>()->re == b.as<Complex>()->re && a.as<Complex>()->im == b.as<Complex>()->im
                   ? Eq::True
                   : Eq::False;
    }
    if (ca || cb) {
        Complex* c = ca ? a.as<Complex>() : b.as<Complex>();
        if (!(c->im == 0)) return Eq::False;
        Value re = Value::real(c->re);
        return compare_reals(re, ca ? b : a) == Order::Equal ? Eq::True : Eq::False;
    }
    return compare_reals(a, b) == Order::Equal ? Eq::True : Eq::False;
}

Value extremum(std::string_view subr, Value a, Value b, int direction) {
    if (!is_real(a) || !is_real(b)) return bad_args(subr, a, b, is_real);
    if (is_exact(a) && is_exact(b)) {
        Order o = compare(subr, a, b);
        if (o == Order::Failed) return kThrown;
        if (direction > 0 ? o == Order::Less : o == Order::Greater) return b;
        return a;
    }
    double x = *to_f64(a);
    double y = *to_f64(b);
    double r;
    if (x != x) r = x;
    else if (y != y) r = y;
    else if (x == y) {
        if (direction > 0) r = sign_bit(x) ? y : x;
        else r = sign_bit(x) ? x : y;
    } else {
        r = direction > 0 ? (x > y ? x : y) : (x < y ? x : y);
    }
    return Value::real(r);
}

// ---- division ----

namespace {

const char* div_subr(DivKind kind, DivPart part, bool exact_zero_both) {
    static const char* names[5][4] = {
        {"floor-quotient", "floor-remainder", "floor/", "floor-divide"},
        {"ceiling-quotient", "ceiling-remainder", "ceiling/", "ceiling-divide"},
        {"truncate-quotient", "truncate-remainder", "truncate/", "truncate-divide"},
        {"round-quotient", "round-remainder", "round/", "round-divide"},
        {"centered-quotient", "centered-remainder", "centered/", "centered-divide"},
    };
    int col = part == DivPart::Quotient ? 0 : part == DivPart::Remainder ? 1 : (exact_zero_both ? 3 : 2);
    return names[static_cast<int>(kind)][col];
}

__extension__ typedef __int128 i128;

std::int64_t floor_div64(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

double round_half_even(double t) {
    if (std::trunc(t) == t) return t;
    double s = t + 0.5;
    double f = std::floor(s);
    if (s != f) return f;
    double h = s * 0.5;
    return std::trunc(h) == h ? s : s - 1.0;
}

} // namespace

mpz_class round_ratio(const mpz_class& n, const mpz_class& d, DivKind kind) {
    mpz_class F;
    mpz_class R;
    mpz_fdiv_qr(F.get_mpz_t(), R.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    if (R == 0) return F;
    switch (kind) {
    case DivKind::Floor: return F;
    case DivKind::Ceiling: return F + 1;
    case DivKind::Truncate: return ((sgn(n) < 0) == (sgn(d) < 0)) ? F : F + 1;
    default: {
        mpz_class r2 = abs(R) * 2;
        int c = cmp(r2, abs(d));
        if (c < 0) return F;
        if (c > 0) return F + 1;
        return mpz_even_p(F.get_mpz_t()) ? F : F + 1;
    }
    }
}

std::pair<Value, Value> divide(DivKind kind, DivPart part, Value a, Value b) {
    const char* S = div_subr(kind, part, false);
    if (!is_real(a) || !is_real(b)) return {bad_args(S, a, b, is_real), kThrown};
    if (is_exact(a) && is_exact(b)) {
        if (is_exact_zero(b)) return {error::numerical_overflow(div_subr(kind, part, true)), kThrown};
        if (a.is_fixnum() && b.is_fixnum()) {
            std::int64_t A = a.fixnum_value();
            std::int64_t B = b.fixnum_value();
            std::int64_t F = floor_div64(A, B);
            std::int64_t q = F;
            if (F * B != A) {
                i128 D = static_cast<i128>(A) - static_cast<i128>(F) * B;
                switch (kind) {
                case DivKind::Floor: q = F; break;
                case DivKind::Ceiling: q = F + 1; break;
                case DivKind::Truncate: q = A / B; break;
                case DivKind::Round: {
                    i128 d2 = 2 * (D < 0 ? -D : D);
                    i128 bb = B < 0 ? -static_cast<i128>(B) : B;
                    q = d2 < bb ? F : (d2 > bb ? F + 1 : ((F % 2 == 0) ? F : F + 1));
                    break;
                }
                case DivKind::Centered: {
                    i128 num = B > 0 ? 2 * static_cast<i128>(A) + B : 2 * static_cast<i128>(A) - B;
                    i128 den = 2 * static_cast<i128>(B);
                    i128 fq = num / den;
                    i128 rr = num % den;
                    if (B > 0) {
                        if (rr != 0 && ((rr < 0) != (den < 0))) --fq;
                    } else {
                        if (rr != 0 && ((rr < 0) == (den < 0))) ++fq;
                    }
                    q = static_cast<std::int64_t>(fq);
                    break;
                }
                }
            }
            i128 r = static_cast<i128>(A) - static_cast<i128>(q) * B;
            return {Value::integer(q), Value::integer(static_cast<std::int64_t>(r))};
        }
        mpq_class x = to_mpq(a);
        mpq_class y = to_mpq(b);
        mpz_class N = x.get_num() * y.get_den();
        mpz_class D = y.get_num() * x.get_den();
        mpz_class q;
        if (kind == DivKind::Centered) {
            if (sgn(D) > 0) {
                mpz_class num = 2 * N + D;
                mpz_class den = 2 * D;
                mpz_fdiv_q(q.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
            } else {
                q = round_ratio(2 * N - D, 2 * D, DivKind::Ceiling);
            }
        } else {
            q = round_ratio(N, D, kind);
        }
        mpq_class r = x - mpq_class(q) * y;
        return {from_mpz(q), from_mpq(r)};
    }
    double x = *to_f64(a);
    double y = *to_f64(b);
    if (y == 0) return {error::numerical_overflow(S), kThrown};
    double t = x / y;
    double q = 0;
    switch (kind) {
    case DivKind::Floor: q = std::floor(t); break;
    case DivKind::Ceiling: q = std::ceil(t); break;
    case DivKind::Truncate: q = std::trunc(t); break;
    case DivKind::Round: q = round_half_even(t); break;
    case DivKind::Centered:
        if (y > 0) q = std::floor(t + 0.5);
        else if (y < 0) q = std::ceil(t - 0.5);
        else q = std::nan("");
        break;
    }
    double r = std::fma(-q, y, x);
    return {Value::real(q), Value::real(r)};
}

Value int_div(std::string_view subr, IntDivKind kind, Value a, Value b) {
    if (a.is_fixnum() && b.is_fixnum() && b.fixnum_value() != 0) {
        std::int64_t A = a.fixnum_value();
        std::int64_t B = b.fixnum_value();
        switch (kind) {
        case IntDivKind::Quotient: return Value::integer(A / B);
        case IntDivKind::Remainder: return Value::fixnum(A % B);
        case IntDivKind::Modulo: {
            std::int64_t r = A % B;
            if (r != 0 && ((r < 0) != (B < 0))) r += B;
            return Value::fixnum(r);
        }
        }
    }
    if (!is_integer(a)) return error::wrong_type(subr, 1, a);
    if (!is_integer(b)) return error::wrong_type(subr, 2, b);
    switch (kind) {
    case IntDivKind::Quotient: return divide(DivKind::Truncate, DivPart::Quotient, a, b).first;
    case IntDivKind::Remainder: {
        auto [q, r] = divide(DivKind::Truncate, DivPart::Remainder, a, b);
        return q.failed() ? q : r;
    }
    case IntDivKind::Modulo: {
        auto [q, r] = divide(DivKind::Floor, DivPart::Remainder, a, b);
        return q.failed() ? q : r;
    }
    }
    return kThrown;
}

std::pair<Value, Value> euclidean(DivPart part, Value a, Value b) {
    if (!is_real(b)) {
        Value r = bad_arg("negative?", b);
        return {r, r};
    }
    bool neg = false;
    if (is_flonum(b)) neg = real_of(b) < 0;
    else neg = *sign(b) < 0;
    return divide(neg ? DivKind::Ceiling : DivKind::Floor, part, a, b);
}

Value round(std::string_view subr, Value x, DivKind kind) {
    if (is_exact_integer(x)) return x;
    if (x.type_code() == RATIO) {
        return from_mpz(round_ratio(to_mpz(x.as<Ratio>()->num), to_mpz(x.as<Ratio>()->den), kind));
    }
    if (is_flonum(x)) {
        double d = real_of(x);
        switch (kind) {
        case DivKind::Floor: return Value::real(std::floor(d));
        case DivKind::Ceiling: return Value::real(std::ceil(d));
        case DivKind::Truncate: return Value::real(std::trunc(d));
        default: return Value::real(round_half_even(d));
        }
    }
    return bad_arg(subr, x);
}

mpz_class big_gcd(const mpz_class& a, const mpz_class& b) {
    mpz_class r;
    mpz_gcd(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return r;
}

mpz_class big_lcm(const mpz_class& a, const mpz_class& b) {
    mpz_class r;
    mpz_lcm(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    return r;
}

Value gcd(Value a, Value b) {
    if (a.is_fixnum() && b.is_fixnum()) {
        std::uint64_t x = static_cast<std::uint64_t>(a.fixnum_value() < 0 ? -a.fixnum_value() : a.fixnum_value());
        std::uint64_t y = static_cast<std::uint64_t>(b.fixnum_value() < 0 ? -b.fixnum_value() : b.fixnum_value());
        if (x == 0 || y == 0) {
            std::uint64_t r = x | y;
            return from_mpz(mpz_class(static_cast<unsigned long>(r)));
        }
        int shift = std::countr_zero(x | y);
        x >>= std::countr_zero(x);
        while (y != 0) {
            y >>= std::countr_zero(y);
            if (x > y) std::swap(x, y);
            y -= x;
        }
        return from_mpz(mpz_class(static_cast<unsigned long>(x << shift)));
    }
    return integer_op("gcd", a, b, big_gcd);
}

Value integer_op(std::string_view subr, Value a, Value b, mpz_class (*op)(const mpz_class&, const mpz_class&)) {
    if (!is_integer(a) || !is_integer(b)) return bad_args(subr, a, b, is_integer);
    bool inexact = is_flonum(a) || is_flonum(b);
    mpz_class x = to_mpz(inexact_to_exact(a));
    mpz_class y = to_mpz(inexact_to_exact(b));
    mpz_class r = op(x, y);
    if (inexact) return Value::real(mpz_to_f64(r));
    return from_mpz(r);
}

// ---- rationals and exactness ----

Value numerator(Value x) {
    if (is_exact_integer(x)) return x;
    if (x.type_code() == RATIO) return x.as<Ratio>()->num;
    if (is_flonum(x)) {
        if (integral(real_of(x))) return x;
        Value e = inexact_to_exact(x);
        if (e.failed()) return e;
        return Value::real(*to_f64(numerator(e)));
    }
    return bad_arg("numerator", x);
}

Value denominator(Value x) {
    if (is_exact_integer(x)) return Value::fixnum(1);
    if (x.type_code() == RATIO) return x.as<Ratio>()->den;
    if (is_flonum(x)) {
        if (integral(real_of(x))) return Value::real(1.0);
        Value e = inexact_to_exact(x);
        if (e.failed()) return e;
        return Value::real(*to_f64(denominator(e)));
    }
    return bad_arg("denominator", x);
}

mpq_class simplest_between(const mpq_class& lo, const mpq_class& hi) {
    mpz_class f;
    mpz_fdiv_q(f.get_mpz_t(), lo.get_num_mpz_t(), lo.get_den_mpz_t());
    if (mpq_class(f) == lo) return mpq_class(f);
    mpz_class fh;
    mpz_fdiv_q(fh.get_mpz_t(), hi.get_num_mpz_t(), hi.get_den_mpz_t());
    if (f < fh) return mpq_class(f + 1);
    mpq_class s = simplest_between(1 / (hi - f), 1 / (lo - f));
    mpq_class r = mpq_class(f) + 1 / s;
    r.canonicalize();
    return r;
}

namespace {

mpq_class rationalize_exact(const mpq_class& x, const mpq_class& y) {
    mpq_class e = abs(y);
    mpq_class lo = x - e;
    mpq_class hi = x + e;
    if (sgn(lo) > 0) return simplest_between(lo, hi);
    if (sgn(hi) < 0) return -simplest_between(-hi, -lo);
    return mpq_class(0);
}

} // namespace

Value rationalize(Value x, Value y) {
    if (!is_real(x)) return error::wrong_type_expecting("rationalize", 1, "real", x);
    if (!is_real(y)) return error::wrong_type_expecting("rationalize", 2, "real", y);
    if (is_exact(x) && is_exact(y)) return from_mpq(rationalize_exact(to_mpq(x), to_mpq(y)));
    if (is_flonum(y)) {
        double d = real_of(y);
        if (d != d) return Value::real(std::nan(""));
        if (std::isinf(d)) {
            if (is_exact(x) || finite(real_of(x))) return Value::real(0.0);
            return Value::real(std::nan(""));
        }
    }
    if (is_flonum(x) && !finite(real_of(x))) return x;
    mpq_class qx = is_exact(x) ? to_mpq(x) : *float_to_exact(real_of(x));
    mpq_class qy = is_exact(y) ? to_mpq(y) : *float_to_exact(real_of(y));
    return Value::real(mpq_to_f64(rationalize_exact(qx, qy)));
}

Value exact_to_inexact(Value x) {
    if (is_flonum(x) || x.type_code() == COMPLEX) return x;
    if (is_number(x)) return Value::real(*to_f64(x));
    return error::wrong_type("exact->inexact", 1, x);
}

namespace {

Value double_to_exact(Value orig, double d) {
    if (!finite(d)) return error::out_of_range("inexact->exact", 1, orig);
    if (integral(d) && std::fabs(d) < 4e18) return Value::integer(static_cast<std::int64_t>(d));
    return from_mpq(*float_to_exact(d));
}

} // namespace

Value inexact_to_exact(Value x) {
    if (is_exact(x)) return x;
    if (is_flonum(x)) return double_to_exact(x, real_of(x));
    if (x.type_code() == COMPLEX && x.as<Complex>()->im == 0) return double_to_exact(x, x.as<Complex>()->re);
    return error::wrong_type("inexact->exact", 1, x);
}

// ---- bitwise ----

namespace {

mpz_class big_op(LogOp op, const mpz_class& a, const mpz_class& b) {
    switch (op) {
    case LogOp::And: return a & b;
    case LogOp::Or: return a | b;
    case LogOp::Xor: return a ^ b;
    }
    return a;
}

long bit_length(const mpz_class& m) { return sgn(m) == 0 ? 0 : static_cast<long>(mpz_sizeinbase(m.get_mpz_t(), 2)); }

// Shifts beyond this many bits would need more memory than a run may take.
constexpr std::uint64_t SHIFT_LIMIT = std::uint64_t{1} << 32;

mpz_class shl(const mpz_class& n, std::uint64_t s) {
    mpz_class r;
    mpz_mul_2exp(r.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(s));
    return r;
}

mpz_class shr_floor(const mpz_class& n, std::uint64_t s) {
    mpz_class r;
    mpz_fdiv_q_2exp(r.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(s));
    return r;
}

} // namespace

Value logop(std::string_view subr, Value a, Value b, LogOp op) {
    if (a.is_fixnum() && b.is_fixnum()) {
        std::int64_t x = a.fixnum_value();
        std::int64_t y = b.fixnum_value();
        switch (op) {
        case LogOp::And: return Value::fixnum(x & y);
        case LogOp::Or: return Value::fixnum(x | y);
        case LogOp::Xor: return Value::fixnum(x ^ y);
        }
    }
    auto x = as_big(a);
    auto y = as_big(b);
    if (!x || !y) return bad_args(subr, a, b, is_exact_integer);
    return from_mpz(big_op(op, *x, *y));
}

Value lognot(Value n) {
    if (n.is_fixnum()) return Value::fixnum(-n.fixnum_value() - 1);
    return logop("logxor", n, Value::fixnum(-1), LogOp::Xor);
}

int logtest(Value a, Value b) {
    if (a.is_fixnum() && b.is_fixnum()) return (a.fixnum_value() & b.fixnum_value()) != 0 ? 1 : 0;
    auto x = as_big(a);
    auto y = as_big(b);
    if (!x || !y) {
        Value r = bad_args("logtest", a, b, is_exact_integer);
        if (r.failed()) return -1;
        return r.truthy() ? 1 : 0;
    }
    mpz_class r = *x & *y;
    return sgn(r) != 0 ? 1 : 0;
}

int logbit(Value index, Value n) {
    auto i = as_u64(index);
    if (!i) return -1;
    auto z = as_big(n);
    if (!z) {
        error::wrong_type("logbit?", 2, n);
        return -1;
    }
    mpz_class m = abs(*z);
    if (*i > static_cast<std::uint64_t>(bit_length(m))) return sgn(*z) < 0 ? 1 : 0;
    return mpz_tstbit(z->get_mpz_t(), static_cast<mp_bitcnt_t>(*i));
}

Value logcount(Value n) {
    auto z = as_big(n);
    if (!z) return error::wrong_type("logcount", 1, n);
    mpz_class m = sgn(*z) >= 0 ? *z : mpz_class(abs(*z) - 1);
    return Value::fixnum(static_cast<std::int64_t>(mpz_popcount(m.get_mpz_t())));
}

Value integer_length(Value n) {
    auto z = as_big(n);
    if (!z) return error::wrong_type("integer-length", 1, n);
    mpz_class m = sgn(*z) >= 0 ? *z : mpz_class(abs(*z) - 1);
    return Value::fixnum(bit_length(m));
}

Value ash(Value n, Value count) {
    bool negative;
    if (count.is_fixnum()) {
        negative = count.fixnum_value() < 0;
    } else if (is_real(count)) {
        Order o = compare("<", count, Value::fixnum(0));
        if (o == Order::Failed) return kThrown;
        negative = o == Order::Less;
    } else {
        Value r = bad_args("<", count, Value::fixnum(0), is_real);
        if (r.failed()) return r;
        negative = r.truthy();
    }
    if (!negative) {
        auto s = as_u64(count);
        if (!s) return kThrown;
        auto z = as_big(n);
        if (!z) return error::wrong_type("ash", 1, n);
        if (*s == 0 || sgn(*z) == 0) return n;
        if (*s >= SHIFT_LIMIT) return error::numerical_overflow("ash");
        return from_mpz(shl(*z, *s));
    }
    Value neg = negate(count);
    if (neg.failed()) return neg;
    auto s = as_u64(neg);
    if (!s) return kThrown;
    auto z = as_big(n);
    if (!z) return error::wrong_type("ash", 1, n);
    if (*s > static_cast<std::uint64_t>(bit_length(abs(*z)))) return Value::fixnum(sgn(*z) < 0 ? -1 : 0);
    return from_mpz(shr_floor(*z, *s));
}

Value round_ash(Value n, Value count) {
    auto z = as_big(n);
    if (!z) return error::wrong_type("round-ash", 1, n);
    auto c = as_big(count);
    if (!c) return error::wrong_type("round-ash", 2, count);
    if (sgn(*c) == 0) return n;
    if (sgn(*c) > 0) {
        if (sgn(*z) == 0) return n;
        if (bit_length(*c) > 32) return error::numerical_overflow("round-ash");
        return from_mpz(shl(*z, mpz_get_ui(c->get_mpz_t())));
    }
    mpz_class s = abs(*c);
    if (bit_length(s) > 64) return Value::fixnum(0);
    std::uint64_t sh = mpz_get_ui(s.get_mpz_t());
    if (sh > static_cast<std::uint64_t>(bit_length(abs(*z))) + 1) return Value::fixnum(0);
    mpz_class q = shr_floor(*z, sh);
    mpz_class r = *z - shl(q, sh);
    mpz_class half = shl(mpz_class(1), sh - 1);
    int cr = cmp(r, half);
    if (cr > 0 || (cr == 0 && mpz_odd_p(q.get_mpz_t()))) q += 1;
    return from_mpz(q);
}

Value bit_extract(Value n, Value start, Value end) {
    auto z = as_big(n);
    if (!z) return error::wrong_type("bit-extract", 1, n);
    auto s = as_u64(start);
    if (!s) return kThrown;
    auto e = as_u64(end);
    if (!e) return kThrown;
    if (*e < *s) return error::out_of_range("bit-extract", 3, end);
    std::uint64_t width = *e - *s;
    if (width == 0) return Value::fixnum(0);
    mpz_class shifted = shr_floor(*z, *s);
    if (sgn(shifted) >= 0 && static_cast<std::uint64_t>(bit_length(shifted)) <= width) return from_mpz(shifted);
    // Only a negative number reaches a wide mask: its sign extension fills it.
    if (width >= SHIFT_LIMIT) return error::numerical_overflow("bit-extract");
    mpz_class r;
    mpz_fdiv_r_2exp(r.get_mpz_t(), shifted.get_mpz_t(), static_cast<mp_bitcnt_t>(width));
    return from_mpz(r);
}

Value modulo_expt(Value n, Value k, Value m) {
    auto zn = as_big(n);
    if (!zn) return error::wrong_type("modulo-expt", 1, n);
    auto zk = as_big(k);
    if (!zk) return error::wrong_type("modulo-expt", 2, k);
    auto zm = as_big(m);
    if (!zm) return error::wrong_type("modulo-expt", 3, m);
    if (sgn(*zm) == 0) return error::numerical_overflow("modulo-expt");
    mpz_class M = abs(*zm);
    mpz_class base = *zn;
    mpz_class ex = *zk;
    if (sgn(ex) < 0) {
        if (M == 1) {
            base = 0;
        } else if (mpz_invert(base.get_mpz_t(), zn->get_mpz_t(), M.get_mpz_t()) == 0) {
            return error::numerical_overflow("modulo-expt");
        }
        ex = -ex;
    }
    mpz_class r;
    mpz_powm(r.get_mpz_t(), base.get_mpz_t(), ex.get_mpz_t(), M.get_mpz_t());
    if (sgn(*zm) < 0 && sgn(r) != 0) r += *zm;
    return from_mpz(r);
}

// ---- complex numbers and roots ----

Value make_polar(Value r, Value theta) {
    if (is_exact_zero(r)) return r;
    if (is_exact_zero(theta)) return r;
    double m = *to_f64(r);
    double t = *to_f64(theta);
    double s = std::sin(t);
    double c = std::cos(t);
    if (m == 0 && std::isnan(s) && std::isnan(c)) return make_complex(0.0, 0.0);
    return make_complex(m * c, m * s);
}

Value angle(Value z) {
    constexpr double PI = 3.141592653589793;
    if (z.type_code() == COMPLEX) return Value::real(std::atan2(z.as<Complex>()->im, z.as<Complex>()->re));
    if (is_flonum(z)) return Value::real(sign_bit(real_of(z)) ? PI : 0.0);
    if (is_exact(z)) return Value::real(*sign(z) < 0 ? PI : 0.0);
    return bad_arg("angle", z);
}

Value exact_integer_sqrt(Value n) {
    auto z = as_big(n);
    if (!z || sgn(*z) < 0) {
        return error::wrong_type_expecting("exact-integer-sqrt", 1, "exact non-negative integer", n);
    }
    mpz_class s;
    mpz_class r;
    mpz_sqrtrem(s.get_mpz_t(), r.get_mpz_t(), z->get_mpz_t());
    Value vals[2] = {from_mpz(s), from_mpz(r)};
    return make_values(vals, 2);
}

std::pair<std::int64_t, double> big_frexp(const mpz_class& n) {
    mpz_class m = abs(n);
    long bl = bit_length(m);
    std::int64_t shift = 0;
    if (bl > 53) {
        shift = bl - 53;
        mpz_class q = shr_floor(m, static_cast<std::uint64_t>(shift));
        mpz_class r = m - shl(q, static_cast<std::uint64_t>(shift));
        mpz_class half = shl(mpz_class(1), static_cast<std::uint64_t>(shift - 1));
        int c = cmp(r, half);
        if (c > 0 || (c == 0 && mpz_odd_p(q.get_mpz_t()))) q += 1;
        m = q;
    }
    double d = static_cast<double>(mpz_get_ui(m.get_mpz_t()));
    int e = 0;
    double f = std::frexp(d, &e);
    if (sgn(n) < 0) f = -f;
    return {shift + e, f};
}

} // namespace kestrun_scheme::number

#include "engraver/duration.hpp"

#include <bit>

#include "engraver/boxed.hpp"
#include "engraver/moment.hpp"
#include "engraver/scm.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun::duration {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace num = kestrun_scheme::number;

namespace {

__extension__ typedef unsigned __int128 DurationWide;

// 2^-log whole notes; undefined when 2^|log| does not fit in 64 bits.
Rational base_length(std::int32_t log) {
    std::int64_t l = log;
    if (l >= 64 || l <= -64) return Rational::undefined();
    if (l > 0) return Rational::raw(1, std::uint64_t{1} << l, 1);
    return Rational::raw(std::uint64_t{1} << -l, 1, 1);
}

// The position of the highest set bit; 0 below 2.
int duration_ilog2(std::uint64_t x) { return x < 2 ? 0 : 63 - std::countl_zero(x); }

// More dots than this cannot leave a length that fits in 64 bits.
constexpr std::int32_t DOTS_WRITTEN_OUT = 64;

} // namespace

Rational Duration::length() const {
    Rational addend = base_length(log);
    Rational sum = addend;
    // Each dot adds half of the previous addend; once a part no longer fits
    // the length stays undefined, so the walk can stop there.
    for (std::int32_t i = 0; i < dots && !sum.is_undefined(); ++i) {
        addend *= Rational(1, 2);
        sum += addend;
    }
    return sum * factor;
}

Duration Duration::compressed(const Rational& r) const { return Duration(log, dots, factor * r); }

Duration Duration::from_rational(const Rational& r, bool scale) {
    if (r.sign == 0 || r.is_infinite() || r.is_undefined()) return Duration(0, 0, r);
    const std::uint64_t p = r.num;
    const std::uint64_t q = r.den;
    int k = duration_ilog2(q) - duration_ilog2(p);
    DurationWide shifted = k >= 0 ? static_cast<DurationWide>(p) << k : static_cast<DurationWide>(p >> -k);
    if (shifted < q) ++k;
    // P/Q = 2^k p/q lies in [1, 2); the dots are the run of 1 bits after
    // its leading bit.
    DurationWide big_p = static_cast<DurationWide>(p) << (k > 0 ? k : 0);
    DurationWide big_q = static_cast<DurationWide>(q) << (k < 0 ? -k : 0);
    std::int32_t dots = 0;
    big_p = 2 * (big_p - big_q);
    while (big_p >= big_q) {
        big_p = 2 * (big_p - big_q);
        ++dots;
    }
    if (k > 6) return Duration(6, 0, r * Rational(64));
    if (scale) return Duration(k, dots, r / Duration(k, dots).length());
    return Duration(k, dots, Rational(r.sign > 0 ? 1 : -1));
}

std::string Duration::to_string() const {
    std::string out;
    if (log >= 0 && log < 64) out = std::to_string(std::uint64_t{1} << log);
    else out = "log = " + std::to_string(log);
    if (dots > DOTS_WRITTEN_OUT) out += ".{" + std::to_string(dots) + "}";
    else if (dots > 0) out.append(static_cast<std::size_t>(dots), '.');
    if (!(factor.sign == 1 && factor.num == factor.den)) {
        out += '*';
        out += factor.to_string();
    }
    return out;
}

void Duration::print(std::string& out) const {
    out += "#<Duration ";
    out += to_string();
    out += " >";
}

Value Duration::to_value(const Duration& d) { return boxed::box(d); }

Duration* as_duration(Value v) { return boxed::unbox<Duration>(v); }

// ---- Scheme primitives ----

namespace {

Duration* duration_arg(std::string_view identifier, std::int64_t pos, Value v) {
    Duration* d = as_duration(v);
    scm::assert_type(d != nullptr, identifier, pos, v, "Duration");
    return d;
}

#define KESTRUN_DURATION_ARG(var, identifier, pos)                                                 \
    Duration* var = duration_arg(identifier, pos, a[(pos) - 1]);                                   \
    if (var == nullptr) return err::Thrown {}

Value d_durationp(const Value* a, std::size_t) { return Value::boolean(as_duration(a[0]) != nullptr); }

Value duration_lessp(std::string_view identifier, const Value* a) {
    KESTRUN_DURATION_ARG(x, identifier, 1);
    KESTRUN_DURATION_ARG(y, identifier, 2);
    return Value::boolean(x->length() < y->length());
}

Value d_duration_less(const Value* a, std::size_t) { return duration_lessp("vd:duration::less?", a); }
Value d_duration_lessp(const Value* a, std::size_t) { return duration_lessp("vd_duration_less_p", a); }

Value d_make_duration(const Value* a, std::size_t n) {
    constexpr std::string_view id = "vd_make_duration";
    if (!scm::assert_type(num::is_integer(a[0]), id, 1, a[0], "integer")) return err::Thrown{};
    std::int32_t log = scm::low32(scm::to_i64_or_zero(a[0]));
    std::int32_t dots = 0;
    if (scm::is_given(a, n, 1)) {
        if (!scm::assert_type(num::is_integer(a[1]), id, 2, a[1], "integer")) return err::Thrown{};
        dots = scm::low32(scm::to_i64_or_zero(a[1]));
    }
    Value numerator = Value::fixnum(1);
    Value denominator = Value::fixnum(1);
    if (scm::is_given(a, n, 2)) {
        if (!scm::assert_type(scm::is_rational(a[2]), id, 3, a[2], "rational")) return err::Thrown{};
        numerator = a[2];
    }
    if (scm::is_given(a, n, 3)) {
        if (!scm::assert_type(num::is_integer(a[3]), id, 4, a[3], "integer")) return err::Thrown{};
        denominator = a[3];
    }
    Rational factor(1);
    if (scm::is_given(a, n, 2) || scm::is_given(a, n, 3)) {
        Value q = num::div(numerator, denominator);
        if (q.failed()) return q;
        factor = scm::to_rational(q);
    }
    return Duration::to_value(Duration(log, dots, factor));
}

Value d_number_2_duration(const Value* a, std::size_t) {
    if (!scm::assert_type(scm::is_rational(a[0]), "vd_number_2_duration", 1, a[0], "rational")) return err::Thrown{};
    return Duration::to_value(Duration::from_rational(scm::to_rational(a[0]), true));
}

Value d_duration_log(const Value* a, std::size_t) {
    KESTRUN_DURATION_ARG(d, "vd_duration_log", 1);
    return Value::integer(d->log);
}

Value d_duration_dot_count(const Value* a, std::size_t) {
    KESTRUN_DURATION_ARG(d, "vd_duration_dot_count", 1);
    return Value::integer(d->dots);
}

Value d_intlog2(const Value* a, std::size_t) {
    if (!scm::assert_type(num::is_number(a[0]), "vd_intlog2", 1, a[0], "number")) return err::Thrown{};
    std::int64_t v = scm::to_i64_or_zero(a[0]);
    if (v <= 0) return err::misc("vd:intlog2", "intlog2 with negative argument: " + std::to_string(v), {});
    return Value::fixnum(63 - std::countl_zero(static_cast<std::uint64_t>(v)));
}

Value d_duration_2_moment(const Value* a, std::size_t) {
    KESTRUN_DURATION_ARG(d, "vd_duration_2_moment", 1);
    return moment::Moment::to_value(moment::Moment(d->length()));
}

Value d_duration_2_number(const Value* a, std::size_t) {
    KESTRUN_DURATION_ARG(d, "vd_duration_2_number", 1);
    return scm::from_rational(d->length());
}

Value d_duration_2_string(const Value* a, std::size_t) {
    KESTRUN_DURATION_ARG(d, "vd_duration_2_string", 1);
    return Value::string(d->to_string());
}

Value d_duration_factor(const Value* a, std::size_t) {
    KESTRUN_DURATION_ARG(d, "vd_duration_factor", 1);
    return val::cons(scm::numerator_value(d->factor), scm::denominator_value(d->factor));
}

Value d_duration_scale(const Value* a, std::size_t) {
    KESTRUN_DURATION_ARG(d, "vd_duration_scale", 1);
    return scm::from_rational(d->factor);
}

Value d_duration_compress(const Value* a, std::size_t) {
    KESTRUN_DURATION_ARG(d, "vd_duration_compress", 1);
    if (!scm::assert_type(scm::is_rational(a[1]), "vd_duration_compress", 2, a[1], "rational")) return err::Thrown{};
    return Duration::to_value(d->compressed(scm::to_rational(a[1])));
}

#undef KESTRUN_DURATION_ARG

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:duration?", 1, 0, false, d_durationp);
    defprim("vd:duration::less?", 2, 0, false, d_duration_less);
    defprim("vd:duration<?", 2, 0, false, d_duration_lessp);
    defprim("vd:make-duration", 1, 3, false, d_make_duration);
    defprim("vd:number->duration", 1, 0, false, d_number_2_duration);
    defprim("vd:duration-log", 1, 0, false, d_duration_log);
    defprim("vd:duration-dot-count", 1, 0, false, d_duration_dot_count);
    defprim("vd:intlog2", 1, 0, false, d_intlog2);
    defprim("vd:duration->moment", 1, 0, false, d_duration_2_moment);
    defprim("vd:duration->number", 1, 0, false, d_duration_2_number);
    defprim("vd:duration->string", 1, 0, false, d_duration_2_string);
    defprim("vd:duration-factor", 1, 0, false, d_duration_factor);
    defprim("vd:duration-scale", 1, 0, false, d_duration_scale);
    defprim("vd:duration-compress", 2, 0, false, d_duration_compress);
}

} // namespace kestrun::duration

#include "engraver/moment.hpp"

#include "engraver/boxed.hpp"
#include "engraver/scm.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun::moment {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace num = kestrun_scheme::number;

int Moment::compare(const Moment& a, const Moment& b) {
    int c = a.main.compare(b.main);
    return c != 0 ? c : a.grace.compare(b.grace);
}

Moment& Moment::operator+=(const Moment& b) {
    main += b.main;
    grace += b.grace;
    return *this;
}

Moment& Moment::operator-=(const Moment& b) {
    main -= b.main;
    grace -= b.grace;
    return *this;
}

std::string Moment::to_string() const {
    std::string out = main.to_string();
    if (grace.sign != 0) {
        out += 'G';
        out += grace.to_string();
    }
    return out;
}

void Moment::print(std::string& out) const {
    out += "#<Mom ";
    out += to_string();
    out += '>';
}

Value Moment::to_value(const Moment& m) { return boxed::box(m); }

Moment* as_moment(Value v) { return boxed::unbox<Moment>(v); }

// ---- Scheme primitives ----

namespace {

// The moment of argument pos, or none with the type error pending.
Moment* moment_arg(std::string_view identifier, std::int64_t pos, Value v) {
    Moment* m = as_moment(v);
    scm::assert_type(m != nullptr, identifier, pos, v, "Moment");
    return m;
}

#define KESTRUN_MOMENT_ARG(var, identifier, pos)                                                   \
    Moment* var = moment_arg(identifier, pos, a[(pos) - 1]);                                       \
    if (var == nullptr) return err::Thrown {}

Value m_momentp(const Value* a, std::size_t) { return Value::boolean(as_moment(a[0]) != nullptr); }

Value m_make_moment(const Value* a, std::size_t n) {
    constexpr std::string_view id = "vd_make_moment";
    if (!scm::assert_type(scm::is_rational(a[0]), id, 1, a[0], "rational")) return err::Thrown{};
    if (!scm::is_given(a, n, 1)) return Moment::to_value(Moment(scm::to_rational(a[0])));
    if (scm::is_given(a, n, 2)) {
        // Main numerator and denominator, grace numerator and denominator.
        for (std::size_t i = 0; i < 3; ++i)
            if (!scm::assert_type(num::is_integer(a[i]), id, static_cast<std::int64_t>(i) + 1, a[i], "integer"))
                return err::Thrown{};
        std::int64_t gd = 1;
        if (scm::is_given(a, n, 3)) {
            if (!scm::assert_type(num::is_integer(a[3]), id, 4, a[3], "integer")) return err::Thrown{};
            gd = scm::to_i64_or_zero(a[3]);
        }
        return Moment::to_value(Moment(Rational(scm::to_i64_or_zero(a[0]), scm::to_i64_or_zero(a[1])),
                                       Rational(scm::to_i64_or_zero(a[2]), gd)));
    }
    if (!scm::assert_type(scm::is_rational(a[1]), id, 2, a[1], "rational")) return err::Thrown{};
    // A positive second number is a denominator; any other is a grace part.
    // The denominator is checked before the numerator: (vd:make-moment 1/4
    // 1/8) names position 2.
    if (num::sign(a[1]).value_or(0) == 1) {
        if (!scm::assert_type(num::is_integer(a[1]), id, 2, a[1], "integer")) return err::Thrown{};
        if (!scm::assert_type(num::is_integer(a[0]), id, 1, a[0], "integer")) return err::Thrown{};
        return Moment::to_value(Moment(Rational(scm::to_i64_or_zero(a[0]), scm::to_i64_or_zero(a[1]))));
    }
    return Moment::to_value(Moment(scm::to_rational(a[0]), scm::to_rational(a[1])));
}

Value m_moment_add(const Value* a, std::size_t) {
    KESTRUN_MOMENT_ARG(x, "vd_moment_add", 1);
    KESTRUN_MOMENT_ARG(y, "vd_moment_add", 2);
    return Moment::to_value(*x + *y);
}

Value m_moment_sub(const Value* a, std::size_t) {
    KESTRUN_MOMENT_ARG(x, "vd_moment_sub", 1);
    KESTRUN_MOMENT_ARG(y, "vd_moment_sub", 2);
    return Moment::to_value(*x - *y);
}

// The factor of multiplication and division: a moment's main part, or a
// rational number.
std::optional<Rational> moment_factor(std::string_view identifier, Value v) {
    if (const Moment* m = as_moment(v)) return m->main;
    if (!scm::assert_type(scm::is_rational(v), identifier, 2, v, "rational")) return std::nullopt;
    return scm::to_rational(v);
}

Value m_moment_mul(const Value* a, std::size_t) {
    KESTRUN_MOMENT_ARG(x, "vd_moment_mul", 1);
    std::optional<Rational> f = moment_factor("vd_moment_mul", a[1]);
    if (!f) return err::Thrown{};
    return Moment::to_value(Moment(x->main * *f, x->grace * *f));
}

Value m_moment_div(const Value* a, std::size_t) {
    KESTRUN_MOMENT_ARG(x, "vd_moment_div", 1);
    std::optional<Rational> f = moment_factor("vd_moment_div", a[1]);
    if (!f) return err::Thrown{};
    return Moment::to_value(Moment(x->main / *f, x->grace / *f));
}

Value m_moment_mod(const Value* a, std::size_t) {
    KESTRUN_MOMENT_ARG(x, "vd_moment_mod", 1);
    KESTRUN_MOMENT_ARG(y, "vd_moment_mod", 2);
    return Moment::to_value(Moment(x->main.mod_rat(y->main), x->grace.mod_rat(y->main)));
}

// One part of a moment read out: as a number, or its numerator or denominator.
Value read_part(const Value* a, std::string_view identifier, Rational Moment::*part, Value (*read)(const Rational&)) {
    KESTRUN_MOMENT_ARG(x, identifier, 1);
    return read(x->*part);
}

Value m_moment_grace(const Value* a, std::size_t) {
    return read_part(a, "vd_moment_grace", &Moment::grace, scm::from_rational);
}
Value m_moment_grace_numerator(const Value* a, std::size_t) {
    return read_part(a, "vd_moment_grace_numerator", &Moment::grace, scm::numerator_value);
}
Value m_moment_grace_denominator(const Value* a, std::size_t) {
    return read_part(a, "vd_moment_grace_denominator", &Moment::grace, scm::denominator_value);
}
Value m_moment_main(const Value* a, std::size_t) {
    return read_part(a, "vd_moment_main", &Moment::main, scm::from_rational);
}
Value m_moment_main_numerator(const Value* a, std::size_t) {
    return read_part(a, "vd_moment_main_numerator", &Moment::main, scm::numerator_value);
}
Value m_moment_main_denominator(const Value* a, std::size_t) {
    return read_part(a, "vd_moment_main_denominator", &Moment::main, scm::denominator_value);
}

Value m_moment_lessp(const Value* a, std::size_t) {
    KESTRUN_MOMENT_ARG(x, "vd_moment_less_p", 1);
    KESTRUN_MOMENT_ARG(y, "vd_moment_less_p", 2);
    return Value::boolean(Moment::compare(*x, *y) < 0);
}

#undef KESTRUN_MOMENT_ARG

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:moment?", 1, 0, false, m_momentp);
    defprim("vd:make-moment", 1, 3, false, m_make_moment);
    defprim("vd:moment-add", 2, 0, false, m_moment_add);
    defprim("vd:moment-sub", 2, 0, false, m_moment_sub);
    defprim("vd:moment-mul", 2, 0, false, m_moment_mul);
    defprim("vd:moment-div", 2, 0, false, m_moment_div);
    defprim("vd:moment-mod", 2, 0, false, m_moment_mod);
    defprim("vd:moment-grace", 1, 0, false, m_moment_grace);
    defprim("vd:moment-grace-numerator", 1, 0, false, m_moment_grace_numerator);
    defprim("vd:moment-grace-denominator", 1, 0, false, m_moment_grace_denominator);
    defprim("vd:moment-main", 1, 0, false, m_moment_main);
    defprim("vd:moment-main-numerator", 1, 0, false, m_moment_main_numerator);
    defprim("vd:moment-main-denominator", 1, 0, false, m_moment_main_denominator);
    defprim("vd:moment<?", 2, 0, false, m_moment_lessp);
}

} // namespace kestrun::moment

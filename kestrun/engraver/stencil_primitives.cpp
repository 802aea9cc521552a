// The stencil primitives of the Scheme layer. Each checks its arguments in
// order, works on copies and returns a new stencil object; stencils passed
// in are never changed.

#include <cmath>
#include <limits>
#include <vector>

#include "engraver/stencil.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun::stencil {

namespace val = kestrun_scheme::value;
namespace num = kestrun_scheme::number;
namespace err = kestrun_scheme::error;

namespace {

using PrimArgs = const Value*;

// A stencil argument, its number, axis and direction; each check raises
// wrong-type-arg for the primitive and answers none.
struct StencilArgs {
    const char* subr;
    PrimArgs a;
    std::size_t n;

    bool given(std::size_t i) const { return i < n && a[i] != val::kUndefined; }

    void fail(std::size_t i, std::string_view expected) const {
        err::wrong_type_expecting(subr, static_cast<std::int64_t>(i + 1), expected, a[i]);
    }

    std::optional<Stencil> stencil(std::size_t i) const {
        auto s = Stencil::from_value(a[i]);
        if (!s) fail(i, "Stencil");
        return s;
    }
    // Absent stencils (#f or ()) are given as the empty optional inside.
    std::optional<std::optional<Stencil>> maybe_stencil(std::size_t i) const {
        if (a[i] == val::kFalse || a[i] == val::kNil) return std::optional<Stencil>{};
        auto s = Stencil::from_value(a[i]);
        if (!s) {
            fail(i, "Stencil, #f or ()");
            return std::nullopt;
        }
        return s;
    }
    std::optional<double> number(std::size_t i) const {
        if (!num::is_number(a[i])) {
            fail(i, "number");
            return std::nullopt;
        }
        return num::to_f64(a[i]).value_or(0.0);
    }
    std::optional<Offset> number_pair(std::size_t i) const {
        if (!geometry::is_number_pair(a[i])) {
            fail(i, "number pair");
            return std::nullopt;
        }
        return Offset{num::to_f64(val::car(a[i])).value_or(0.0), num::to_f64(val::cdr(a[i])).value_or(0.0)};
    }
    std::optional<int> axis(std::size_t i) const {
        if (a[i] == Value::fixnum(0) || a[i] == Value::fixnum(1)) return static_cast<int>(a[i].fixnum_value());
        fail(i, "axis");
        return std::nullopt;
    }
    std::optional<int> direction(std::size_t i) const {
        if (a[i] == Value::fixnum(-1) || a[i] == Value::fixnum(0) || a[i] == Value::fixnum(1))
            return static_cast<int>(a[i].fixnum_value());
        fail(i, "direction");
        return std::nullopt;
    }
    // (x, y) from two numbers, or from one pair of numbers.
    std::optional<Offset> offset() const {
        if (!given(1)) return number_pair(0);
        auto x = number(0);
        if (!x) return std::nullopt;
        auto y = number(1);
        if (!y) return std::nullopt;
        return Offset{*x, *y};
    }
};

#define STENCIL_ARG(var, expr)                                                                     \
    auto var = (expr);                                                                             \
    if (!var) return err::Thrown {}

Value p_stencilp(PrimArgs a, std::size_t) { return Value::boolean(Stencil::from_value(a[0]).has_value()); }

Value p_angle(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:angle", a, n};
    STENCIL_ARG(o, args.offset());
    return Value::real(Offset::angle_degrees(*o));
}

Value p_length(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:length", a, n};
    STENCIL_ARG(o, args.offset());
    return Value::real(std::hypot(o->x, o->y));
}

// A vector (a number pair) or an angle (a number); "number pair" for a
// malformed pair, "number" for anything else.
std::optional<Offset> directed_operand(const StencilArgs& args, std::size_t i, bool angle) {
    if (args.a[i].is_pair()) return args.number_pair(i);
    auto x = args.number(i);
    if (!x) return std::nullopt;
    if (!angle) return Offset{*x, *x};
    geometry::CosSin cs = geometry::degrees_cos_sin(*x);
    return Offset{cs.cos, cs.sin};
}

Value p_directed(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:directed", a, n};
    STENCIL_ARG(d, directed_operand(args, 0, true));
    Offset v = a[0].is_pair() ? Offset::direction(*d) : *d;
    if (args.given(1)) {
        STENCIL_ARG(m, directed_operand(args, 1, false));
        v = {v.x * m->x, v.y * m->y};
    }
    return Offset::to_value(v);
}

Value p_stencil_translate_axis(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:stencil-translate-axis", a, n};
    STENCIL_ARG(s, args.stencil(0));
    STENCIL_ARG(amount, args.number(1));
    STENCIL_ARG(axis, args.axis(2));
    if (!s->translate_axis(*amount, *axis)) return err::Thrown{};
    return s->to_value();
}

Value p_stencil_translate(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:stencil-translate", a, n};
    STENCIL_ARG(s, args.stencil(0));
    STENCIL_ARG(o, args.number_pair(1));
    if (!s->translate(*o)) return err::Thrown{};
    return s->to_value();
}

Value p_stencil_expr(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:stencil-expr", a, n};
    STENCIL_ARG(s, args.stencil(0));
    return s->expr;
}

Value p_stencil_extent(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:stencil-extent", a, n};
    STENCIL_ARG(s, args.stencil(0));
    STENCIL_ARG(axis, args.axis(1));
    return Interval::to_value(s->extent(*axis));
}

Value p_stencil_emptyp(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:stencil-empty?", a, n};
    STENCIL_ARG(s, args.stencil(0));
    if (!args.given(1)) return Value::boolean(s->is_empty());
    STENCIL_ARG(axis, args.axis(1));
    return Value::boolean(s->is_empty(*axis));
}

Value p_stencil_combine_at_edge(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:stencil-combine-at-edge", a, n};
    STENCIL_ARG(first, args.maybe_stencil(0));
    STENCIL_ARG(second, args.maybe_stencil(3));
    STENCIL_ARG(axis, args.axis(1));
    STENCIL_ARG(dir, args.direction(2));
    double padding = 0;
    if (args.given(4)) {
        STENCIL_ARG(p, args.number(4));
        padding = *p;
    }
    Stencil result = first->value_or(Stencil::empty());
    if (*second && !result.add_at_edge(*axis, *dir, **second, padding)) return err::Thrown{};
    return result.to_value();
}

Value p_stencil_stack(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:stencil-stack", a, n};
    STENCIL_ARG(first, args.maybe_stencil(0));
    STENCIL_ARG(next, args.maybe_stencil(3));
    STENCIL_ARG(axis, args.axis(1));
    STENCIL_ARG(dir, args.direction(2));
    double padding = 0;
    double mindist = -std::numeric_limits<double>::infinity();
    if (args.given(4)) {
        STENCIL_ARG(p, args.number(4));
        padding = *p;
    }
    if (args.given(5)) {
        STENCIL_ARG(m, args.number(5));
        mindist = *m;
    }
    Stencil result = first->value_or(Stencil::empty());
    if (*next && !result.stack(*axis, *dir, **next, padding, mindist)) return err::Thrown{};
    return result.to_value();
}

Value p_stencil_add(PrimArgs a, std::size_t n) {
    std::vector<Value> items{KESTRUN_SYM("combine-stencil")};
    Box dim;
    for (std::size_t i = 0; i < n; ++i) {
        auto s = Stencil::from_value(a[i]);
        if (!s) return err::wrong_type_expecting("vd:stencil-add", 0, "Stencil", a[i]);
        items.push_back(s->expr);
        dim.x = unite_extents(dim.x, s->dim.x);
        dim.y = unite_extents(dim.y, s->dim.y);
    }
    return Stencil(Value::list(items.data(), items.size()), dim).to_value();
}

Value p_make_stencil(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:make-stencil", a, n};
    if (a[0].is_pair() && !is_registered_head(val::car(a[0])))
        return err::wrong_type_expecting("vd:make-stencil", 1, "registered stencil expression", a[0]);
    Box dim;
    if (args.given(1)) {
        STENCIL_ARG(x, args.number_pair(1));
        dim.x = {x->x, x->y};
    }
    if (args.given(2)) {
        STENCIL_ARG(y, args.number_pair(2));
        dim.y = {y->x, y->y};
    }
    return Stencil(a[0], dim).to_value();
}

Value p_stencil_aligned_to(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:stencil-aligned-to", a, n};
    STENCIL_ARG(s, args.stencil(0));
    STENCIL_ARG(axis, args.axis(1));
    STENCIL_ARG(r, args.number(2));
    if (!s->align_to(*axis, *r)) return err::Thrown{};
    return s->to_value();
}

Value p_bracket(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:bracket", a, n};
    STENCIL_ARG(axis, args.axis(0));
    STENCIL_ARG(ext, args.number_pair(1));
    STENCIL_ARG(t, args.number(2));
    STENCIL_ARG(p, args.number(3));
    if (std::isinf(ext->x) || std::isinf(ext->y)) {
        warn::programming_error("bracket extent may not be infinite");
        return Stencil::empty().to_value();
    }
    return bracket(*axis, {ext->x, ext->y}, *t, *p, 0.95 * *t).to_value();
}

// vd:stencil-rotate and vd:stencil-rotate-absolute.
Value stencil_rotation(const char* subr, PrimArgs a, std::size_t n, bool absolute) {
    StencilArgs args{subr, a, n};
    STENCIL_ARG(s, args.stencil(0));
    STENCIL_ARG(angle, args.number(1));
    STENCIL_ARG(x, args.number(2));
    STENCIL_ARG(y, args.number(3));
    if (absolute) s->rotate_degrees_absolute(*angle, *x, *y);
    else s->rotate_degrees(*angle, *x, *y);
    return s->to_value();
}

Value p_stencil_rotate(PrimArgs a, std::size_t n) { return stencil_rotation("vd:stencil-rotate", a, n, false); }

Value p_stencil_rotate_absolute(PrimArgs a, std::size_t n) {
    return stencil_rotation("vd:stencil-rotate-absolute", a, n, true);
}

Value p_round_filled_box(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:round-filled-box", a, n};
    STENCIL_ARG(x, args.number_pair(0));
    STENCIL_ARG(y, args.number_pair(1));
    STENCIL_ARG(blot, args.number(2));
    return round_filled_box(Box{{x->x, x->y}, {y->x, y->y}}, *blot).to_value();
}

Value p_round_polygon(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:round-polygon", a, n};
    auto items = Value::list_to_vec(a[0]);
    if (!items || items->empty()) {
        args.fail(0, "list of coordinate pairs");
        return err::Thrown{};
    }
    STENCIL_ARG(blot, args.number(1));
    double extroversion = 0;
    if (args.given(2)) {
        STENCIL_ARG(e, args.number(2));
        extroversion = *e;
    }
    bool filled = true;
    if (args.given(3)) {
        if (a[3] != val::kTrue && a[3] != val::kFalse) {
            args.fail(3, "boolean");
            return err::Thrown{};
        }
        filled = a[3] == val::kTrue;
    }
    std::vector<Offset> points;
    for (Value item : *items)
        if (item.is_pair()) points.push_back(Offset::from_value(item));
    auto s = round_polygon(points, filled, *blot, extroversion);
    if (!s) return err::Thrown{};
    return s->to_value();
}

Value p_register_stencil_expression(PrimArgs a, std::size_t) {
    if (!val::is_symbol(a[0])) return err::wrong_type_expecting("vd:register-stencil-expression", 1, "symbol", a[0]);
    register_head(a[0]);
    return val::kUnspecified;
}

Value p_all_stencil_expressions(PrimArgs, std::size_t) { return all_registered_heads(); }

Value p_stencil_scale(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:stencil-scale", a, n};
    STENCIL_ARG(s, args.stencil(0));
    STENCIL_ARG(sx, args.number(1));
    double sy = *sx;
    if (args.given(2)) {
        STENCIL_ARG(y, args.number(2));
        sy = *y;
    }
    s->scale(*sx, sy);
    return s->to_value();
}

Value p_stencil_outline(PrimArgs a, std::size_t n) {
    StencilArgs args{"vd:stencil-outline", a, n};
    STENCIL_ARG(s, args.stencil(0));
    STENCIL_ARG(outline, args.stencil(1));
    Value expr = Value::list({KESTRUN_SYM("with-outline"), outline->expr, s->expr});
    return Stencil(expr, outline->dim).to_value();
}

#undef STENCIL_ARG

} // namespace

void register_stencil_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:stencil?", 1, 0, false, p_stencilp);
    defprim("vd:angle", 1, 1, false, p_angle);
    defprim("vd:length", 1, 1, false, p_length);
    defprim("vd:directed", 1, 1, false, p_directed);
    defprim("vd:stencil-translate-axis", 3, 0, false, p_stencil_translate_axis);
    defprim("vd:stencil-translate", 2, 0, false, p_stencil_translate);
    defprim("vd:stencil-expr", 1, 0, false, p_stencil_expr);
    defprim("vd:stencil-extent", 2, 0, false, p_stencil_extent);
    defprim("vd:stencil-empty?", 1, 1, false, p_stencil_emptyp);
    defprim("vd:stencil-combine-at-edge", 4, 1, false, p_stencil_combine_at_edge);
    defprim("vd:stencil-stack", 4, 2, false, p_stencil_stack);
    defprim("vd:stencil-add", 0, 0, true, p_stencil_add);
    defprim("vd:make-stencil", 1, 2, false, p_make_stencil);
    defprim("vd:stencil-aligned-to", 3, 0, false, p_stencil_aligned_to);
    defprim("vd:bracket", 4, 0, false, p_bracket);
    defprim("vd:stencil-rotate", 4, 0, false, p_stencil_rotate);
    defprim("vd:stencil-rotate-absolute", 4, 0, false, p_stencil_rotate_absolute);
    defprim("vd:round-filled-box", 3, 0, false, p_round_filled_box);
    defprim("vd:round-polygon", 2, 2, false, p_round_polygon);
    defprim("vd:register-stencil-expression", 1, 0, false, p_register_stencil_expression);
    defprim("vd:all-stencil-expressions", 0, 0, false, p_all_stencil_expressions);
    defprim("vd:stencil-scale", 2, 1, false, p_stencil_scale);
    defprim("vd:stencil-outline", 2, 0, false, p_stencil_outline);
}

} // namespace kestrun::stencil

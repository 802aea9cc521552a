#include "engraver/stencil.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engraver/misc.hpp"
#include "engraver/program_option.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/prims/control.hpp"

namespace kestrun::stencil {

namespace val = kestrun_scheme::value;

namespace {

// The registered heads of this thread, in registration order (repeats kept).
thread_local std::vector<Value> REGISTERED_STENCIL_HEADS;

class StencilObject : public val::Object {
public:
    Stencil stencil;
    explicit StencilObject(const Stencil& s) : stencil(s) {}
    std::string_view type_name() const override { return "Stencil"; }
};

bool is_combine_form(Value expr) { return expr.is_pair() && val::car(expr) == KESTRUN_SYM("combine-stencil"); }

// An offset component that no stencil can sensibly have: not finite, or
// beyond a million staff spaces.
bool is_improbable_offset(double d) { return !std::isfinite(d) || std::fabs(d) > 1000000; }

// Replaces an improbable component by 0 after a programming error; false
// (with the error pending) when strict infinity checking refuses it.
bool checked_offset_component(double& d) {
    if (!is_improbable_offset(d)) return true;
    char number[64];
    std::snprintf(number, sizeof number, "%.6f", d);
    warn::programming_error(std::string("Improbable offset for stencil: ") + number + " staff space\nSetting to zero.");
    d = 0;
    if (program_option::STRICT_INFINITY_CHECKING) {
        kestrun_scheme::error::misc("translate", "Improbable offset.", {});
        return false;
    }
    return true;
}

void shift_extent(Interval& i, double d) {
    if (is_empty_extent(i)) return;
    i.low += d;
    i.high += d;
}

} // namespace

bool is_empty_extent(const Interval& i) {
    return i.low == std::numeric_limits<double>::infinity() && i.high == -std::numeric_limits<double>::infinity();
}

Interval unite_extents(const Interval& a, const Interval& b) { return {std::fmin(a.low, b.low), std::fmax(a.high, b.high)}; }

bool Stencil::is_empty() const { return expr == val::kNil || (is_empty_extent(dim.x) && is_empty_extent(dim.y)); }

bool Stencil::translate(Offset o) {
    if (!checked_offset_component(o.x)) return false;
    if (!checked_offset_component(o.y)) return false;
    if (expr != val::kNil)
        expr = Value::list({KESTRUN_SYM("translate-stencil"), val::cons(Value::real(o.x), Value::real(o.y)), expr});
    shift_extent(dim.x, o.x);
    shift_extent(dim.y, o.y);
    return true;
}

bool Stencil::translate_axis(double amount, int axis) {
    return translate(axis == 0 ? Offset{amount, 0} : Offset{0, amount});
}

void Stencil::add_stencil(const Stencil& other) {
    Value a = expr;
    Value b = other.expr;
    if (a == val::kNil) {
        expr = b;
    } else if (b != val::kNil) {
        Value combine = KESTRUN_SYM("combine-stencil");
        bool a_flat = is_combine_form(a);
        bool b_flat = is_combine_form(b);
        if (a_flat && b_flat) expr = val::cons(combine, misc::list_copy_with_tail(val::cdr(b), val::cdr(a)));
        else if (a_flat) expr = val::cons(combine, val::cons(b, val::cdr(a)));
        else if (b_flat) expr = val::cons(combine, misc::list_copy_with_tail(val::cdr(b), Value::list({a})));
        else expr = Value::list({combine, b, a});
    }
    dim.x = unite_extents(dim.x, other.dim.x);
    dim.y = unite_extents(dim.y, other.dim.y);
}

bool Stencil::add_at_edge(int axis, int dir, Stencil other, double padding) {
    const Interval s = dim[axis];
    const Interval o = other.dim[axis];
    if (is_empty_extent(s)) {
        add_stencil(other);
        return true;
    }
    double offset;
    if (is_empty_extent(o)) {
        offset = s.at(dir);
    } else {
        offset = s.at(dir) - o.at(-dir);
        if (!is_empty(1 - axis) && !other.is_empty(1 - axis)) offset += dir * padding;
    }
    if (!other.translate_axis(offset, axis)) return false;
    add_stencil(other);
    return true;
}

bool Stencil::stack(int axis, int dir, Stencil next, double padding, double mindist) {
    const Interval s = dim[axis];
    const Interval n = next.dim[axis];
    // Each case gives the offset of next (none: next stays where it is) and
    // how the united axis extent is then set: its end at -dir, then at dir.
    std::optional<double> offset;
    std::optional<std::pair<double, double>> ends;
    if (is_empty_extent(s)) {
    } else if (is_empty_extent(n)) {
        offset = s.at(dir);
    } else if (is_empty(1 - axis)) {
        offset = s.at(dir) - s.at(-dir);
        ends = {{n.at(-dir), n.at(dir) + *offset}};
    } else if (next.is_empty(1 - axis)) {
        offset = s.at(dir);
        double length = n.high - n.low;
        ends = {{s.at(-dir), dir >= 0 ? s.at(dir) + length : s.at(dir) - length}};
    } else {
        double base = dir * n.at(-dir) < 0 ? s.at(dir) - n.at(-dir) : s.at(dir);
        double o = base + dir * padding;
        if (dir * o < mindist) o = dir * mindist;
        offset = o;
        ends = {{s.at(-dir), n.at(dir) + o}};
    }
    if (offset && !next.translate_axis(*offset, axis)) return false;
    next.add_stencil(*this);
    if (ends) {
        next.dim[axis].at(-dir) = ends->first;
        next.dim[axis].at(dir) = ends->second;
    }
    *this = next;
    return true;
}

bool Stencil::align_to(int axis, double r) {
    const Interval e = dim[axis];
    if (is_empty_extent(e)) return true;
    return translate_axis(-((1 + r) * e.high + (1 - r) * e.low) / 2, axis);
}

void Stencil::rotate_degrees(double angle, double rx, double ry) {
    double cx = ((1 + rx) * dim.x.high + (1 - rx) * dim.x.low) / 2;
    double cy = ((1 + ry) * dim.y.high + (1 - ry) * dim.y.low) / 2;
    rotate_degrees_absolute(angle, cx, cy);
}

void Stencil::rotate_degrees_absolute(double angle, double x, double y) {
    expr = Value::list({KESTRUN_SYM("rotate-stencil"),
                        Value::list({Value::real(angle), val::cons(Value::real(x), Value::real(y))}), expr});
    geometry::CosSin cs = geometry::degrees_cos_sin(angle);
    Interval bx = dim.x;
    Interval by = dim.y;
    shift_extent(bx, -x);
    shift_extent(by, -y);
    const Offset corners[4] = {{bx.low, by.low}, {bx.high, by.low}, {bx.high, by.high}, {bx.low, by.high}};
    Box out;
    for (const Offset& p : corners) {
        double px = cs.cos * p.x - cs.sin * p.y + x;
        double py = cs.sin * p.x + cs.cos * p.y + y;
        if (!std::isnan(px)) out.x = {std::min(out.x.low, px), std::max(out.x.high, px)};
        if (!std::isnan(py)) out.y = {std::min(out.y.low, py), std::max(out.y.high, py)};
    }
    dim = out;
}

void Stencil::scale(double sx, double sy) {
    expr = Value::list({KESTRUN_SYM("scale-stencil"), Value::list({Value::real(sx), Value::real(sy)}), expr});
    const double factors[2] = {sx, sy};
    for (int axis = 0; axis < 2; ++axis) {
        Interval& e = dim[axis];
        if (e.low > e.high) continue;
        double f = factors[axis];
        e = f < 0 ? Interval{e.high * f, e.low * f} : Interval{e.low * f, e.high * f};
    }
}

std::optional<Stencil> Stencil::in_color(Value color) const {
    Value args[2] = {to_value(), color};
    Value result = kestrun_scheme::eval::apply(KESTRUN_VD_VAR("stencil-with-color"), args, 2);
    if (result.failed()) return std::nullopt;
    auto out = from_value(result);
    if (!out) kestrun_scheme::error::wrong_type_expecting("vd:stencil-with-color", 0, "Stencil", result);
    return out;
}

Value Stencil::to_value() const { return val::make_foreign<StencilObject>(*this); }

std::optional<Stencil> Stencil::from_value(Value v) {
    auto* o = val::as_foreign<StencilObject>(v);
    if (o == nullptr) return std::nullopt;
    return o->stencil;
}

std::optional<Value> expression_element(Value list, int k) {
    for (int i = 0; i < k; ++i) {
        if (!list.is_pair()) {
            kestrun_scheme::error::wrong_type("cdr", 1, list);
            return std::nullopt;
        }
        list = val::cdr(list);
    }
    if (!list.is_pair()) {
        kestrun_scheme::error::wrong_type("car", 1, list);
        return std::nullopt;
    }
    return val::car(list);
}

bool is_registered_head(Value symbol) {
    return kestrun_scheme::prims::control::object_property(symbol, KESTRUN_SYM("stencil-head?")) == val::kTrue;
}

void register_head(Value symbol) {
    kestrun_scheme::prims::control::set_object_property(symbol, KESTRUN_SYM("stencil-head?"), val::kTrue);
    REGISTERED_STENCIL_HEADS.push_back(symbol);
}

Value all_registered_heads() {
    std::vector<Value> copy(REGISTERED_STENCIL_HEADS.rbegin(), REGISTERED_STENCIL_HEADS.rend());
    return Value::list(copy.data(), copy.size());
}

} // namespace kestrun::stencil

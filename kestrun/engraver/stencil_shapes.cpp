// The stock shapes of notation. Each builds its drawing expression and
// computes its extents itself; shapes of several parts add them one by one,
// so the last part added comes first in the combined expression.

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "engraver/bezier.hpp"
#include "engraver/stencil.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/number.hpp"

namespace kestrun::stencil {

namespace val = kestrun_scheme::value;
using bezier::Bezier;

namespace {

Value shape_real(double d) { return Value::real(d); }

bool all_finite(double a, double b, double c, double d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

Box box_of_points(std::span<const Offset> points) {
    Box b;
    for (const Offset& p : points) {
        b.x = unite_extents(b.x, {p.x, p.x});
        b.y = unite_extents(b.y, {p.y, p.y});
    }
    return b;
}

// The flat coordinate list (xn-1 yn-1 ... x0 y0), last point first.
Value reversed_coordinates(std::span<const Offset> points) {
    Value list = val::kNil;
    for (const Offset& p : points) list = val::cons(shape_real(p.x), val::cons(shape_real(p.y), list));
    return list;
}

std::int32_t saturating_trunc32(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (d <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(d);
}

} // namespace

Stencil round_filled_box(const Box& box, double blot) {
    double width = box.x.high < box.x.low ? 0 : box.x.high - box.x.low;
    double height = box.y.high < box.y.low ? 0 : box.y.high - box.y.low;
    double used = std::fmin(std::fmin(blot, width), height);
    if (used < 0) {
        if (used != -std::numeric_limits<double>::infinity()) {
            char text[160];
            std::snprintf(text, sizeof text, "Not drawing a box with negative dimension, %.2f by %.2f.", width, height);
            warn::warning(text);
        }
        return Stencil(val::kNil, box);
    }
    Value expr = Value::list({KESTRUN_SYM("round-filled-box"), shape_real(-box.x.low), shape_real(box.x.high),
                              shape_real(-box.y.low), shape_real(box.y.high), shape_real(used)});
    return Stencil(expr, box);
}

Stencil make_line(double t, double x1, double y1, double x2, double y2) {
    Value expr = Value::list({KESTRUN_SYM("draw-line"), shape_real(t), shape_real(x1), shape_real(y1), shape_real(x2),
                              shape_real(y2)});
    Box b{{std::min(x1, x2) - t / 2, std::max(x1, x2) + t / 2}, {std::min(y1, y2) - t / 2, std::max(y1, y2) + t / 2}};
    return Stencil(expr, b);
}

Stencil horizontal_line(double x1, double x2, double t) {
    Value zero = Value::fixnum(0);
    Value expr = Value::list({KESTRUN_SYM("draw-line"), shape_real(t), shape_real(x1), zero, shape_real(x2), zero});
    return Stencil(expr, Box{{x1, x2}, {-t / 2, t / 2}});
}

Stencil circle(bool filled, double r, double t) {
    Value expr = Value::list({KESTRUN_SYM("circle"), shape_real(r), shape_real(t), Value::boolean(filled)});
    return Stencil(expr, Box{{-r, r}, {-r, r}});
}

Stencil points_to_line_stencil(std::span<const Offset> points, double t) {
    Stencil out;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const Offset& a = points[i];
        const Offset& b = points[i + 1];
        if (all_finite(a.x, a.y, b.x, b.y)) out.add_stencil(make_line(t, a.x, a.y, b.x, b.y));
    }
    return out;
}

Stencil triangle(double x1, double x2, double t, double h) {
    double mid = (x1 + x2) / 2;
    const Offset sides[3][2] = {{{x1, 0}, {x2, 0}}, {{x2, 0}, {mid, h}}, {{mid, h}, {x1, 0}}};
    Stencil out;
    for (const auto& side : sides)
        if (all_finite(side[0].x, side[0].y, side[1].x, side[1].y))
            out.add_stencil(make_line(t, side[0].x, side[0].y, side[1].x, side[1].y));
    return out;
}

Stencil frame(const Box& box, double t, double blot) {
    double h = t / 2;
    double ah = std::fabs(h);
    const Interval& x = box.x;
    const Interval& y = box.y;
    const Box sides[4] = {
        {{x.low - ah, x.low + ah}, {y.low - h, y.high + h}},
        {{x.high - ah, x.high + ah}, {y.low - h, y.high + h}},
        {{x.low - h, x.high + h}, {y.low - ah, y.low + ah}},
        {{x.low - h, x.high + h}, {y.high - ah, y.high + ah}},
    };
    Stencil out;
    for (const Box& side : sides) out.add_stencil(round_filled_box(side, blot));
    return out;
}

Stencil bracket(int axis, const Interval& extent, double t, double p, double blot) {
    auto box_along = [axis](Interval along, Interval across) {
        Box b;
        b[axis] = along;
        b[1 - axis] = across;
        return b;
    };
    Stencil out = round_filled_box(box_along(extent, {-std::fabs(t) / 2, std::fabs(t) / 2}), blot);
    Interval protrusion{-t / 2, std::fabs(p) + t / 2};
    if (!(protrusion.low > protrusion.high)) {
        double sign = p > 0 ? 1.0 : (p < 0 ? -1.0 : 0.0);
        protrusion = sign < 0 ? Interval{protrusion.high * sign, protrusion.low * sign}
                              : Interval{protrusion.low * sign, protrusion.high * sign};
    }
    out.add_stencil(round_filled_box(box_along({extent.high - t, extent.high}, protrusion), blot));
    out.add_stencil(round_filled_box(box_along({extent.low, extent.low + t}, protrusion), blot));
    return out;
}

Stencil beam(double s, double w, double t, double b) {
    const double corners[4][4] = {
        {0, t / 2, 1, -1}, {0, -t / 2, 1, 1}, {w, w * s - t / 2, -1, 1}, {w, w * s + t / 2, -1, -1}};
    Box box;
    Value list = val::kNil;
    for (const auto& c : corners) {
        box.x = unite_extents(box.x, {c[0], c[0]});
        box.y = unite_extents(box.y, {c[1], c[1]});
        list = val::cons(shape_real(c[0] + c[2] * b / 2), val::cons(shape_real(c[1] + c[3] * b / 2), list));
    }
    return Stencil(Value::list({KESTRUN_SYM("polygon"), list, shape_real(b), val::kTrue}), box);
}

Stencil rotated_box(double s, double w, double t, double blot) {
    Offset d;
    if (s == std::numeric_limits<double>::infinity()) d = {0, 1};
    else if (s == -std::numeric_limits<double>::infinity()) d = {0, -1};
    else {
        double k = 1 / std::hypot(1.0, s);
        d = {k, s * k};
    }
    Offset n{-d.y, d.x};
    double h = t / 2;
    const Offset corners[4] = {{-h * n.x, -h * n.y},
                               {w * d.x - h * n.x, w * d.y - h * n.y},
                               {w * d.x + h * n.x, w * d.y + h * n.y},
                               {h * n.x, h * n.y}};
    // Four points never need the refusable translation of a single point.
    return *round_polygon(corners, true, blot, -1);
}

std::optional<Stencil> round_polygon(std::span<const Offset> points, bool filled, double blot, double e) {
    std::size_t n = points.size();
    if (n == 0) return Stencil::empty();
    if (n == 1) {
        Stencil dot = circle(true, blot * (1 + e) / 2, 0);
        if (!dot.translate(points[0])) return std::nullopt;
        return dot;
    }
    if (n == 2) return make_line(blot * (1 + e), points[0].x, points[0].y, points[1].x, points[1].y);

    std::vector<Offset> moved(points.begin(), points.end());
    if (e != 0) {
        Offset c{0, 0};
        for (const Offset& p : points) {
            c.x += p.x;
            c.y += p.y;
        }
        c.x /= static_cast<double>(n);
        c.y /= static_cast<double>(n);
        double area = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const Offset& a = points[(i + n - 1) % n];
            const Offset& b = points[i];
            area += (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
        }
        bool clockwise = !(area >= 0);
        for (std::size_t i = 0; i < n; ++i) {
            const Offset& prev = points[(i + n - 1) % n];
            const Offset& here = points[i];
            const Offset& next = points[(i + 1) % n];
            Offset u = Offset::direction({here.x - prev.x, here.y - prev.y});
            Offset v = Offset::direction({next.x - here.x, next.y - here.y});
            if (clockwise) {
                u = {-u.x, -u.y};
                v = {-v.x, -v.y};
            }
            Offset m{(u.x + v.x) / 2, (u.y + v.y) / 2};
            double s = u.x * m.x + u.y * m.y;
            if (std::fabs(s) < 0.03) s = s < 0 ? -0.03 : 0.03;
            double k = e * blot / 2 / s;
            moved[i] = {here.x + k * m.y, here.y - k * m.x};
        }
    }
    Value expr = Value::list({KESTRUN_SYM("polygon"), reversed_coordinates(moved), shape_real(blot), Value::boolean(filled)});
    Box outer = box_of_points(moved);
    outer.x = {outer.x.low - blot / 2, outer.x.high + blot / 2};
    outer.y = {outer.y.low - blot / 2, outer.y.high + blot / 2};
    Box given = box_of_points(points);
    return Stencil(expr, Box{unite_extents(given.x, outer.x), unite_extents(given.y, outer.y)});
}

Stencil repeat_slash(double w, double s, double t) {
    double xw = std::hypot(t, t / s);
    Value zero = Value::fixnum(0);
    Value rlineto = KESTRUN_SYM("rlineto");
    Value path = Value::list({KESTRUN_SYM("moveto"), zero, zero, rlineto, shape_real(xw), zero, rlineto, shape_real(w),
                              shape_real(w * s), rlineto, shape_real(-xw), zero, KESTRUN_SYM("closepath")});
    Value round = KESTRUN_SYM("round");
    return Stencil(Value::list({KESTRUN_SYM("path"), zero, path, round, round, val::kTrue}),
                   Box{{0, w + xw}, {0, w * s}});
}

Stencil bezier_sandwich(const Bezier& top, const Bezier& bottom, double t) {
    const auto& p = top.control;
    const auto& q = bottom.control;
    Value curveto = KESTRUN_SYM("curveto");
    const Value items[21] = {
        KESTRUN_SYM("moveto"), shape_real(p[0].x), shape_real(p[0].y),
        curveto,               shape_real(p[1].x), shape_real(p[1].y), shape_real(p[2].x), shape_real(p[2].y),
        shape_real(p[3].x),    shape_real(p[3].y), KESTRUN_SYM("lineto"), shape_real(q[3].x), shape_real(q[3].y),
        curveto,               shape_real(q[2].x), shape_real(q[2].y), shape_real(q[1].x), shape_real(q[1].y),
        shape_real(q[0].x),    shape_real(q[0].y), KESTRUN_SYM("closepath"),
    };
    Value round = KESTRUN_SYM("round");
    Value expr = Value::list({KESTRUN_SYM("path"), shape_real(t), Value::list(items, 21), round, round, val::kTrue});
    Box b;
    for (int axis = 0; axis < 2; ++axis) {
        Interval i = unite_extents(top.extent(axis), bottom.extent(axis));
        b[axis] = {i.low - t / 2, i.high + t / 2};
    }
    return Stencil(expr, b);
}

std::optional<Stencil> slur(const Bezier& curve, Value dash_definition, double curve_thickness, double line_thickness) {
    const auto& c = curve.control;
    Offset d = Offset::direction({c[3].x - c[0].x, c[3].y - c[0].y});
    Offset n{curve_thickness / 2 * -d.y, curve_thickness / 2 * d.x};
    Bezier top = curve;
    Bezier bottom = curve;
    for (int i = 1; i < 3; ++i) {
        top.control[i] = {c[i].x + n.x, c[i].y + n.y};
        bottom.control[i] = {c[i].x - n.x, c[i].y - n.y};
    }
    if (!dash_definition.is_pair()) return bezier_sandwich(top, bottom, line_thickness);

    auto elements = Value::list_to_vec(dash_definition);
    if (!elements) {
        kestrun_scheme::error::wrong_type("length", 1, dash_definition);
        return std::nullopt;
    }
    Stencil out;
    for (Value element : *elements) {
        const double defaults[4] = {0, 1, 1, 0.75};
        double item[4];
        for (int k = 0; k < 4; ++k) {
            std::optional<Value> v = expression_element(element, k);
            if (!v) return std::nullopt;
            item[k] = kestrun_scheme::number::is_real(*v) ? kestrun_scheme::number::to_f64(*v).value_or(0.0) : defaults[k];
        }
        const double start = item[0], end = item[1], fraction = item[2], period = item[3];
        Bezier top_part = top.extract(start, end);
        Bezier bottom_part = bottom.extract(start, end);
        if (fraction == 1) {
            out.add_stencil(bezier_sandwich(top_part, bottom_part, line_thickness));
            continue;
        }
        const auto& tp = top_part.control;
        std::int32_t k = saturating_trunc32(std::hypot(tp[3].x - tp[0].x, tp[3].y - tp[0].y) / period);
        if (k < 0) continue;
        if (k >= MAX_DASHES_PER_ELEMENT) {
            out.add_stencil(bezier_sandwich(top_part, bottom_part, line_thickness));
            continue;
        }
        double step = 1 / (k + fraction);
        for (std::int32_t i = 0; i <= k; ++i) {
            double from = i * step;
            double to = (i + fraction) * step;
            out.add_stencil(bezier_sandwich(top_part.extract(from, to), bottom_part.extract(from, to), line_thickness));
        }
    }
    return out;
}

} // namespace kestrun::stencil

#include "engraver/bezier.hpp"

#include <cmath>
#include <limits>
#include <mutex>

#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun::bezier {

namespace val = kestrun_scheme::value;
namespace num = kestrun_scheme::number;
using polynomial::Polynomial;

namespace {

std::array<double, 16> BERNSTEIN_BASIS{};
std::once_flag BERNSTEIN_BASIS_BUILT;

void init_bernstein_basis() {
    for (std::uint32_t j = 0; j < 4; ++j) {
        Polynomial rising = Polynomial::power(j, Polynomial({0.0, 1.0}));
        if (j == 1 || j == 2)
            for (double& c : rising.coefs) c *= 3.0;
        Polynomial falling = Polynomial::power(3 - j, Polynomial({1.0, -1.0}));
        Polynomial product = Polynomial::multiply(rising, falling);
        for (std::size_t i = 0; i < 4; ++i) BERNSTEIN_BASIS[j * 4 + i] = i < product.coefs.size() ? product.coefs[i] : 0.0;
    }
}

double axis_of(const Offset& o, int axis) { return axis == 0 ? o.x : o.y; }

Offset lerp_point(const Offset& a, const Offset& b, double t) {
    return {(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y};
}

std::vector<double> roots_in_unit_range(const Polynomial& p) {
    std::vector<double> out;
    for (double t : p.solve())
        if (t >= 0 && t <= 1) out.push_back(t);
    return out;
}

void widen_without_nan(Interval& i, double v) {
    if (std::isnan(v)) return;
    i.low = std::min(i.low, v);
    i.high = std::max(i.high, v);
}

} // namespace

const std::array<double, 16>& bernstein_basis() {
    std::call_once(BERNSTEIN_BASIS_BUILT, init_bernstein_basis);
    return BERNSTEIN_BASIS;
}

double Bezier::curve_coordinate(double t, int axis) const {
    double u = 1 - t;
    return u * u * u * axis_of(control[0], axis) + 3 * t * u * u * axis_of(control[1], axis) +
           3 * t * t * u * axis_of(control[2], axis) + t * t * t * axis_of(control[3], axis);
}

Offset Bezier::curve_point(double t) const { return {curve_coordinate(t, 0), curve_coordinate(t, 1)}; }

Polynomial Bezier::polynomial(int axis) const {
    const auto& table = bernstein_basis();
    std::vector<double> c(4);
    for (std::size_t i = 0; i < 4; ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < 4; ++j) sum += table[j * 4 + i] * axis_of(control[j], axis);
        c[i] = sum;
    }
    return Polynomial(std::move(c));
}

std::vector<double> Bezier::solve_point(int axis, double value) const {
    Polynomial p = polynomial(axis);
    p.coefs[0] -= value;
    return roots_in_unit_range(p);
}

std::vector<double> Bezier::solve_derivative(Offset direction) const {
    Polynomial x = polynomial(0);
    Polynomial y = polynomial(1);
    x.derivative();
    y.derivative();
    std::size_t n = std::max(x.coefs.size(), y.coefs.size());
    x.coefs.resize(n, 0.0);
    y.coefs.resize(n, 0.0);
    std::vector<double> c(n);
    for (std::size_t i = 0; i < n; ++i) c[i] = x.coefs[i] * direction.y - y.coefs[i] * direction.x;
    return roots_in_unit_range(Polynomial(std::move(c)));
}

double Bezier::get_other_coordinate(int axis, double value) const {
    std::vector<double> ts = solve_point(axis, value);
    if (ts.empty()) {
        warn::programming_error("no solution found for Bezier intersection");
        return 0.0;
    }
    return curve_coordinate(ts.front(), 1 - axis);
}

std::vector<double> Bezier::get_other_coordinates(int axis, double value) const {
    std::vector<double> out;
    for (double t : solve_point(axis, value)) out.push_back(curve_coordinate(t, 1 - axis));
    return out;
}

Interval Bezier::extent(int axis) const {
    std::vector<double> ts = solve_derivative(axis == 0 ? Offset{0, 1} : Offset{1, 0});
    ts.push_back(1.0);
    ts.push_back(0.0);
    Interval out;
    for (double t : ts) widen_without_nan(out, curve_coordinate(t, axis));
    return out;
}

double Bezier::minmax(int axis, int dir, double lo, double hi) const {
    std::vector<double> ts = solve_derivative(axis == 0 ? Offset{1, 0} : Offset{0, 1});
    ts.push_back(0.999);
    ts.push_back(0.001);
    Interval found;
    for (double t : ts) {
        double a = curve_coordinate(t, axis);
        if (a >= lo && a <= hi) widen_without_nan(found, curve_coordinate(t, 1 - axis));
    }
    for (double edge : {lo, hi})
        for (double t : solve_point(axis, edge)) widen_without_nan(found, curve_coordinate(t, 1 - axis));
    if (found.low > found.high) {
        warn::programming_error("Bezier curve does not cross region of concern");
        return 0.0;
    }
    return dir >= 0 ? found.high : found.low;
}

void Bezier::rotate(double degrees) {
    geometry::CosSin cs = geometry::degrees_cos_sin(degrees);
    for (Offset& p : control) {
        if (std::isinf(p.y)) {
            p = {0, 0};
            continue;
        }
        p = {p.x * cs.cos - p.y * cs.sin, p.x * cs.sin + p.y * cs.cos};
    }
}

Bezier Bezier::extract(double t_min, double t_max) const {
    if (t_min < 0 || t_max > 1)
        warn::programming_error("bezier extract arguments outside of limits: curve may have bad shape");
    if (t_min >= t_max)
        warn::programming_error("lower bezier extract value not less than upper value: curve may have bad shape");
    Bezier out = *this;
    auto& p = out.control;
    if (t_min != 0) {
        Offset q0 = lerp_point(p[0], p[1], t_min);
        Offset q1 = lerp_point(p[1], p[2], t_min);
        Offset q2 = lerp_point(p[2], p[3], t_min);
        Offset r0 = lerp_point(q0, q1, t_min);
        Offset r1 = lerp_point(q1, q2, t_min);
        p = {lerp_point(r0, r1, t_min), r1, q2, p[3]};
    }
    if (t_max != 1) {
        double u = (t_max - t_min) / (1 - t_min);
        Offset q0 = lerp_point(p[0], p[1], u);
        Offset q1 = lerp_point(p[1], p[2], u);
        Offset q2 = lerp_point(p[2], p[3], u);
        Offset r0 = lerp_point(q0, q1, u);
        Offset r1 = lerp_point(q1, q2, u);
        p = {p[0], q0, r0, lerp_point(r0, r1, u)};
    }
    return out;
}

void Bezier::translate(Offset o) {
    for (Offset& p : control) {
        p.x += o.x;
        p.y += o.y;
    }
}

bool Bezier::is_scm(Value v) {
    auto items = Value::list_to_vec(v);
    if (!items || items->size() != 4) return false;
    for (Value e : *items)
        if (!e.is_pair() || !num::is_real(val::car(e)) || !num::is_real(val::cdr(e))) return false;
    return true;
}

Bezier Bezier::from_value(Value v) {
    Bezier b;
    for (Offset& p : b.control) {
        p = Offset::from_value(val::car(v));
        v = val::cdr(v);
    }
    return b;
}

Value Bezier::to_value() const {
    Value items[4];
    for (std::size_t i = 0; i < 4; ++i) items[i] = Offset::to_value(control[i]);
    return Value::list(items, 4);
}

namespace {

Value p_bezier_extent(const Value* a, std::size_t) {
    if (!Bezier::is_scm(a[0]))
        return kestrun_scheme::error::wrong_type_expecting("vd:bezier-extent", 1, "list of four number pairs", a[0]);
    if (a[1] != Value::fixnum(0) && a[1] != Value::fixnum(1))
        return kestrun_scheme::error::wrong_type_expecting("vd:bezier-extent", 2, "axis", a[1]);
    return Interval::to_value(Bezier::from_value(a[0]).extent(static_cast<int>(a[1].fixnum_value())));
}

Value p_bezier_extract(const Value* a, std::size_t) {
    if (!Bezier::is_scm(a[0]))
        return kestrun_scheme::error::wrong_type_expecting("vd:bezier-extract", 1, "list of four number pairs", a[0]);
    for (std::size_t i = 1; i < 3; ++i)
        if (!num::is_real(a[i]))
            return kestrun_scheme::error::wrong_type_expecting("vd:bezier-extract", static_cast<std::int64_t>(i + 1),
                                                               "real number", a[i]);
    double t_min = num::to_f64(a[1]).value_or(0.0);
    double t_max = num::to_f64(a[2]).value_or(0.0);
    return Bezier::from_value(a[0]).extract(t_min, t_max).to_value();
}

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:bezier-extent", 2, 0, false, p_bezier_extent);
    defprim("vd:bezier-extract", 3, 0, false, p_bezier_extract);
}

} // namespace kestrun::bezier

#pragma once
// Cubic Bezier curves of the layout code: four control points, their
// polynomial form on each axis, extents, intersections and sub-curves.

#include <array>
#include <vector>

#include "engraver/geometry.hpp"
#include "engraver/polynomial.hpp"
#include "scheme/value.hpp"

namespace kestrun::bezier {

using geometry::Interval;
using geometry::Offset;
using kestrun_scheme::value::Value;

// The four cubic Bernstein polynomials in power form, row j holding the
// coefficients of t^0..t^3 of C(3, j) t^j (1 - t)^(3 - j). Built once per
// process on first use.
const std::array<double, 16>& bernstein_basis();

class Bezier {
public:
    std::array<Offset, 4> control{};

    // The coordinate on the axis at parameter t (the Bernstein sum).
    double curve_coordinate(double t, int axis) const;
    Offset curve_point(double t) const;

    // Four coefficients, lowest power first.
    polynomial::Polynomial polynomial(int axis) const;
    // The parameters in [0, 1] where the axis coordinate equals the value.
    std::vector<double> solve_point(int axis, double value) const;
    // The parameters in [0, 1] where the tangent is parallel to the direction.
    std::vector<double> solve_derivative(Offset direction) const;
    // The other coordinate at the first solution; 0 after a programming
    // error when there is none.
    double get_other_coordinate(int axis, double value) const;
    std::vector<double> get_other_coordinates(int axis, double value) const;
    Interval extent(int axis) const;
    // The highest (dir >= 0) or lowest point, on the other axis, of the part
    // whose axis coordinate lies in [lo, hi]; 0 after a programming error
    // when the curve never enters the band.
    double minmax(int axis, int dir, double lo, double hi) const;
    // Counter-clockwise about the origin, exact at right angles.
    void rotate(double degrees);
    Bezier extract(double t_min, double t_max) const;
    void translate(Offset o);

    // A proper list of four pairs of reals.
    static bool is_scm(Value v);
    static Bezier from_value(Value v); // v must satisfy is_scm
    Value to_value() const;

    bool operator==(const Bezier&) const = default;
};

// vd:bezier-extent and vd:bezier-extract.
void register_primitives();

} // namespace kestrun::bezier

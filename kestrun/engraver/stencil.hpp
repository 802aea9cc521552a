#pragma once
// Stencils: a drawing expression (a Scheme list headed by a registered
// symbol) and the box it claims, with the operations that move, combine,
// rotate and scale them, the stock shapes of notation and the stencil
// primitives of the Scheme layer.
//
// Failing operations return false (or none) with the Scheme error pending;
// the stencil is then as it was before the failing step.

#include <optional>
#include <span>

#include "engraver/geometry.hpp"
#include "scheme/value.hpp"

namespace kestrun::bezier {
class Bezier;
}

namespace kestrun::stencil {

using geometry::Box;
using geometry::Interval;
using geometry::Offset;
using kestrun_scheme::value::Value;

// Empty exactly when (+inf, -inf); a reversed interval of other ends is not.
bool is_empty_extent(const Interval& i);
// Minimum of the lefts and maximum of the rights; a NaN end loses.
Interval unite_extents(const Interval& a, const Interval& b);

class Stencil {
public:
    Value expr = kestrun_scheme::value::kNil;
    Box dim;

    Stencil() = default;
    // Stored as given; the box is not normalised.
    Stencil(Value expression, Box box) : expr(expression), dim(box) {}
    static Stencil empty() { return {}; }

    // The expression is () or both extents are empty.
    bool is_empty() const;
    // That extent only, whatever the expression.
    bool is_empty(int axis) const { return is_empty_extent(dim[axis]); }
    const Interval& extent(int axis) const { return dim[axis]; }

    [[nodiscard]] bool translate(Offset o);
    [[nodiscard]] bool translate_axis(double amount, int axis);
    // The other's expression parts come first; combine-stencil lists stay flat.
    void add_stencil(const Stencil& other);
    [[nodiscard]] bool add_at_edge(int axis, int dir, Stencil other, double padding);
    [[nodiscard]] bool stack(int axis, int dir, Stencil next, double padding, double mindist);
    // r = -1 puts the left end at 0, 0 the centre, +1 the right end.
    [[nodiscard]] bool align_to(int axis, double r);
    // About the point at relative positions of the extents.
    void rotate_degrees(double angle, double rx, double ry);
    void rotate_degrees_absolute(double angle, double x, double y);
    void scale(double sx, double sy);
    // Through the Scheme library's stencil-with-color.
    std::optional<Stencil> in_color(Value color) const;

    // A new Scheme object holding a copy.
    Value to_value() const;
    static std::optional<Stencil> from_value(Value v);
};

// Element k (0 for the head) of an expression list; none with wrong-type-arg
// under "car" or "cdr" pending when the list is too short.
std::optional<Value> expression_element(Value list, int k);

// Whether the symbol is a registered head (its stencil-head? property is #t).
bool is_registered_head(Value symbol);
// Marks the symbol as a head and appends it to this thread's registry.
void register_head(Value symbol);
// The registry as a new list, most recently registered first.
Value all_registered_heads();

// ---- stock shapes ----

// Draws nothing (and warns, unless the blot is -inf) for a negative blot.
Stencil round_filled_box(const Box& box, double blot);
Stencil make_line(double thickness, double x1, double y1, double x2, double y2);
Stencil horizontal_line(double x1, double x2, double thickness);
Stencil circle(bool filled, double radius, double thickness);
Stencil points_to_line_stencil(std::span<const Offset> points, double thickness);
Stencil triangle(double x1, double x2, double thickness, double height);
Stencil frame(const Box& box, double thickness, double blot);
Stencil bracket(int axis, const Interval& extent, double thickness, double protrusion, double blot);
Stencil beam(double slope, double width, double thickness, double blot);
Stencil rotated_box(double slope, double width, double thickness, double blot);
// Fails only for one point whose translation is refused.
std::optional<Stencil> round_polygon(std::span<const Offset> points, bool filled, double blot, double extroversion);
Stencil repeat_slash(double width, double slope, double thickness);
Stencil bezier_sandwich(const bezier::Bezier& top, const bezier::Bezier& bottom, double thickness);
// Fails on a malformed dash definition.
std::optional<Stencil> slur(const bezier::Bezier& curve, Value dash_definition, double curve_thickness,
                            double line_thickness);

// The most dashes one dash element draws; longer runs are drawn undashed.
inline constexpr std::int64_t MAX_DASHES_PER_ELEMENT = 10000;

// The stencil primitives of the Scheme layer.
void register_stencil_primitives();

} // namespace kestrun::stencil

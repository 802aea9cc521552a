#pragma once
// Two-dimensional affine transforms: (x, y) goes to
// (xx x + xy y + x0, yx x + yy y + y0). Scheme code applies a transform by
// calling it like a procedure.

#include <optional>

#include "engraver/geometry.hpp"
#include "scheme/value.hpp"

namespace kestrun::transform {

using geometry::Offset;
using kestrun_scheme::value::Value;

struct Transform {
    double xx = 1;
    double xy = 0;
    double yx = 0;
    double yy = 1;
    double x0 = 0;
    double y0 = 0;

    static Transform identity() { return {}; }
    // The counter-clockwise rotation by the angle in degrees about (x, y),
    // exact at right angles.
    static Transform rotation(double degrees, double x, double y);

    Offset map_point(Offset p) const;
    // Applies other first, then this one.
    Transform compose(const Transform& other) const;
    // Composes the rotation in: it applies to points first, then the old
    // transform. Returns this transform.
    Transform& rotate(double degrees, double x, double y);

    // A new Scheme object holding a copy.
    Value to_value() const;
    static std::optional<Transform> from_value(Value v);

    bool operator==(const Transform&) const = default;
};

// vd:transform?, vd:make-transform, vd:make-scaling, vd:make-rotation,
// vd:make-translation and vd:transform->list.
void register_primitives();

} // namespace kestrun::transform

#pragma once
// Small geometric values of the layout code and their Scheme forms: pairs
// of reals. The conversions never fail; malformed input gives a defined value.

#include <limits>

#include "scheme/value.hpp"

namespace kestrun::geometry {

using kestrun_scheme::value::Value;

inline constexpr int LEFT = -1;
inline constexpr int RIGHT = 1;
inline constexpr int DOWN = -1;
inline constexpr int UP = 1;
inline constexpr int CENTER = 0;

// Empty when low > high; the canonical empty interval is (+inf, -inf).
struct Interval {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();

    bool is_empty() const { return low > high; }
    bool operator==(const Interval&) const = default;
    // The left end for a negative direction, the right end otherwise.
    double& at(int dir) { return dir < 0 ? low : high; }
    double at(int dir) const { return dir < 0 ? low : high; }

    // A pair of reals (a part that is not real counts as 0); anything else
    // gives the empty interval.
    static Interval from_value(Value v);
    // A new pair of two inexact reals.
    static Value to_value(const Interval& i);
};

// An X extent and a Y extent; axis 0 is X, axis 1 is Y.
struct Box {
    Interval x;
    Interval y;

    bool operator==(const Box&) const = default;
    Interval& operator[](int axis) { return axis == 0 ? x : y; }
    const Interval& operator[](int axis) const { return axis == 0 ? x : y; }
};

struct Offset {
    double x = 0;
    double y = 0;

    bool operator==(const Offset&) const = default;

    static Offset from_value(Value v);
    static Value to_value(const Offset& o);
    // Exact at every multiple of 45 degrees.
    static double angle_degrees(const Offset& o);
    // The unit vector in the offset's direction.
    static Offset direction(const Offset& o);
};

// A left (down) and a right (up) value.
template <class T> struct Drul {
    T left{};
    T right{};
    bool operator==(const Drul&) const = default;
    T& at(int dir) { return dir < 0 ? left : right; }
    const T& at(int dir) const { return dir < 0 ? left : right; }
};
// A pair of two reals, else the default unchanged.
Drul<double> drul_from_value(Value v, Drul<double> dflt);

// A pair whose car and cdr are both numbers.
bool is_number_pair(Value v);

// Cosine and sine of an angle in degrees, with exact 0 and +-1 at every
// multiple of 90 degrees: the angle is brought into (-180, 180], the cosine
// is taken as the sine of 90 -+ a, and the sine's angle is folded into
// [-90, 90].
struct CosSin {
    double cos;
    double sin;
};
CosSin degrees_cos_sin(double degrees);

} // namespace kestrun::geometry

#pragma once
// Spacing springs: how long a gap between two columns wants to be, how short
// it may become, and how easily it stretches and compresses under a force.

#include <span>
#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun::spring {

using kestrun_scheme::value::Value;

struct Spring {
    double distance = 1.0;
    double min_distance = 1.0;
    double inverse_stretch_strength = 1.0;
    double inverse_compress_strength = 0.0;
    // Derived from the four fields above whenever one of them changes.
    double blocking_force = 0.0;

    static constexpr std::string_view TYPE_NAME = "Spring";
    // Two spring objects are never equal? unless they are the same object.
    static constexpr bool EQUAL_BY_VALUE = false;

    // Insane lengths (NaN, infinite or negative) are reported and replaced
    // by 1.0.
    Spring(double distance, double min_distance);

    // Insane values are reported and ignored.
    void set_ideal_distance(double d);
    void set_min_distance(double d);
    // Raises the minimum distance to d when d is larger.
    void ensure_min_distance(double d);
    void set_inverse_stretch_strength(double s);
    void set_inverse_compress_strength(double s);

    // #<Spring>
    void print(std::string& out) const;
    // A new Scheme object holding a copy.
    static Value to_value(const Spring& s);

    bool operator==(const Spring&) const = default;

private:
    void update_blocking_force();
};

// One spring standing for several that apply between the same two columns:
// the mean ideal distance (at least the largest minimum plus 0.3), the
// arithmetic mean of the stretch and the harmonic mean of the compression
// strengths. At least one spring is needed.
Spring merge_springs(std::span<const Spring> springs);

// The spring inside a Scheme spring object, none for any other value.
Spring* as_spring(Value v);

void register_primitives();

} // namespace kestrun::spring

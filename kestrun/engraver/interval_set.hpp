#pragma once
// Sets of disjoint intervals sorted by their low ends.

#include <vector>

#include "engraver/geometry.hpp"

namespace kestrun::interval_set {

using geometry::Interval;

class IntervalSet {
public:
    std::vector<Interval> intervals;

    // The gaps between the intervals, from -inf to +inf.
    static IntervalSet complement(const IntervalSet& set);
    // The point of the set nearest to x, looking only upward (direction 1),
    // only downward (-1), or both (0, a tie going down).
    static double nearest_point(const IntervalSet& set, double x, int direction);
    // The union of the intervals, merging overlapping and touching ones.
    static IntervalSet interval_union(std::vector<Interval> intervals);

    bool operator==(const IntervalSet&) const = default;
};

} // namespace kestrun::interval_set

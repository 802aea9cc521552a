#include "engraver/interval_set.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrun::interval_set {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// Orders intervals by their low ends. A merge sort, so that a NaN end
// cannot derail it.
void sort_intervals(std::vector<Interval>& v) {
    std::stable_sort(v.begin(), v.end(), [](const Interval& a, const Interval& b) { return a.low < b.low; });
}

} // namespace

IntervalSet IntervalSet::complement(const IntervalSet& set) {
    IntervalSet out;
    const auto& v = set.intervals;
    if (v.empty()) {
        out.intervals.push_back({-INF, INF});
        return out;
    }
    if (v.front().low != -INF && !std::isnan(v.front().low)) out.intervals.push_back({-INF, v.front().low});
    for (std::size_t i = 0; i + 1 < v.size(); ++i) out.intervals.push_back({v[i].high, v[i + 1].low});
    if (v.back().high != INF && !std::isnan(v.back().high)) out.intervals.push_back({v.back().high, INF});
    return out;
}

double IntervalSet::nearest_point(const IntervalSet& set, double x, int direction) {
    const auto& v = set.intervals;
    auto g = static_cast<std::size_t>(
        std::upper_bound(v.begin(), v.end(), x, [](double value, const Interval& i) { return value < i.low; }) -
        v.begin());
    double upper = g == v.size() ? INF : v[g].low;
    double lower = g == 0 ? -INF : v[g - 1].high;
    if (g > 0 && x <= v[g - 1].high) return x;
    if (direction == 1) return upper;
    if (direction == -1) return lower;
    return x - lower <= upper - x ? lower : upper;
}

IntervalSet IntervalSet::interval_union(std::vector<Interval> intervals) {
    IntervalSet out;
    if (intervals.empty()) return out;
    sort_intervals(intervals);
    out.intervals.push_back(intervals.front());
    for (std::size_t i = 1; i < intervals.size(); ++i) {
        Interval& last = out.intervals.back();
        const Interval& next = intervals[i];
        if (last.high >= next.low) last.high = std::max(last.high, next.high);
        else if (next.low <= next.high) out.intervals.push_back(next);
    }
    return out;
}

} // namespace kestrun::interval_set

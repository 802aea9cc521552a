#pragma once

#include <cstdint>

namespace ondrel::output {

// The place of one printed bar on one engraved page, in the page's SVG user units (y
// growing downwards). Pages, systems and rows are counted from 0.
struct BarBox {
    std::int64_t printed = 0; // the bar's printed number
    std::int64_t page = 0;
    std::int64_t system = 0;  // the line of music on its page
    std::int64_t row = 0;     // the index of the bar's row in its placement's rows
    double x0 = 0;
    double x1 = 0;
    double y0 = 0;
    double y1 = 0;
    bool interpolated = false; // interpolated rather than read from the page

    bool operator==(const BarBox&) const = default;
};

} // namespace ondrel::output

#include "sketch/text/integer_math.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(IntegerMath, FloorDivAndModRoundTowardNegativeInfinity) {
    struct Case { std::int64_t a, b, div, mod; };
    const Case cases[] = {
        {7, 24, 0, 7}, {-1, 24, -1, 23}, {-24, 24, -1, 0}, {-25, 24, -2, 23},
        {48, 24, 2, 0}, {0, 12, 0, 0}, {-13, 12, -2, 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floorDiv(c.a, c.b), c.div) << c.a << " / " << c.b;
        EXPECT_EQ(floorMod(c.a, c.b), c.mod) << c.a << " % " << c.b;
        EXPECT_EQ(floorDiv(c.a, c.b) * c.b + floorMod(c.a, c.b), c.a);
    }
}

} // namespace ondrel::sketch

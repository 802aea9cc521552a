#include "sketch/performance/performance.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ondrel::sketch {
namespace {

TEST(PerformedNotes, KeyAndOffsetFollowFromCents) {
    const struct {
        double cents;
        std::int64_t key;
        double offset;
    } cases[] = {{6000, 60, 0}, {6050, 60, 50}, {6075, 61, -25}, {5975, 60, -25}, {-10, 0, -10}};
    for (const auto& c : cases) {
        const PerformedNote note("melody", "Melody", TrackKind::notes, Instrument::acousticGrand(), 0, 1, c.cents, 90);
        EXPECT_EQ(note.midiNote, c.key) << c.cents;
        EXPECT_EQ(note.centsOffset, c.offset) << c.cents;
    }
}

TEST(TempoCurves, SecondsOfSteadyAndChangingBars) {
    EXPECT_EQ((TempoCurve{120, 120, 4}.seconds()), 2);
    EXPECT_NEAR((TempoCurve{120, 60, 4}.seconds()), 4 * 60 * std::log(0.5) / -60, 1e-12);
    EXPECT_NEAR((TempoCurve{120, 60, 4}.seconds()), 2.7726, 1e-4);

    const TempoCurve ramp{120, 60, 4};
    EXPECT_EQ(ramp.seconds(0), 0);
    EXPECT_EQ(ramp.seconds(-1), 0);
    EXPECT_NEAR(ramp.seconds(4), ramp.seconds(), 1e-12);
    // Past the bar the end tempo holds.
    EXPECT_NEAR(ramp.seconds(5), ramp.seconds() + 1, 1e-12);
    EXPECT_EQ((TempoCurve{90, 90, 3}.seconds(1.5)), 1);
    EXPECT_EQ(ramp.tempo(2), 90);
    EXPECT_EQ(ramp.tempo(10), 60);
    EXPECT_TRUE(ramp.changes());
    EXPECT_FALSE((TempoCurve{120, 120 + 1e-10, 4}.changes()));
}

TEST(TempoCurves, TheLogarithmIsTheFixedSeries) {
    for (double x : {0.5, 1.0, 1.5, 2.0, 10.0, 1e-300, 1e300, 4.9e-324}) {
        EXPECT_NEAR(naturalLog(x), std::log(x), 1e-12 * std::max(1.0, std::fabs(std::log(x)))) << x;
    }
    EXPECT_EQ(naturalLog(1), 0);
    EXPECT_EQ(naturalLog(0), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(naturalLog(-1)));
    EXPECT_TRUE(std::isnan(naturalLog(std::numeric_limits<double>::infinity())));
}

} // namespace
} // namespace ondrel::sketch

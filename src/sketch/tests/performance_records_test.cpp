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

TEST(PerformedNotes, TuningAndLegatoOverlap) {
    EXPECT_EQ(Tuning::cents(6, 2, 3), Tuning::cents(0, 0, 4));
    EXPECT_EQ(Tuning::cents(0, 0, 4), 6000);
    EXPECT_EQ(Tuning::split(6050), (std::pair<std::int64_t, double>{60, 50}));
    EXPECT_EQ(Tuning::split(6075), (std::pair<std::int64_t, double>{61, -25}));
    const auto joined = [](double seconds) {
        return PerformedNote("t", "T", TrackKind::notes, Instrument::acousticGrand(), 0, seconds, 6000, 90,
                             Articulation::none, false, true);
    };
    EXPECT_EQ(joined(0.004).legatoOverlapped().durationSeconds, 0.008);
    EXPECT_EQ(joined(1).legatoOverlapped().durationSeconds, 1.01);
    EXPECT_EQ(joined(2).extendedIntoNext().durationSeconds, 2.01);
    PerformedNote plain = joined(1);
    plain.joinsNext = false;
    EXPECT_EQ(plain.legatoOverlapped(), plain);
}

Performance twoBars() {
    Performance p;
    const auto note = [](double start, double length) {
        return PerformedNote("t", "T", TrackKind::notes, Instrument::acousticGrand(), start, length, 6000, 90);
    };
    p.notes = {note(0, 1), note(1, 1.5), note(2.5, 0.5)};
    p.timeline = {{0, 2, 1, 1, 1, 0, {}}, {2, 2, 2, 1, 2, 0, {}}};
    p.duration = 4;
    p.pedals = {{"b", 0.5, true}, {"a", 0.5, true}, {"a", 1, false}, {"c", 1, true}, {"c", 1.5, false},
                {"b", 3, false}};
    return p;
}

TEST(PerformedNotes, SearchingAndCutting) {
    const Performance p = twoBars();
    EXPECT_EQ(p.startSeconds(1), 0);
    EXPECT_EQ(p.startSeconds(1, 2), 2);
    EXPECT_EQ(p.startSeconds(7), std::nullopt);
    EXPECT_EQ(p.mark(0)->playedIndex, 1);
    EXPECT_EQ(p.mark(2)->playedIndex, 2);
    EXPECT_EQ(p.mark(4), std::nullopt);
    EXPECT_EQ(p.mark(-0.1), std::nullopt);

    const Performance cut = p.starting(1.5);
    ASSERT_EQ(cut.notes.size(), 2U);
    EXPECT_EQ(cut.notes[0].startSeconds, 0);
    EXPECT_EQ(cut.notes[0].durationSeconds, 1);
    EXPECT_EQ(cut.notes[1].startSeconds, 1);
    EXPECT_EQ(cut.timeline.size(), 2U);
    EXPECT_EQ(cut.timeline[0].durationSeconds, 0.5);
    EXPECT_EQ(cut.duration, 2.5);
    // The held pedal of b is pressed again at 0; a and c ended before; c's release at the
    // cut is applied, not repeated.
    EXPECT_EQ(cut.pedals, (std::vector<PedalEvent>{{"b", 0, true}, {"b", 1.5, false}}));
    // A note ending exactly at the cut is dropped.
    EXPECT_EQ(p.starting(1).notes.size(), 2U);
    EXPECT_EQ(p.starting(0), p);
    const Performance past = p.starting(9);
    EXPECT_TRUE(past.notes.empty());
    EXPECT_TRUE(past.timeline.empty());
    EXPECT_EQ(past.duration, 0);
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/chords/scale_chords.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {
Scale scaleWith(std::initializer_list<int> slots) {
    Scale scale;
    for (int s : slots) {
        scale.up |= 1U << s;
    }
    scale.down = scale.up;
    return scale;
}
using Steps = std::vector<std::int64_t>;
} // namespace

TEST(ScaleChords, DegreeTriadsAndSizes) {
    const auto major = scaleWith({0, 4, 8, 10, 14, 18, 22});
    const auto triads = ScaleChords::degreeChords(ScaleResolution(major, 0), ChordSize::triad);
    ASSERT_EQ(triads.size(), 7U);
    EXPECT_EQ(triads[0].rootSlot, 0);
    EXPECT_EQ(triads[0].steps, (Steps{0, 8, 14}));
    EXPECT_EQ(triads[1].rootSlot, 4);
    EXPECT_EQ(triads[1].steps, (Steps{0, 6, 14}));
    EXPECT_EQ(triads[6].rootSlot, 22);
    EXPECT_EQ(triads[6].steps, (Steps{0, 6, 12}));
    EXPECT_FALSE(triads[0].stacked);
    EXPECT_EQ(ScaleChords::degreeChords(ScaleResolution(major, 20), ChordSize::triad)[1].rootSlot, 0);

    const auto extended = ScaleChords::degreeChords(ScaleResolution(major, 0), ChordSize::extended);
    ASSERT_EQ(extended.size(), 21U);
    EXPECT_EQ(extended[1].extendedKind, ExtendedKind::add9);
    EXPECT_EQ(extended[1].steps, (Steps{0, 8, 14, 28}));
    EXPECT_EQ(extended[2].steps, (Steps{0, 8, 14, 22, 28}));
    EXPECT_EQ(ScaleChords::degreeChords(ScaleResolution(major, 0), ChordSize::open)[2].steps, (Steps{0, 10, 14}));

    const auto five = scaleWith({0, 4, 8, 14, 18});
    EXPECT_EQ(ScaleChords::degreeChords(ScaleResolution(five, 0), ChordSize::triad)[0].steps, (Steps{0, 8, 18}));
    EXPECT_TRUE(ScaleChords::degreeChords(ScaleResolution(five, 0), ChordSize::triad)[0].stacked);
    EXPECT_EQ(ScaleChords::degreeChords(ScaleResolution(five, 0), ChordSize::seventh)[0].steps, (Steps{0, 8, 18, 28}));
    const auto six = scaleWith({0, 4, 8, 12, 16, 20});
    EXPECT_EQ(ScaleChords::degreeChords(ScaleResolution(six, 0), ChordSize::seventh)[0].steps, (Steps{0, 8, 16}));
    EXPECT_TRUE(ScaleChords::degreeChords(ScaleResolution(scaleWith({0, 4, 8, 14}), 0), ChordSize::triad).empty());
    EXPECT_TRUE(ScaleChords::degreeChords(ScaleResolution(scaleWith({0, 2, 4, 6, 8, 10, 12, 14, 16}), 0), ChordSize::triad).empty());
}

TEST(ScaleChords, WrittenForms) {
    const ScaleResolution rast(scaleWith({0, 4, 7, 10, 14, 18, 21}), 0);
    const auto symbolOf = [&](std::int64_t root, const Steps& steps) {
        return std::get<StepContent::ChordSymbol>(ScaleChords::content(root, steps, ChordBass::root(), false, rast).value)
            .symbol;
    };
    EXPECT_EQ(symbolOf(4, {0, 6, 14}).rootName, "d");
    EXPECT_EQ(symbolOf(4, {0, 6, 14}).quality, "m");
    EXPECT_EQ(symbolOf(10, {0, 8, 14}).rootName, "f");
    EXPECT_EQ(symbolOf(10, {0, 8, 14}).quality, std::nullopt);
    EXPECT_EQ(ScaleChords::content(0, {0, 7, 14}, ChordBass::root(), false, rast),
              StepContent::noteChord({Pitch("c"), Pitch("eqf"), Pitch("g")}));
    EXPECT_EQ(symbolOf(23, {0, 8, 14}).rootName, "cqf");
    EXPECT_EQ(ScaleChords::candidate({0, 6, 12, 20})->label, "m7\u266D5");
    EXPECT_EQ(ScaleChords::candidate({0, 7, 14}), nullptr);
}

} // namespace ondrel::sketch

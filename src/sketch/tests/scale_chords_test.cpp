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
    const auto triads = ScaleChords::degreeChords(major, 0, ChordSize::triad);
    ASSERT_EQ(triads.size(), 7U);
    EXPECT_EQ(triads[0].rootSlot, 0);
    EXPECT_EQ(triads[0].steps, (Steps{0, 8, 14}));
    EXPECT_EQ(triads[1].rootSlot, 4);
    EXPECT_EQ(triads[1].steps, (Steps{0, 6, 14}));
    EXPECT_EQ(triads[6].rootSlot, 22);
    EXPECT_EQ(triads[6].steps, (Steps{0, 6, 12}));
    EXPECT_FALSE(triads[0].stacked);
    EXPECT_EQ(ScaleChords::degreeChords(major, 20, ChordSize::triad)[1].rootSlot, 0);

    const auto extended = ScaleChords::degreeChords(major, 0, ChordSize::extended);
    ASSERT_EQ(extended.size(), 21U);
    EXPECT_EQ(extended[1].extendedKind, ExtendedKind::add9);
    EXPECT_EQ(extended[1].steps, (Steps{0, 8, 14, 28}));
    EXPECT_EQ(extended[2].steps, (Steps{0, 8, 14, 22, 28}));
    EXPECT_EQ(ScaleChords::degreeChords(major, 0, ChordSize::open)[2].steps, (Steps{0, 10, 14}));

    const auto five = scaleWith({0, 4, 8, 14, 18});
    EXPECT_EQ(ScaleChords::degreeChords(five, 0, ChordSize::triad)[0].steps, (Steps{0, 8, 18}));
    EXPECT_TRUE(ScaleChords::degreeChords(five, 0, ChordSize::triad)[0].stacked);
    EXPECT_EQ(ScaleChords::degreeChords(five, 0, ChordSize::seventh)[0].steps, (Steps{0, 8, 18, 28}));
    const auto six = scaleWith({0, 4, 8, 12, 16, 20});
    EXPECT_EQ(ScaleChords::degreeChords(six, 0, ChordSize::seventh)[0].steps, (Steps{0, 8, 16}));
    EXPECT_TRUE(ScaleChords::degreeChords(scaleWith({0, 4, 8, 14}), 0, ChordSize::triad).empty());
    EXPECT_TRUE(ScaleChords::degreeChords(scaleWith({0, 2, 4, 6, 8, 10, 12, 14, 16}), 0, ChordSize::triad).empty());
}

TEST(ScaleChords, WrittenForms) {
    const auto rast = scaleWith({0, 4, 7, 10, 14, 18, 21});
    const auto minor = ScaleChords::degreeChord(4, {0, 6, 14}, rast, 0);
    EXPECT_TRUE(minor.isSymbol);
    EXPECT_EQ(minor.rootName, "d");
    EXPECT_EQ(minor.quality, "m");
    const auto major = ScaleChords::degreeChord(10, {0, 8, 14}, rast, 0);
    EXPECT_EQ(major.rootName, "f");
    EXPECT_EQ(major.quality, std::nullopt);
    const auto neutral = ScaleChords::degreeChord(0, {0, 7, 14}, rast, 0);
    EXPECT_FALSE(neutral.isSymbol);
    EXPECT_EQ(neutral.notes, (std::vector<Pitch>{Pitch("c"), Pitch("eqf"), Pitch("g")}));
    EXPECT_EQ(ScaleChords::degreeChord(23, {0, 8, 14}, rast, 0).rootName, "cqf");
    EXPECT_EQ(ScaleChords::candidate({0, 6, 12, 20})->label, "m7\u266D5");
    EXPECT_EQ(ScaleChords::candidate({0, 7, 14}), nullptr);
}

} // namespace ondrel::sketch

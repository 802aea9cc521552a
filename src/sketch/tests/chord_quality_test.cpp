#include "sketch/values/chord_quality.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(ChordQuality, IntervalsOfWrittenQualities) {
    struct Case {
        std::optional<std::string> quality;
        std::vector<int> intervals;
    };
    const Case cases[] = {
        {std::nullopt, {0, 8, 14}},      {"", {0, 8, 14}},
        {"m", {0, 6, 14}},               {"7", {0, 8, 14, 20}},
        {"maj7", {0, 8, 14, 22}},        {"maj", {0, 8, 14, 22}},
        {"m7", {0, 6, 14, 20}},          {"m7+", {0, 6, 14, 22}},
        {"dim", {0, 6, 12}},             {"dim7", {0, 6, 12, 18}},
        {"m7.5-", {0, 6, 12, 20}},       {"aug", {0, 8, 16}},
        {"5+", {0, 8, 16}},              {"sus", {0, 10, 14}},
        {"sus4", {0, 10, 14}},           {"sus2", {0, 4, 14}},
        {"7sus4", {0, 10, 14, 20}},      {"6", {0, 8, 14, 18}},
        {"9", {0, 8, 14, 20, 28}},       {"7.9-", {0, 8, 14, 20, 26}},
        {"13", {0, 8, 14, 20, 28, 42}},  {"m13", {0, 6, 14, 20, 28, 34, 42}},
        {"13.11", {0, 8, 14, 20, 28, 34, 42}},
        {"5", {0, 14}},                  {"1", {0}},
        {"1.5", {0, 14}},                {"9^7", {0, 8, 14, 28}},
        {"9^7,5", {0, 8, 28}},           {"maj7.7+", {0, 8, 14, 24}},
        {"07", {0, 8, 14, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChordQualityParser::intervals(c.quality), c.intervals) << c.quality.value_or("(none)");
    }
}

TEST(ChordQuality, RefusesTextsOutsideTheSyntax) {
    for (const char* text : {"mmaj7", "msus4", "3+", "8", "113", "^", "7^5x", "M7", ".8", "7 9", "77",
                             "7^5,"}) {
        EXPECT_FALSE(ChordQualityParser::parse(text)) << text;
        EXPECT_FALSE(ChordQualityParser::intervals(std::string(text))) << text;
    }
}

TEST(ChordQuality, SpecRecordsWhatWasWritten) {
    auto spec = ChordQualityParser::parse("m7.9+^5");
    ASSERT_TRUE(spec);
    EXPECT_TRUE(spec->minor);
    EXPECT_EQ(spec->number, 7);
    ASSERT_EQ(spec->added.size(), 1U);
    EXPECT_EQ(spec->added[0], (ChordQualityParser::Added{9, 2}));
    EXPECT_EQ(spec->removed, std::vector<int>{5});
    EXPECT_EQ(ChordQualityParser::parse(""), ChordQualityParser::Spec{});
    EXPECT_EQ(ChordQualityParser::defaultIntervals(), (std::vector<int>{0, 8, 14}));
}

} // namespace ondrel::sketch

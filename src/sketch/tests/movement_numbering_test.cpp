#include "sketch/model/movement_numbering.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(MovementNumbering, NumberWords) {
    EXPECT_FALSE(MovementNames::numberWord(0));
    EXPECT_FALSE(MovementNames::numberWord(100));
    EXPECT_EQ(MovementNames::numberWord(1), "One");
    EXPECT_EQ(MovementNames::numberWord(10), "Ten");
    EXPECT_EQ(MovementNames::numberWord(19), "Nineteen");
    EXPECT_EQ(MovementNames::numberWord(20), "Twenty");
    EXPECT_EQ(MovementNames::numberWord(21), "TwentyOne");
    EXPECT_EQ(MovementNames::numberWord(30), "Thirty");
    EXPECT_EQ(MovementNames::numberWord(99), "NinetyNine");
    EXPECT_EQ(MovementNames::suffixed("subtitle", 2), "subtitleTwo");
    EXPECT_FALSE(MovementNames::suffixed("subtitle", 0));
}

TEST(MovementNumbering, SplitFindsTheLongestSuffixWithinTheCount) {
    using Split = std::pair<std::optional<std::string>, int>;
    EXPECT_EQ(MovementNames::split("titleOne", 0), (Split{"title", 1}));
    EXPECT_EQ(MovementNames::split("composerTwelve", 12), (Split{"composer", 12}));
    EXPECT_EQ(MovementNames::split("composerTwelve", 11), (Split{std::nullopt, 0}));
    EXPECT_EQ(MovementNames::split("titleTwentyOne", 21), (Split{"title", 21}));
    EXPECT_EQ(MovementNames::split("titleTwentyOne", 5), (Split{"titleTwenty", 1}));
    EXPECT_EQ(MovementNames::split("opusSeventeen", 40), (Split{"opus", 17}));
    EXPECT_EQ(MovementNames::split("opusSeventeen", 16), (Split{std::nullopt, 0}));
    EXPECT_EQ(MovementNames::split("Two", 5), (Split{std::nullopt, 0}));
    EXPECT_EQ(MovementNames::split("pieceThree", 2), (Split{std::nullopt, 0}));
    EXPECT_EQ(MovementNames::split("titletwo", 2), (Split{std::nullopt, 0}));
}

TEST(MovementNumbering, RomanNumerals) {
    EXPECT_EQ(romanNumeral(0), "");
    EXPECT_EQ(romanNumeral(-3), "");
    EXPECT_EQ(romanNumeral(4), "IV");
    EXPECT_EQ(romanNumeral(9), "IX");
    EXPECT_EQ(romanNumeral(49), "XLIX");
    EXPECT_EQ(romanNumeral(1994), "MCMXCIV");
}

TEST(MovementNumbering, BarNumberCommandsReadBack) {
    EXPECT_EQ(barNumberCommand(false), "\\set Score.currentBarNumber = #1");
    EXPECT_EQ(barNumberCommand(true), "\\set Score.currentBarNumber = #0");
    EXPECT_EQ(barNumber(barNumberCommand(false)), 1);
    EXPECT_EQ(barNumber(barNumberCommand(true)), 0);
    EXPECT_EQ(barNumber("\\set Score.currentBarNumber = 12"), 12);
    EXPECT_EQ(barNumber("\\set  Score.currentBarNumber=#3"), 3);
    EXPECT_EQ(barNumber("\\set\tScore.currentBarNumber =  #007"), 7);
    for (const char* text : {" \\set Score.currentBarNumber = #0", "\\set Score.currentBarNumber = #0 ",
                             "\\set Score.currentBarNumber = #-1", "\\set Score.currentBarNumber = #1x",
                             "\\setScore.currentBarNumber = #1", "\\set Score.currentBarNumber = #",
                             "\\set Score.currentBarNumber = #99999999999999999999", "\\bar \"|.\""}) {
        EXPECT_FALSE(barNumber(text)) << text;
    }
}

} // namespace ondrel::sketch

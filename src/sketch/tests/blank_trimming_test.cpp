#include "sketch/pitch/blank_trimming.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(BlankTrimming, EmptyAndAllBlankTexts) {
    for (bool breaks : {false, true}) {
        EXPECT_EQ(firstNonBlankIndex("", breaks), std::nullopt);
        EXPECT_EQ(lastNonBlankIndex("", breaks), std::nullopt);
        EXPECT_EQ(firstNonBlankIndex(" \t\u00A0\u3000", breaks), std::nullopt);
        EXPECT_EQ(lastNonBlankIndex(" \t\u00A0\u3000", breaks), std::nullopt);
        EXPECT_EQ(trimmed(" \t ", breaks), "");
    }
}

TEST(BlankTrimming, TrimsSpaceSeparatorsAndOptionallyLineBreaks) {
    struct Case { const char* text; bool breaks; const char* expected; };
    const Case cases[] = {
        {"\u00A0abc\u3000", false, "abc"},
        {"\u2000a b\u202F\t", false, "a b"},
        {"\u200Babc\u200B", false, "\u200Babc\u200B"}, // zero width space is not a blank
        {"abc\n", false, "abc\n"},
        {"abc\n", true, "abc"},
        {"\r\n\u2028abc\u0085\u2029", true, "abc"},
        {"\x1C" "abc\x1E", true, "\x1C" "abc\x1E"},
        {" \u0301x", false, "\u0301x"}, // the lone combining mark stays
        {"\u00E9", false, "\u00E9"},
        {"x\xFF ", false, "x\xFF"}, // ill-formed bytes are kept, not blank
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmed(c.text, c.breaks), c.expected) << c.text;
    }
    EXPECT_EQ(firstNonBlankIndex("\u3000ab", false), 3U);
    EXPECT_EQ(lastNonBlankIndex("a\u00E9\u3000", false), 1U);
}

} // namespace ondrel::sketch

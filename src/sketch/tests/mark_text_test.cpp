#include "sketch/values/mark_text.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

TEST(MarkNameSets, SizesAndUnion) {
    EXPECT_EQ(dynamicMarkNames().size(), 20u);
    EXPECT_EQ(hairpinWords().size(), 6u);
    EXPECT_EQ(hairpinEndWords().size(), 3u);
    EXPECT_EQ(articulationMarkNames().size(), 35u);
    EXPECT_EQ(spannerMarkNames().size(), 14u);
    EXPECT_EQ(knownMarkNames().size(), 76u);
    EXPECT_EQ(spanMarkTokens().size(), 9u);
    for (const auto& name : hairpinEndWords()) EXPECT_TRUE(hairpinWords().contains(name));
    EXPECT_TRUE(knownMarkNames().contains("breathe"));
    EXPECT_TRUE(knownMarkNames().contains("sfz"));
    EXPECT_FALSE(knownMarkNames().contains("\\staccato"));
    EXPECT_TRUE(spanMarkTokens().contains("\\!"));
}

TEST(MarkValueEnd, Forms) {
    struct Case {
        const char* text;
        std::optional<std::size_t> end;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"\"a b\" rest", 5},
        {"\"open", std::nullopt},
        {"\"a\\\" b\"", 4},  // a backslash does not escape a quote
        {"#red (", 4},
        {"#'(1 (2 3)) x", 11},
        {"#'(1 2", std::nullopt},
        {"##f", 3},
        {"#'", 2},
        {"red x", 3},
        {"red", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(markValueEnd(c.text), c.end) << c.text;
}

TEST(SplitMarkTweaks, SplitsAndMergesDirection) {
    auto split = splitMarkTweaks("^\\tweak color #red (");
    ASSERT_TRUE(split);
    EXPECT_EQ(split->tweaks, std::vector<std::string>{"\\tweak color #red"});
    EXPECT_EQ(split->rest, "^(");
    EXPECT_EQ(markName("^\\tweak color #red ("), "(");

    // Neutral outer prefix keeps the inner "-" text; an up prefix replaces it.
    EXPECT_EQ(splitMarkTweaks("-\\tweak color #red ->")->rest, "->");
    EXPECT_EQ(splitMarkTweaks("^\\tweak color #red ->")->rest, "^>");
    EXPECT_EQ(splitMarkTweaks("^\\tweak color #red _>")->rest, "_>");
    EXPECT_EQ(splitMarkTweaks("-\\tweak color #red _>")->rest, "_>");
    EXPECT_EQ(splitMarkTweaks("_\\tweak color #red \\accent")->rest, "_\\accent");

    auto two = splitMarkTweaks("-\\tweak   color   #red  \\tweak X-offset #'(1 . 2) \\fermata");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->tweaks,
              (std::vector<std::string>{"\\tweak color #red", "\\tweak X-offset #'(1 . 2)"}));
    EXPECT_EQ(two->rest, "\\fermata");

    auto quoted = splitMarkTweaks("-\\tweak text \"a b c\" \\f");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->tweaks, std::vector<std::string>{"\\tweak text \"a b c\""});
}

TEST(SplitMarkTweaks, GivesNone) {
    const char* cases[] = {
        "",
        "\\tweak color #red (",          // no direction
        "-\\tweak color #red",           // tweaks only
        "-\\tweak color #red ",          // tweaks only, trailing space
        "-\\tweak text \"open \\f",      // unclosed quote
        "-\\tweak offset #'(1 2 \\f",    // unclosed parenthesis
        "-\\tweakcolor #red (",          // \tweak directly followed by a letter
        "-\\tweak color",                // no space after the name
        "-.",
    };
    for (const char* c : cases) EXPECT_FALSE(splitMarkTweaks(c)) << c;
}

TEST(MarkWithoutTweaks, OneLayer) {
    EXPECT_EQ(markWithoutTweaks("_\\parenthesize \\fermata"),
              (MarkWithoutTweaks{"_\\fermata", true}));
    EXPECT_EQ(markWithoutTweaks("_\\parenthesize\\fermata"),
              (MarkWithoutTweaks{"_\\parenthesize\\fermata", false}));
    EXPECT_EQ(markWithoutTweaks("-\\parenthesize  -."), (MarkWithoutTweaks{"-.", true}));
    EXPECT_EQ(markWithoutTweaks("^\\parenthesize -."), (MarkWithoutTweaks{"^.", true}));
    EXPECT_EQ(markWithoutTweaks("-\\parenthesize "), (MarkWithoutTweaks{"-\\parenthesize ", false}));
    EXPECT_EQ(markWithoutTweaks("^\\tweak color #red \\accent"),
              (MarkWithoutTweaks{"^\\accent", false}));
    EXPECT_EQ(markWithoutTweaks("-\\tweak color #red -\\parenthesize \\accent"),
              (MarkWithoutTweaks{"-\\parenthesize \\accent", false}));
    EXPECT_EQ(markWithoutTweaks("\\f"), (MarkWithoutTweaks{"\\f", false}));
}

TEST(ParenthesizedMark, Insertion) {
    EXPECT_EQ(parenthesizedMark("^\\fermata"), "^\\parenthesize \\fermata");
    EXPECT_EQ(parenthesizedMark("_("), "_\\parenthesize (");
    EXPECT_EQ(parenthesizedMark("-."), "-\\parenthesize -.");
    EXPECT_EQ(parenthesizedMark("^."), "-\\parenthesize ^.");
    EXPECT_EQ(parenthesizedMark("\\f"), "-\\parenthesize \\f");
    EXPECT_EQ(parenthesizedMark(""), "-\\parenthesize ");
}

TEST(MarkName, SpanTokens) {
    EXPECT_EQ(markName("-\\parenthesize ("), "(");
    EXPECT_EQ(markName("^\\<"), "\\<");
    EXPECT_EQ(markName("-\\!"), "\\!");
    EXPECT_EQ(markName("("), std::nullopt);  // bare token without direction or prefix
    EXPECT_EQ(markName("-."), std::nullopt);
    EXPECT_EQ(markName("^\\fermata"), std::nullopt);
}

TEST(MarkIsHidden, StencilFalse) {
    EXPECT_TRUE(markIsHidden("-\\tweak stencil ##f \\accent"));
    EXPECT_TRUE(markIsHidden("-\\tweak color #red \\tweak stencil ##f ("));
    EXPECT_FALSE(markIsHidden("-\\tweak stencil ##t \\accent"));
    EXPECT_FALSE(markIsHidden("-\\accent"));
}

TEST(MarkText, WholeCharacters) {
    // A combining mark on the direction makes it another character.
    EXPECT_FALSE(splitMarkTweaks("-\u0301\\tweak color #red ("));
    EXPECT_EQ(markValueEnd("\"é ü\" x"), std::string("\"é ü\"").size());
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/text/unicode_text.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch::text {
namespace {

// Each sample with its length in every unit.
struct Sample {
    const char* label;
    std::string text;
    std::size_t bytes, utf16, scalars, characters;
};

const Sample samples[] = {
    {"ascii", "c4 d8 e", 7, 7, 7, 7},
    {"precomposed accent", "caf\u00e9", 5, 4, 4, 4},
    {"combining accent", "cafe\u0301", 6, 5, 5, 4},
    {"cjk", "\u97f3\u697d", 6, 2, 2, 2},
    {"emoji outside the BMP", "a\U0001F3B5b", 6, 4, 3, 3},
    {"emoji with skin tone", "\U0001F44D\U0001F3FD", 8, 4, 2, 1},
    {"zwj family", "\U0001F468\u200D\U0001F469\u200D\U0001F467", 18, 8, 5, 1},
    {"flag", "\U0001F1EB\U0001F1F7", 8, 4, 2, 1},
    {"cr lf is one character", "a\r\nb", 4, 4, 4, 3},
    {"lone cr", "a\rb", 3, 3, 3, 3},
    {"lf cr is two", "\n\r", 2, 2, 2, 2},
    {"empty", "", 0, 0, 0, 0},
};

TEST(UnicodeText, LengthsInEveryUnit) {
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.label);
        EXPECT_EQ(s.text.size(), s.bytes);
        EXPECT_EQ(utf16Length(s.text), s.utf16);
        EXPECT_EQ(toUtf16(s.text).size(), s.utf16);
        EXPECT_EQ(scalarCount(s.text), s.scalars);
        EXPECT_EQ(scalars(s.text).size(), s.scalars);
        EXPECT_EQ(characterCount(s.text), s.characters);
        EXPECT_TRUE(isValidUtf8(s.text));
        EXPECT_EQ(fromUtf16(toUtf16(s.text)), s.text);
    }
}

// Every character's place agrees with the separate offset conversions.
TEST(UnicodeText, CharacterSpansAgreeWithConversions) {
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.label);
        const auto spans = characters(s.text);
        ASSERT_EQ(spans.size(), s.characters);
        std::size_t index = 0;
        std::string rebuilt;
        for (const CharacterSpan& span : spans) {
            EXPECT_EQ(span.utf16Offset, utf16OffsetOfByte(s.text, span.byteOffset));
            EXPECT_EQ(span.scalarIndex, scalarIndexOfByte(s.text, span.byteOffset));
            EXPECT_EQ(characterIndexOfByte(s.text, span.byteOffset), index);
            EXPECT_EQ(byteOffsetOfUtf16(s.text, span.utf16Offset), span.byteOffset);
            EXPECT_EQ(byteOffsetOfScalar(s.text, span.scalarIndex), span.byteOffset);
            EXPECT_EQ(byteOffsetOfCharacter(s.text, index), span.byteOffset);
            EXPECT_EQ(sliceUtf16(s.text, span.utf16Offset, span.utf16Offset + span.utf16Length),
                      std::string(span.in(s.text)));
            rebuilt += span.in(s.text);
            ++index;
        }
        EXPECT_EQ(rebuilt, s.text);
        EXPECT_EQ(byteOffsetOfCharacter(s.text, s.characters), s.text.size());
        EXPECT_EQ(byteOffsetOfCharacter(s.text, s.characters + 1), std::nullopt);
        EXPECT_EQ(byteOffsetOfUtf16(s.text, s.utf16 + 1), std::nullopt);
        EXPECT_EQ(byteOffsetOfScalar(s.text, s.scalars + 1), std::nullopt);
    }
}

TEST(UnicodeText, OffsetsInsideAScalarOrCharacter) {
    const std::string text = "x\U0001F44D\U0001F3FDy";  // x, thumbs up with tone, y
    EXPECT_EQ(utf16OffsetOfByte(text, 2), 1u);  // inside the first emoji: its start
    EXPECT_EQ(scalarIndexOfByte(text, 6), 2u);  // inside the modifier
    EXPECT_EQ(characterIndexOfByte(text, 6), 1u);
    EXPECT_EQ(characterIndexOfByte(text, 9), 2u);
    EXPECT_EQ(characterIndexOfByte(text, 100), 3u);
    EXPECT_EQ(byteOffsetOfUtf16(text, 2), std::nullopt);  // between surrogate halves
    EXPECT_EQ(byteOffsetOfUtf16(text, 3), 5u);
}

TEST(UnicodeText, SlicingThatSplitsASurrogatePairGivesReplacement) {
    const std::string text = "a\U0001F3B5b";
    EXPECT_EQ(sliceUtf16(text, 0, 2), "a\uFFFD");
    EXPECT_EQ(sliceUtf16(text, 2, 4), "\uFFFDb");
    EXPECT_EQ(sliceUtf16(text, 1, 3), "\U0001F3B5");
    EXPECT_EQ(sliceUtf16(text, 3, 99), "b");
    EXPECT_EQ(sliceUtf16(text, 9, 2), "");
    EXPECT_EQ(sliceUtf16(text, 2, 3), "\uFFFD");  // the trail half alone
    EXPECT_EQ(sliceUtf16(text, 0, 4), text);
    // Invalid bytes inside the slice read as U+FFFD, one per unit.
    EXPECT_EQ(sliceUtf16("x\xC3y\x80", 0, 4), "x\uFFFDy\uFFFD");
    EXPECT_EQ(sliceUtf16("x\xC3y\x80", 1, 2), "\uFFFD");
}

TEST(UnicodeText, InvalidUtf8ReadsAsReplacementEverywhere) {
    struct Case {
        const char* label;
        std::string text;
        std::string repaired;
        std::size_t scalars;
    };
    const Case cases[] = {
        {"lone continuation", "a\x80z", "a\uFFFDz", 3},
        {"truncated sequence", "a\xE2\x82", "a\uFFFD", 2},
        {"overlong", "\xC0\xAF", "\uFFFD\uFFFD", 2},
        {"encoded surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(isValidUtf8(c.text));
        EXPECT_EQ(repairedUtf8(c.text), c.repaired);
        EXPECT_EQ(scalarCount(c.text), c.scalars);
        EXPECT_EQ(utf16Length(c.text), c.scalars);
        EXPECT_EQ(fromUtf16(toUtf16(c.text)), c.repaired);
        std::size_t bytes = 0;
        for (const CharacterSpan& span : characters(c.text)) {
            EXPECT_EQ(span.byteOffset, bytes);
            bytes += span.byteLength;
        }
        EXPECT_EQ(bytes, c.text.size());
    }
    // A real U+FFFD in the text is valid.
    EXPECT_TRUE(isValidUtf8("\uFFFD"));
    EXPECT_TRUE(decodeScalar("\uFFFD", 0).valid);
}

TEST(UnicodeText, LoneSurrogatesFromUtf16BecomeReplacement) {
    EXPECT_EQ(fromUtf16(u"a\xD83C"), "a\uFFFD");
    EXPECT_EQ(fromUtf16(u"\xDFB5z"), "\uFFFDz");
}

TEST(UnicodeText, PropertiesAreUnicodes) {
    for (char32_t c : {U' ', U'\t', U'\n', U'\r', U'\u00A0', U'\u2003', U'\u3000', U'\u2028',
                       U'\u0085'}) {
        EXPECT_TRUE(isWhiteSpace(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U'0', U'\u200B', U'\uFEFF'}) {
        EXPECT_FALSE(isWhiteSpace(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'a', U'Z', U'\u00E9', U'\u97F3', U'\u05D0'}) {
        EXPECT_TRUE(isLetter(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'1', U'_', U'\u0301', U'\U0001F3B5'}) {
        EXPECT_FALSE(isLetter(c)) << static_cast<unsigned>(c);
    }
    EXPECT_TRUE(isDecimalDigit(U'\u0663'));
    EXPECT_TRUE(isNumeric(U'\u00BD'));
    EXPECT_FALSE(isDecimalDigit(U'\u00BD'));
    for (char32_t c : {U'\n', U'\v', U'\f', U'\r', U'\u0085', U'\u2028', U'\u2029'}) {
        EXPECT_TRUE(isLineBreak(c)) << static_cast<unsigned>(c);
    }
    EXPECT_FALSE(isLineBreak(U' '));
    EXPECT_TRUE(isLineBreak(std::string_view("\r\n")));
}

TEST(UnicodeText, TrimmingAndLowerCasing) {
    EXPECT_EQ(trimmedWhiteSpace("\u3000 \tc d\u00A0\r\n"), "c d");
    EXPECT_EQ(trimmedWhiteSpace(" \n "), "");
    EXPECT_EQ(trimmedWhiteSpace("\u200Bx"), "\u200Bx");
    EXPECT_EQ(lowercased("\u00C9TUDE \u0130"), "\u00E9tude i\u0307");
}

} // namespace
} // namespace ondrel::sketch::text

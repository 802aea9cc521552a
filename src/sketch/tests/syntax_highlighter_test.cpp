#include "sketch/syntax/syntax_highlighter.hpp"
#include "sketch/text/unicode_text.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using V = std::vector<std::string>;

// Each span as "role text".
V spans(std::string_view text) {
    V out;
    for (const auto& s : SyntaxHighlighter::highlight(text)) {
        out.push_back(std::string(rawValue(s.role)) + " " +
                      text::sliceUtf16(text, static_cast<std::size_t>(s.utf16Range.lowerBound),
                                       static_cast<std::size_t>(s.utf16Range.upperBound)));
    }
    return out;
}

TEST(SyntaxHighlighter, RepresentativeSketch) {
    const std::string text =
        "\\version \"2.24.0\"\n"
        "\\include \"arabic.vd\"\n"
        "\\header { title = \"Caf\u00e9 \U0001F3B5\" }\n"
        "% sketch: kind=notes\n"
        "% 1-4\n"
        "form = { \\time 3/4 \\key d \\major \\repeat volta 2 { s2.*4 } \\fine }\n"
        "motif = { cqs'8.[ d] e4~ e4:16 | <c e g>2-> r4\\fermata R2.*2/3 }\n"
        "melody = { \\tempo \"Lento\" 4 = 60 \\motif f'4^\"dolce\" g-\\tweak color #red ( a) \\transposition bf }\n"
        "harmony = \\chordmode { c2:m7/g c:7 }\n"
        "words = \\lyricmode { la -- \"l\u00e0\" __ \\skip }\n"
        "\\score { \\new Staff \\form \\melody \\foo }\n";
    EXPECT_EQ(spans(text),
              (V{"command \\version", "string \"2.24.0\"",
                 "command \\include", "string \"arabic.vd\"",
                 "command \\header", "punctuation {", "variable title", "assignment =",
                 "string \"Caf\u00e9 \U0001F3B5\"", "punctuation }",
                 "dataComment % sketch: kind=notes",
                 "plainComment % 1-4",
                 "variable form", "assignment =", "punctuation {", "setting \\time", "number 3",
                 "punctuation /", "number 4", "setting \\key", "noteName d", "keyMode \\major",
                 "formKeyword \\repeat", "command volta", "number 2", "punctuation {", "spacer s",
                 "duration 2.*4", "punctuation }", "formKeyword \\fine", "punctuation }",
                 "variable motif", "assignment =", "punctuation {", "quarterToneNoteName cqs'",
                 "duration 8.", "mark [", "noteName d", "mark ]", "noteName e", "duration 4", "tie ~",
                 "noteName e", "duration 4", "mark :16", "barCheck |", "chordBrackets <", "noteName c",
                 "noteName e", "noteName g", "chordBrackets >", "duration 2", "mark ->", "rest r",
                 "duration 4", "mark \\fermata", "rest R", "duration 2.*2/3", "punctuation }",
                 "variable melody", "assignment =", "punctuation {", "setting \\tempo", "string \"Lento\"",
                 "number 4", "assignment =", "number 60", "variable \\motif", "noteName f'", "duration 4",
                 "mark ^\"dolce\"", "noteName g", "mark -\\tweak color #red (", "noteName a", "mark )",
                 "disallowedCommand \\transposition", "noteName bf", "punctuation }",
                 "variable harmony", "assignment =", "command \\chordmode", "punctuation {", "noteName c",
                 "duration 2", "chordQuality :m7", "chordBass /g", "noteName c", "chordQuality :7",
                 "punctuation }",
                 "variable words", "assignment =", "command \\lyricmode", "punctuation {", "lyricText la",
                 "punctuation --", "string \"l\u00e0\"", "punctuation __", "command \\skip", "punctuation }",
                 "command \\score", "punctuation {", "command \\new", "command Staff", "unknownCommand \\form",
                 "unknownCommand \\melody", "unknownCommand \\foo", "punctuation }"}));
}

TEST(SyntaxHighlighter, EdgeCases) {
    EXPECT_TRUE(spans("").empty());
    EXPECT_EQ(spans("c \"ab"), (V{"noteName c", "error \"ab"}));
    EXPECT_EQ(spans("c4.."), (V{"noteName c", "duration 4.."}));
    EXPECT_EQ(spans("c 4"), (V{"noteName c", "number 4"}));
    EXPECT_EQ(spans("c4*2/3"), (V{"noteName c", "duration 4*2/3"}));
    EXPECT_EQ(spans("c4*2"), (V{"noteName c", "duration 4*2"}));
    EXPECT_EQ(spans("c4* d"), (V{"noteName c", "duration 4", "punctuation *", "noteName d"}));
    EXPECT_EQ(spans("c4:7"), (V{"noteName c", "duration 4", "chordQuality :7"}));
    EXPECT_EQ(spans("c4 -."), (V{"noteName c", "duration 4", "mark -."}));
    EXPECT_EQ(spans("{ -."), (V{"punctuation {", "punctuation -", "punctuation ."}));
    EXPECT_EQ(spans("| \\fermata"), (V{"barCheck |", "unknownCommand \\fermata"}));
    EXPECT_EQ(spans("c\\fermata"), (V{"noteName c", "mark \\fermata"}));
    EXPECT_EQ(spans("ph = { c } \\transpose c d \\ph"),
              (V{"variable ph", "assignment =", "punctuation {", "noteName c", "punctuation }", "command \\transpose",
                 "noteName c", "noteName d", "variable \\ph"}));
    EXPECT_EQ(spans("\\transpose c d { c }"),
              (V{"disallowedCommand \\transpose", "noteName c", "noteName d", "punctuation {", "noteName c",
                 "punctuation }"}));
    EXPECT_EQ(spans("c-\\parenthesize -> d_\\markup { a b } e^\\parenthesize\\f"),
              (V{"noteName c", "mark -\\parenthesize ->", "noteName d", "mark _\\markup { a b }", "noteName e",
                 "mark ^\\parenthesize\\f"}));
    EXPECT_EQ(spans("c-\\tweak color #red"), (V{"noteName c", "mark -\\tweak color #red"}));
    EXPECT_EQ(spans("c-\\tweak color #red d"), (V{"noteName c", "mark -\\tweak color #red", "noteName d"}));
    EXPECT_EQ(spans("c:32a c:8 d:9"),
              (V{"noteName c", "chordQuality :32a", "noteName c", "mark :8", "noteName d", "chordQuality :9"}));
    EXPECT_EQ(spans("c \\breve c\\breve."), (V{"noteName c", "duration \\breve", "noteName c", "duration \\breve."}));
    EXPECT_EQ(spans("<6 \\+>"), (V{"chordBrackets <", "number 6", "punctuation \\+", "chordBrackets >"}));
    EXPECT_EQ(spans("\\lyricsto \"v\" { a %{ x %} b % y\n\\\u00e9t\u00e9 }"),
              (V{"command \\lyricsto", "string \"v\"", "punctuation {", "lyricText a", "plainComment %{ x %}",
                 "lyricText b", "plainComment % y", "command \\\u00e9t\u00e9", "punctuation }"}));
}

TEST(HighlightRoles, RawValues) {
    const auto all = allCases<HighlightRole>();
    ASSERT_EQ(all.size(), 27u);
    for (auto role : all) EXPECT_EQ(fromRawValue<HighlightRole>(rawValue(role)), role);
    EXPECT_EQ(fromRawValue<HighlightRole>("FormKeyword"), std::nullopt);
    EXPECT_EQ(rawValue(HighlightRole::quarterToneNoteName), "quarterToneNoteName");
}

} // namespace
} // namespace ondrel::sketch

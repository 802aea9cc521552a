#include "sketch/syntax/tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace ondrel::sketch {
namespace {

using K = Token::Kind;

// A compact view of a token for comparisons: kind text, position, range, glued.
std::string show(const Token& t) {
    std::string kind;
    if (auto* c = t.get<K::Comment>()) {
        kind = "comment{" + std::get<DialectComment::Kind::Sketch>(c->kind.value).text + "}";
    } else if (t.is<K::PlainComment>()) {
        kind = t.isBarNumbers ? "plain#" : "plain";
    } else if (t.is<K::Error>()) {
        kind = "error";
    } else if (t.is<K::String>()) {
        kind = "str" + t.kind.sourceText();
    } else if (t.is<K::LyricText>()) {
        kind = "lyric{" + t.kind.sourceText() + "}";
    } else {
        kind = t.kind.sourceText();
    }
    return kind + "@" + std::to_string(t.line) + ":" + std::to_string(t.column) + "[" +
           std::to_string(t.utf16Range.lowerBound) + "," + std::to_string(t.utf16Range.upperBound) +
           ")" + (t.glued ? "g" : "");
}

std::vector<std::string> shows(std::string_view text, Tokenizer::Options options = {}) {
    std::vector<std::string> out;
    for (const auto& t : Tokenizer::tokenize(text, options)) out.push_back(show(t));
    return out;
}

using V = std::vector<std::string>;

TEST(Tokenizer, GluedAndPositions) {
    EXPECT_EQ(shows("c4"), (V{"c@1:1[0,1)", "4@1:2[1,2)g"}));
    EXPECT_EQ(shows("c 4"), (V{"c@1:1[0,1)", "4@1:3[2,3)"}));
    EXPECT_EQ(shows("c%{x%}4"), (V{"c@1:1[0,1)", "4@1:7[6,7)"}));
    EXPECT_EQ(shows("c\r\nd"), (V{"c@1:1[0,1)", "d@2:1[3,4)"}));
    EXPECT_EQ(shows("\tc\u2028d"), (V{"c@1:2[1,2)", "d@2:1[3,4)"}));
    EXPECT_TRUE(shows("").empty());
    EXPECT_TRUE(shows(" \n\t\r\n").empty());
    EXPECT_TRUE(shows("% just words").empty());
}

// Accents, CJK and emoji inside strings and comments: columns count characters,
// ranges count UTF-16 units.
TEST(Tokenizer, UnicodePositions) {
    const std::string text =
        "title = \"Caf\u00e9 e\u0301t\u00e9\" % \u00e9t\u00e9 \u97f3\u697d\n"
        "\\mark \"\u97f3\u697d\U0001F3B5\" c'4 %{ \U0001F600 %} d\n"
        "% sketch: name=\u30d4\u30a2\u30ce\U0001F3B9\n"
        "e";
    EXPECT_EQ(shows(text, Tokenizer::Options::editor()),
              (V{"title@1:1[0,5)", "=@1:7[6,7)", "str\"Caf\u00e9 e\u0301t\u00e9\"@1:9[8,19)",
                 "plain@1:20[20,28)", "\\mark@2:1[29,34)",
                 "str\"\u97f3\u697d\U0001F3B5\"@2:7[35,41)", "c'@2:13[42,44)", "4@2:15[44,45)g",
                 "plain@2:17[46,54)", "d@2:25[55,56)",
                 "comment{name=\u30d4\u30a2\u30ce\U0001F3B9}@3:1[57,77)", "e@4:1[78,79)"}));
}

TEST(Tokenizer, SketchComments) {
    EXPECT_EQ(shows("%sketch:range=c4-c6"), (V{"comment{range=c4-c6}@1:1[0,19)"}));
    EXPECT_EQ(shows("%   sketch:   range=c4-c6   \nc"),
              (V{"comment{range=c4-c6}@1:1[0,28)", "c@2:1[29,30)"}));
    EXPECT_TRUE(shows("% Sketch: range=c4").empty());
    EXPECT_EQ(shows("% Sketch: x", Tokenizer::Options::editor()), (V{"plain@1:1[0,11)"}));
    EXPECT_EQ(shows("%{ a %{ b %} c %}", Tokenizer::Options::editor()),
              (V{"plain@1:1[0,12)", "c@1:14[13,14)", "plain@1:16[15,17)"}));
}

TEST(Tokenizer, BarNumberComments) {
    for (const char* yes : {"12", "1-4", " 5 \u2013 8 ", "1-4 / 9-12", "3/4/5", "1 -4"}) {
        EXPECT_TRUE(Tokenizer::isBarNumberText(yes)) << yes;
    }
    for (const char* no : {"", "  ", "1-", "-4", "1-4 /", "bar 12", "12a", "1--2"}) {
        EXPECT_FALSE(Tokenizer::isBarNumberText(no)) << no;
    }
    auto tokens = Tokenizer::tokenize("% 1-4\n%{ 5 %}", Tokenizer::Options::editor());
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_TRUE(tokens[0].isBarNumbers);
    EXPECT_FALSE(tokens[1].isBarNumbers);
}

TEST(Tokenizer, WordsCommandsNumbers) {
    EXPECT_EQ(shows("\\hijaz_kar \\foo-3 \\+ \\\\ \\( \\) \\< \\> \\! \\a-b-"),
              (V{"\\hijaz_kar@1:1[0,10)", "\\foo@1:12[11,15)", "-@1:16[15,16)g", "3@1:17[16,17)g",
                 "\\+@1:19[18,20)", "\\\\@1:22[21,23)", "\\(@1:25[24,26)", "\\)@1:28[27,29)",
                 "\\<@1:31[30,32)", "\\>@1:34[33,35)", "\\!@1:37[36,38)", "\\a-b@1:40[39,43)",
                 "-@1:44[43,44)g"}));
    EXPECT_EQ(shows("c''!8 es,?"), (V{"c''!@1:1[0,4)", "8@1:5[4,5)g", "es,?@1:7[6,10)"}));
    auto max = Tokenizer::tokenize("9223372036854775807");
    ASSERT_EQ(max.size(), 1u);
    EXPECT_EQ(max[0].kind, K::number(9223372036854775807LL));
    EXPECT_EQ(shows("<<>><>|=~.*/,':-+^_!()[]"),
              (V{"<<@1:1[0,2)", ">>@1:3[2,4)g", "<@1:5[4,5)g", ">@1:6[5,6)g", "|@1:7[6,7)g",
                 "=@1:8[7,8)g", "~@1:9[8,9)g", ".@1:10[9,10)g", "*@1:11[10,11)g",
                 "/@1:12[11,12)g", ",@1:13[12,13)g", "'@1:14[13,14)g", ":@1:15[14,15)g",
                 "-@1:16[15,16)g", "+@1:17[16,17)g", "^@1:18[17,18)g", "_@1:19[18,19)g",
                 "!@1:20[19,20)g", "(@1:21[20,21)g", ")@1:22[21,22)g", "[@1:23[22,23)g",
                 "]@1:24[23,24)g"}));
}

TEST(Tokenizer, StringsAndScheme) {
    auto tokens = Tokenizer::tokenize("\"a\\\"b\\tc\\nd\\\\e\\qf\"");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].kind, K::string("a\"b\tc\nd\\e\\qf"));
    EXPECT_EQ(tokens[0].kind.sourceText(), "\"a\\\"b\\tc\\nd\\\\e\\\\qf\"");
    EXPECT_EQ(Tokenizer::tokenize(tokens[0].kind.sourceText())[0].kind, K::string("a\"b\tc\nd\\e\\qf"));

    const char* schemes[] = {"##t", "#'(a b)", "#'#(1 2)", "#(a \")\" b)", "#(a #\\) b)",
                             "#(a ; )\n b)", "#`(x)", "#'sym-1.x", "#red"};
    for (const char* s : schemes) {
        auto t = Tokenizer::tokenize(s);
        ASSERT_EQ(t.size(), 1u) << s;
        EXPECT_EQ(t[0].kind, K::scheme(s)) << s;
    }
    EXPECT_EQ(shows("# x"), (V{"#@1:1[0,1)", "x@1:3[2,3)"}));
    EXPECT_EQ(shows("#(a) b"), (V{"#(a)@1:1[0,4)", "b@1:6[5,6)"}));
}

TEST(Tokenizer, LyricBlocks) {
    EXPECT_EQ(shows("\\lyricmode { a {b} \"}\" %}\n}"),
              (V{"\\lyricmode@1:1[0,10)", "{@1:12[11,12)", "lyric{ a {b} \"}\" %}\n}@1:13[12,26)g",
                 "}@2:1[26,27)g"}));
    EXPECT_EQ(shows("\\lyricsto \"v\" {la}"),
              (V{"\\lyricsto@1:1[0,9)", "str\"v\"@1:11[10,13)", "{@1:15[14,15)",
                 "lyric{la}@1:16[15,17)g", "}@1:18[17,18)g"}));
    EXPECT_EQ(shows("\\lyricsto v {la}"),
              (V{"\\lyricsto@1:1[0,9)", "v@1:11[10,11)", "{@1:13[12,13)", "la@1:14[13,15)g",
                 "}@1:16[15,16)g"}));
    EXPECT_EQ(shows("\\addlyrics % c\n{}", Tokenizer::Options::editor()),
              (V{"\\addlyrics@1:1[0,10)", "plain@1:12[11,14)", "{@2:1[15,16)", "lyric{}@2:2[16,16)g",
                 "}@2:2[16,17)g"}));
}

TEST(Tokenizer, Lenient) {
    const auto lenient = Tokenizer::Options(true, false);
    EXPECT_EQ(shows("\\4", lenient), (V{"error@1:1[0,1)", "4@1:2[1,2)g"}));
    EXPECT_EQ(shows("c \"abc", lenient), (V{"c@1:1[0,1)", "error@1:3[2,6)"}));
    EXPECT_EQ(shows("c \u00e9 d", lenient), (V{"c@1:1[0,1)", "error@1:3[2,3)", "d@1:5[4,5)"}));
    EXPECT_EQ(shows("#`x", lenient), (V{"error@1:1[0,2)", "x@1:3[2,3)g"}));
    EXPECT_EQ(shows("99999999999999999999 c", lenient), (V{"error@1:1[0,20)", "c@1:22[21,22)"}));
    EXPECT_EQ(shows("c %{ x", lenient), (V{"c@1:1[0,1)", "error@1:3[2,6)"}));
    EXPECT_EQ(shows("#(a \"b", lenient), (V{"error@1:1[0,6)"}));
    EXPECT_EQ(shows("\\lyricmode { x", lenient), (V{"\\lyricmode@1:1[0,10)", "error@1:12[11,14)"}));
}

TEST(TokenText, SourceTextOfRuns) {
    auto tokens = Tokenizer::tokenize("c4. d8");
    EXPECT_EQ(Token::sourceText(tokens), "c4. d8");
    auto clef = Tokenizer::tokenize("\\clef   \"bass\"");
    EXPECT_EQ(Token::sourceText(clef), "\\clef \"bass\"");
    EXPECT_EQ(Token::sourceText({}), "");
    EXPECT_EQ(DialectSyntaxError(1, 1, "Unterminated string").errorDescription(),
              "1:1: Unterminated string");
    EXPECT_EQ((VdPosition{12, 5}).description(), "12:5");
    const DialectComment comment{DialectComment::Kind::sketch("a"), VdPosition{2, 1}};
    std::unordered_set<DialectComment> comments{comment, comment};
    EXPECT_EQ(comments.size(), 1u);
    const std::string text = "x \"\U0001F3B5\" y";
    auto withEmoji = Tokenizer::tokenize(text);
    auto range = withEmoji[1].stringRange(text);
    EXPECT_EQ(text.substr(range.begin, range.end - range.begin), "\"\U0001F3B5\"");
}

} // namespace
} // namespace ondrel::sketch

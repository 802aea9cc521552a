#include "sketch/syntax/span_index.hpp"

#include "sketch/syntax/tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

SpanIndex indexOf(const std::string& text, std::unordered_map<VdPosition, IntRange> spans = {}) {
    return SpanIndex(text, Tokenizer::tokenize(text, Tokenizer::Options(true, true)),
                     std::move(spans));
}

TEST(SpanIndex, NodesBeforeTokens) {
    // "c4" is one node of two tokens starting at 1:3.
    const SpanIndex index = indexOf("{ c4 d }", {{VdPosition{1, 3}, IntRange{1, 3}}});
    EXPECT_EQ(index.range(VdPosition{1, 3}), (IntRange{2, 4}));
    EXPECT_EQ(index.tokenTextRange(VdPosition{1, 3}), (IntRange{2, 3}));
    EXPECT_EQ(index.tokenRange(VdPosition{1, 6}), (IntRange{3, 4}));
    EXPECT_EQ(index.range(VdPosition{1, 6}), (IntRange{5, 6}));
    for (const VdPosition p : {VdPosition{1, 2}, VdPosition{1, 5}, VdPosition{9, 1}}) {
        EXPECT_FALSE(index.tokenRange(p)) << p.description();
        EXPECT_FALSE(index.range(p)) << p.description();
        EXPECT_FALSE(index.tokenTextRange(p)) << p.description();
    }
}

TEST(SpanIndex, RangesOutsideTheTokensAnswerNothing) {
    // A damaged span table must not make the index read past its tokens.
    const SpanIndex index = indexOf("c d", {{VdPosition{1, 1}, IntRange{0, 7}},
                                            {VdPosition{1, 3}, IntRange{1, 1}}});
    EXPECT_FALSE(index.range(VdPosition{1, 1}));
    EXPECT_FALSE(index.range(VdPosition{1, 3}));
    EXPECT_FALSE(index.textRange(IntRange{-1, 1}));
    EXPECT_FALSE(index.textRange(IntRange{2, 2}));
    EXPECT_FALSE(index.textRange(IntRange{2, 1}));
    EXPECT_EQ(index.textRange(IntRange{0, 2}), (IntRange{0, 3}));
    EXPECT_TRUE(index.tokensIn(IntRange{0, 3}).empty());
    EXPECT_TRUE(index.tokensIn(IntRange{1, 0}).empty());
    EXPECT_TRUE(index.tokensIn(IntRange{1, 1}).empty());
    EXPECT_EQ(index.tokensIn(IntRange{0, 2}).size(), 2u);
}

TEST(SpanIndex, CommentsLeftOut) {
    const SpanIndex index = indexOf("c\n% sketch: x\n% plain\nd");
    ASSERT_EQ(index.tokens.size(), 4u);
    const std::vector<Token> kept = index.tokensIn(IntRange{0, 4});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].kind, Token::Kind::word("c"));
    EXPECT_EQ(kept[1].kind, Token::Kind::word("d"));
    EXPECT_TRUE(index.tokensIn(IntRange{1, 3}).empty());
}

TEST(SpanIndex, Lines) {
    const SpanIndex one = indexOf("abc");
    EXPECT_EQ(one.line(-4), 1);
    EXPECT_EQ(one.line(2), 1);
    EXPECT_EQ(one.line(99), 1);
    const SpanIndex three = indexOf("a\r\nb\rc");
    EXPECT_EQ(three.line(-1), 1);
    EXPECT_EQ(three.line(3), 2);
    EXPECT_EQ(three.line(5), 3);
    EXPECT_EQ(three.line(50), 3);
}

TEST(SpanIndex, QuotedFieldValues) {
    const std::string text = "\\header {\n  title = \"Été\"\n  opus = 12\n}\n";
    const SpanIndex index = indexOf(text);
    const IntRange all{0, static_cast<std::int64_t>(index.lineTable.length)};
    EXPECT_EQ(index.stringValueRange("title", all), (IntRange{20, 25}));
    EXPECT_FALSE(index.stringValueRange("opus", all));
    EXPECT_FALSE(index.stringValueRange("composer", all));
    // The name token must start inside the range.
    EXPECT_FALSE(index.stringValueRange("title", IntRange{13, 40}));
    // Every token of the assignment has to start inside it.
    EXPECT_EQ(index.stringValueRange("title", IntRange{12, 21}), (IntRange{20, 25}));
    EXPECT_FALSE(index.stringValueRange("title", IntRange{12, 20}));
}

} // namespace
} // namespace ondrel::sketch

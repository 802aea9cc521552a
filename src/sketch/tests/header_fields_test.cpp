#include "sketch/reader/song_builder.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "sketch/syntax/whitespace.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

struct HeaderCase {
    std::string text;
    SpanIndex spans;
    std::vector<VdAssignment> fields;
};

HeaderCase headerOf(const std::string& fields) {
    std::string text = "\\header {\n" + fields + "}\n";
    ParsedSource parsed = ASTParser::parseSource(Tokenizer::tokenize(text));
    const auto* header = parsed.file.items.at(0).kind.get<VdTopLevelItem::Kind::Header>();
    return HeaderCase{text, SpanIndex(text, parsed.tokens, parsed.spans), header->assignments};
}

std::variant<SongBuilder::HeaderRead, SongBuilder::HeaderFailure> readHeaderFields(const std::string& fields, bool earlier) {
    HeaderCase header = headerOf(fields);
    return SongBuilder::readHeader(header.fields, 1, header.spans, earlier);
}

TEST(HeaderFields, TitleAndExtrasAsWritten) {
    auto result = readHeaderFields("  title = \"Song\"\n  composer = \"A  B\"\n  subtitle = \\markup {\n    \"x\"   y\n  }\n",
                       false);
    ASSERT_TRUE(std::holds_alternative<SongBuilder::HeaderRead>(result));
    const auto& header = std::get<SongBuilder::HeaderRead>(result);
    EXPECT_EQ(header.title, "Song");
    ASSERT_EQ(header.extras.size(), 2u);
    EXPECT_EQ(header.extras[0], (HeaderExtra{"composer", "\"A  B\""}));
    EXPECT_EQ(header.extras[1], (HeaderExtra{"subtitle", "\\markup { \"x\" y }"}));
    EXPECT_FALSE(header.root);
}

TEST(HeaderFields, LastStringTitleWinsAndOtherTitlesAreExtras) {
    auto header = std::get<SongBuilder::HeaderRead>(readHeaderFields("title = \"A\"\ntitle = \"B\"\n", false));
    EXPECT_EQ(header.title, "B");
    EXPECT_TRUE(header.extras.empty());
    auto markup = std::get<SongBuilder::HeaderRead>(readHeaderFields("title = \\markup { T }\n", false));
    EXPECT_FALSE(markup.title);
    ASSERT_EQ(markup.extras.size(), 1u);
    EXPECT_EQ(markup.extras[0].name, "title");
}

TEST(HeaderFields, EarlierFieldsRefusedOrRead) {
    struct Case {
        std::string fields;
        bool earlier;
        std::string message;  // empty: read
        std::int64_t line;
    };
    const std::vector<Case> cases{
        {"title = \"A\"\nsketchScale = \"major\"\n", false,
         "Line 3: This sketch was written by an earlier Ondrel; convert it with brennic.", 3},
        {"sketchRoot = \"24\"\n", true, "Line 2: sketchRoot must be a number from 0 to 23, not \"24\".", 2},
        {"sketchRoot = \"-1\"\n", true, "Line 2: sketchRoot must be a number from 0 to 23, not \"-1\".", 2},
        {"sketchFormat = \"3\"\n", true, "Line 2: sketchFormat must be \"1\" or \"2\", not \"3\".", 2},
        {"sketchIntonation = \"Equal\"\n", true,
         "Line 2: Unknown intonation \"Equal\"; expected equal or traditional.", 2},
        {"sketchTempo = \"1\"\n", true,
         "Line 2: Unknown sketch field 'sketchTempo': the earlier sketch fields are sketchFormat, sketchScale, "
         "sketchIntonation and sketchRoot.",
         2},
    };
    for (const Case& c : cases) {
        auto result = readHeaderFields(c.fields, c.earlier);
        ASSERT_TRUE(std::holds_alternative<SongBuilder::HeaderFailure>(result)) << c.fields;
        const auto& failure = std::get<SongBuilder::HeaderFailure>(result);
        EXPECT_EQ(failure.error.errorDescription(), c.message);
    }
    auto earlier = std::get<SongBuilder::HeaderRead>(
        readHeaderFields("sketchFormat = \"2\"\nsketchScale = \"major\"\nsketchRoot = \"+7\"\nsketchIntonation = \"equal\"\n",
             true));
    EXPECT_EQ(earlier.root, 7);
    EXPECT_EQ(earlier.scaleCode, "major");
    EXPECT_EQ(earlier.intonationText, "equal");
}

TEST(HeaderFields, NumberRootIsNeitherReadNorAnExtra) {
    auto header = std::get<SongBuilder::HeaderRead>(readHeaderFields("sketchRoot = 5\n", true));
    EXPECT_FALSE(header.root);
    EXPECT_TRUE(header.extras.empty());
}

TEST(Whitespace, CollapsesOutsideStrings) {
    EXPECT_EQ(collapseWhitespaceOutsideStrings("  a \t\n   b  "), "a b");
    EXPECT_EQ(collapseWhitespaceOutsideStrings("x \"a  \n\\\"  b\"   y"), "x \"a  \n\\\"  b\" y");
    EXPECT_EQ(collapseWhitespaceOutsideStrings("\\a  \\b"), "\\a \\b");
    EXPECT_EQ(collapseWhitespaceOutsideStrings(" \n "), "");
    EXPECT_EQ(collapseWhitespaceOutsideStrings("\"open  end"), "\"open  end");
}

TEST(MusicFragments, NamedMusic) {
    auto named = SongBuilder::namedMusic("x = { c'4 }\n{ d'4 }\n{ e'4 }\n{ f'4 }\n\\header { title = \"t\" }\n");
    ASSERT_EQ(named.size(), 4u);
    EXPECT_TRUE(named.count("x"));
    EXPECT_TRUE(named.count("music"));
    EXPECT_TRUE(named.count("music2"));
    EXPECT_TRUE(named.count("music3"));
    EXPECT_TRUE(SongBuilder::namedMusic("\\header { title = \"t\" }\n").empty());
    try {
        SongBuilder::namedMusic("x = { c'4 \"open\n");
        FAIL() << "expected a syntax refusal";
    } catch (const DialectError& error) {
        EXPECT_TRUE(std::holds_alternative<DialectError::Syntax>(error.value));
    }
}

} // namespace
} // namespace ondrel::sketch

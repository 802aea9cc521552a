#include "sketch/validation/parse_sketch.hpp"
#include "sketch/reader/song_builder.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ondrel::sketch {
namespace {

BuildContext contextOf(const std::string& text) {
    ParsedSource parsed = ASTParser::parse(Tokenizer::tokenize(text, Tokenizer::Options(true, false))).source;
    return BuildContext(SpanIndex(text, parsed.tokens, parsed.spans));
}

TEST(ReadOptions, SetAlgebraAndRawValues) {
    ReadOptions both{ReadOptions::earlierFormat(), ReadOptions::noVoiceLift()};
    EXPECT_EQ(both.rawValue, 3);
    EXPECT_TRUE(both.contains(ReadOptions::earlierFormat()));
    EXPECT_FALSE(ReadOptions().contains(ReadOptions::noVoiceLift()));
    EXPECT_TRUE(ReadOptions().isEmpty());
    EXPECT_EQ(both.subtracting(ReadOptions::earlierFormat()), ReadOptions::noVoiceLift());
    EXPECT_EQ(both.symmetricDifference(ReadOptions(6)).rawValue, 5);
    EXPECT_TRUE(ReadOptions::earlierFormat().isDisjoint(ReadOptions::noVoiceLift()));

    ReadOptions options;
    EXPECT_TRUE(options.insert(ReadOptions::earlierFormat()));
    EXPECT_FALSE(options.insert(ReadOptions::earlierFormat()));
    EXPECT_EQ(options.remove(ReadOptions::noVoiceLift()), std::nullopt);
    EXPECT_EQ(options.remove(ReadOptions::earlierFormat()), ReadOptions::earlierFormat());
    EXPECT_TRUE(options.isEmpty());

    ReadOptions unknown(64 | 1);
    EXPECT_EQ(unknown.rawValue, 65);
    EXPECT_NE(unknown, ReadOptions::earlierFormat());
    EXPECT_EQ(unknown, ReadOptions(65));
    EXPECT_EQ(std::hash<ReadOptions>{}(unknown), std::hash<ReadOptions>{}(ReadOptions(65)));
}

TEST(ConversionNotes, EmptyUntilSomethingIsCollected) {
    ConversionNotes notes;
    EXPECT_TRUE(notes.isEmpty());
    notes.velocities["melody"] = 64;
    EXPECT_FALSE(notes.isEmpty());
    EXPECT_NE(notes, ConversionNotes());
}

TEST(ReadFindings, OrderByLineKeepsTheOrderOnOneLine) {
    auto finding = [](std::int64_t line, const std::string& message) {
        return Finding(line, std::nullopt, message, Severity::info, FindingCode::general);
    };
    std::vector<Finding> findings{finding(5, "read 5"), finding(2, "read 2"), finding(2, "read 2b"),
                                  finding(3, "check 3"), finding(2, "check 2")};
    orderFindingsByLine(findings);
    std::vector<std::string> messages;
    for (const Finding& f : findings) messages.push_back(f.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"read 2", "read 2b", "check 2", "check 3", "read 5"}));
}

TEST(ReadFindings, DisallowedCommandIsPlacedOnItsTokenElseTheLine) {
    BuildContext context = contextOf("\\version \"2.24.0\"\n\n\n\nform = { \\tempo 4 = 90 s1 }\n");
    SongBuilder::report(context, DialectError::disallowed("tempo", 5, std::nullopt));
    SongBuilder::report(context, DialectError::disallowed("tempo", 1, 2));
    ASSERT_EQ(context.findings.size(), 2u);
    const Finding& onToken = context.findings[0];
    EXPECT_EQ(onToken.line, 5);
    EXPECT_EQ(onToken.code, FindingCode::disallowedCommand);
    EXPECT_EQ(onToken.range, (IntRange{30, 36}));
    EXPECT_EQ(onToken.severity, Severity::error);
    const Finding& onLine = context.findings[1];
    EXPECT_EQ(onLine.line, 1);
    EXPECT_EQ(onLine.bar, 2);
    EXPECT_EQ(onLine.range, (IntRange{0, 17}));
    EXPECT_EQ(onLine.message, "\\tempo is not allowed in the Sketch dialect (line 1, bar 2).");
}

TEST(ReadFindings, DerivedLinesCodesBarsAndTracks) {
    BuildContext context = contextOf("first line\nsecond line\n");
    SongBuilder::report(context, DialectError::model(ModelError::invalidGroup("x")));
    SongBuilder::report(context, DialectError::incompleteBar("form", 3));
    SongBuilder::report(context, DialectError::model(ModelError::incompleteBar("bass", 4)));
    SongBuilder::report(context, DialectError::skeleton("melody", 7), std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, IntRange{12, 15});
    ASSERT_EQ(context.findings.size(), 4u);

    EXPECT_EQ(context.findings[0].line, 1);
    EXPECT_EQ(context.findings[0].range, (IntRange{0, 10}));
    EXPECT_EQ(context.findings[0].code, FindingCode::groupShape);
    EXPECT_EQ(context.findings[0].track, std::nullopt);

    EXPECT_EQ(context.findings[1].track, std::nullopt);
    EXPECT_EQ(context.findings[1].bar, 3);
    EXPECT_EQ(context.findings[1].code, FindingCode::incompleteBar);

    EXPECT_EQ(context.findings[2].code, FindingCode::incompleteBar);
    EXPECT_EQ(context.findings[2].bar, 4);
    EXPECT_EQ(context.findings[2].track, "bass");

    EXPECT_EQ(context.findings[3].line, 2);
    EXPECT_EQ(context.findings[3].bar, 7);
    EXPECT_EQ(context.findings[3].track, "melody");
    EXPECT_EQ(context.findings[3].code, FindingCode::skeletonMismatch);

    EXPECT_TRUE(SongBuilder::hasErrors(context));
    EXPECT_TRUE(SongBuilder::isReported(context, DialectError::skeleton("melody", 7)));
    EXPECT_FALSE(SongBuilder::isReported(context, DialectError::skeleton("melody", 8)));
}

TEST(ReadFindings, RefusalConversion) {
    auto thrown = [](auto error) {
        try {
            throw error;
        } catch (...) {
            return refusalOf(std::current_exception());
        }
    };
    EXPECT_EQ(thrown(DialectError::layout(4, "x")), DialectError::layout(4, "x"));
    EXPECT_EQ(thrown(ModelError::incompleteBar("bass", 2)), DialectError::incompleteBar("bass", 2));
    EXPECT_EQ(thrown(ModelError::duplicateTrack("bass")), DialectError::model(ModelError::duplicateTrack("bass")));
    EXPECT_EQ(thrown(std::runtime_error("disk on fire")), DialectError::layout(1, "disk on fire"));

    BuildContext context = contextOf("one\n");
    SongBuilder::report(context, thrown(std::runtime_error("disk on fire")));
    EXPECT_EQ(context.findings[0].message, "Line 1: disk on fire");
    EXPECT_EQ(context.findings[0].code, FindingCode::layout);
    EXPECT_EQ(findingCode(DialectError::model(ModelError::duplicatePhrase("a"))), FindingCode::invalidPhraseName);
    EXPECT_EQ(trackName(DialectError::model(ModelError::phraseKind("riff", "bass"))), "bass");
}

TEST(ReadDriver, SyntaxErrorGivesOneFindingAndNoSong) {
    ParseResult result = parseSketch("\\version \"2.24.0\"\nform = { s1 \"open\n");
    ASSERT_EQ(result.findings.size(), 1u);
    EXPECT_EQ(result.findings[0].code, FindingCode::syntax);
    EXPECT_EQ(result.findings[0].line, 2);
    EXPECT_FALSE(result.song);
    EXPECT_EQ(result.text, "\\version \"2.24.0\"\nform = { s1 \"open\n");
}

} // namespace
} // namespace ondrel::sketch

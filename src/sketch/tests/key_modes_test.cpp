#include "sketch/reader/song_builder.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "test_texts.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using Role = SketchLayout::Role;

struct KeyModeRun {
    std::vector<SongBuilder::KeyModeEntry> entries;
    std::vector<Finding> findings;
    std::string text;
};

// Reads the text; every Scheme assignment takes the role keyModes, everything else unknown.
KeyModeRun readModes(const std::string& text, bool earlier) {
    ParsedSource parsed = ASTParser::parseSource(Tokenizer::tokenize(text));
    std::vector<Role> roles;
    for (const VdTopLevelItem& item : parsed.file.items) {
        const auto* a = item.kind.get<VdTopLevelItem::Kind::Assignment>();
        roles.push_back(a && std::holds_alternative<VdValue::Scheme>(a->assignment.value.value) ? Role::keyModes
                                                                                                 : Role::unknown);
    }
    BuildContext context(SpanIndex(text, parsed.tokens, parsed.spans));
    auto entries = SongBuilder::readKeyModes(parsed.file.items, roles, earlier, context);
    return {std::move(entries), std::move(context.findings), text};
}

TEST(KeyModes, OrdinaryReadRefusesEveryDefinition) {
    KeyModeRun run = readModes("modeA = #`((0 . 0))\nmodeB = #`((1 . -1/2))\nmelody = { c'1 }\nmodeC = #5\n", false);
    EXPECT_TRUE(run.entries.empty());
    const std::string tail =
        " is a generated key mode, which an earlier Ondrel wrote; a sketch uses only ViruDaza's own keys. Convert it "
        "with brennic.";
    EXPECT_EQ(findingMessages(run.findings), (std::vector<std::string>{"Line 1: modeA" + tail, "Line 2: modeB" + tail,
                                                                "Line 4: modeC" + tail}));
    const Finding& first = run.findings[0];
    EXPECT_EQ(first.severity, Severity::error);
    EXPECT_EQ(first.code, FindingCode::layout);
    EXPECT_EQ(first.line, 1);
    EXPECT_FALSE(first.bar);
    EXPECT_FALSE(first.track);
    EXPECT_EQ(first.error, DialectError::layout(1, "modeA" + tail));
    ASSERT_TRUE(first.range);
    EXPECT_EQ(first.range->lowerBound, 0);
    EXPECT_EQ(first.range->upperBound, 19);  // the whole assignment
}

TEST(KeyModes, EarlierFormatAcceptsListsOnce) {
    KeyModeRun run = readModes(
        "modeA = #`(   (0 . 0)\n     (1 . -1/2) )\n"  // lines 1-2: accepted, spread over lines
        "modeB = #5\n"                                 // 3: not a list
        "modeC = #'((0 . 0))\n"                        // 4: quote, not back quote
        "modeA = #`((2 . 0))\n"                        // 5: twice
        "modeB = #`((0 . 0))\n",                       // 6: accepted after a refused definition
        true);
    ASSERT_EQ(run.entries.size(), 2u);
    EXPECT_EQ(run.entries[0].name, "modeA");
    EXPECT_EQ(run.entries[0].line, 1);
    ASSERT_TRUE(run.entries[0].range);
    EXPECT_EQ(run.entries[0].range->lowerBound, 0);
    EXPECT_EQ(run.entries[1].name, "modeB");
    EXPECT_EQ(run.entries[1].line, 6);
    EXPECT_EQ(findingMessages(run.findings),
              (std::vector<std::string>{"Line 3: modeB is not a list of key alterations.",
                                        "Line 4: modeC is not a list of key alterations.",
                                        "Line 5: modeA is defined twice."}));
    for (const Finding& f : run.findings) {
        EXPECT_EQ(f.code, FindingCode::layout);
        EXPECT_EQ(f.severity, Severity::error);
    }
}

TEST(KeyModes, OnlyKeyModeRolesTakePart) {
    const std::string text = "modeA = #`((0 . 0))\n";
    ParsedSource parsed = ASTParser::parseSource(Tokenizer::tokenize(text));
    BuildContext context(SpanIndex(text, parsed.tokens, parsed.spans));
    EXPECT_TRUE(SongBuilder::readKeyModes(parsed.file.items, {Role::unknown}, false, context).empty());
    EXPECT_TRUE(context.findings.empty());
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/validation/parse_sketch.hpp"
#include "sketch/reader/top_level_order.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "test_texts.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using Role = SketchLayout::Role;

struct OrderRun {
    std::vector<Finding> findings;
};

// Reads the text and runs the order check with the roles given per item.
std::vector<Finding> orderFindings(const std::string& text, const std::vector<Role>& roles) {
    ParsedSource parsed = ASTParser::parseSource(Tokenizer::tokenize(text));
    EXPECT_EQ(parsed.file.items.size(), roles.size()) << text;
    BuildContext context(SpanIndex(text, parsed.tokens, parsed.spans));
    OrderCursor order = reportTopLevelOrder(parsed.file.items, roles, context);
    reportRemainingUnknownItems(order, context);
    return context.findings;
}

const std::string tail = "melody = { c'1 }\n\\score { \\new Staff { \\melody } }\n";

TEST(TopLevelOrder, EmptyFile) {
    ParseResult result = parseSketch("");
    ASSERT_FALSE(result.findings.empty());
    EXPECT_EQ(result.findings[0].message, "Line 1: The file is empty; expected \\version.");
    EXPECT_EQ(result.findings[0].code, FindingCode::layout);
    EXPECT_FALSE(result.song);
    EXPECT_EQ(result.text, "");
}

TEST(TopLevelOrder, AcceptedShape) {
    EXPECT_TRUE(orderFindings(sketchHead + "\\header { title = \"T\" tagline = ##f }\n\\paper { }\nform = { s1 }\n" + tail,
                              {Role::version, Role::language, Role::header, Role::keptBlock, Role::form, Role::track,
                               Role::score})
                    .empty());
}

TEST(TopLevelOrder, Refusals) {
    struct Case {
        std::string text;
        std::vector<Role> roles;
        std::string message;
        FindingCode code;
    };
    const std::vector<Case> cases{
        {"\\language \"english\"\n", {Role::language},
         "Line 1: \\language is out of order; expected \\version \"2.24.0\".", FindingCode::layout},
        {"\\version \"2.24.0\"\n\\language \"english\"\n\\include \"arabic.vd\"\n",
         {Role::version, Role::language, Role::include},
         "Line 2: \\language \"english\" must come after \\include \"arabic.vd\", which switches the file to "
         "Italian note names.",
         FindingCode::layout},
        {"\\version \"2.24.0\"\n\\include \"other.vd\"\n", {Role::version, Role::include},
         "Line 2: Only \\include \"arabic.vd\" is allowed.", FindingCode::layout},
        {"\\version \"2.24.0\"\n\\language \"italiano\"\n", {Role::version, Role::language},
         "Line 2: \\language must be \"english\", not \"italiano\".", FindingCode::layout},
        {sketchHead + "\\header { title = \\markup { T } }\n", {Role::version, Role::language, Role::header},
         "Line 3: Header field 'title' must be a string.", FindingCode::layout},
        {sketchHead + "\\header { tagline = #'() }\n", {Role::version, Role::language, Role::header},
         "Line 3: Scheme is not allowed in the header (only ##t and ##f).", FindingCode::layout},
        {"\\version \"2.24.0\"\n\\paper { }\n", {Role::version, Role::keptBlock},
         "\\paper is not allowed in the Sketch dialect (line 2).", FindingCode::disallowedCommand},
        {sketchHead + "form = { s1 }\n\\score { }\n", {Role::version, Role::language, Role::form, Role::score},
         "Line 4: \\score is out of order; expected a track variable the \\score plays.", FindingCode::layout},
        {sketchHead + "form = { s1 }\nmelody = { c'1 }\n", {Role::version, Role::language, Role::form, Role::track},
         "Line 4: Expected a \\score block, found none.", FindingCode::layout},
        {sketchHead + "form = { s1 }\n" + tail + "\\layout { }\n",
         {Role::version, Role::language, Role::form, Role::track, Role::score, Role::keptBlock},
         "Line 6: \\layout is out of order; expected end of file.", FindingCode::layout},
        {sketchHead + "form = { s1 }\nmelody = #'(1 2 3)\n", {Role::version, Role::language, Role::form, Role::track},
         "#' is not allowed in the Sketch dialect (line 4).", FindingCode::disallowedCommand},
    };
    for (const Case& c : cases) {
        std::vector<Finding> findings = orderFindings(c.text, c.roles);
        ASSERT_EQ(findings.size(), 1u) << c.text;
        EXPECT_EQ(findings[0].message, c.message);
        EXPECT_EQ(findings[0].code, c.code) << c.message;
        EXPECT_EQ(findings[0].severity, Severity::error);
    }
}

TEST(TopLevelOrder, SecondScoreIsPlacedOnItsSpan) {
    std::string text = sketchHead + "form = { s1 }\n" + tail + "\\score { }\n";
    std::vector<Finding> findings =
        orderFindings(text, {Role::version, Role::language, Role::form, Role::track, Role::score, Role::score});
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].message, "Line 6: A sketch has one \\score; remove this second one.");
    ASSERT_TRUE(findings[0].range);
    EXPECT_EQ(findings[0].line, 6);
}

TEST(TopLevelOrder, UnknownItemsBeyondTheRefusalAreReported) {
    std::string text = "\\version \"2.24.0\"\n\\language \"italiano\"\nform = { s1 }\nfoo = { c4 }\n";
    std::vector<Finding> findings =
        orderFindings(text, {Role::version, Role::language, Role::form, Role::unknown});
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[1].message,
              "Line 4: foo is not played by the \\score: a track is a variable the \\score places in a Staff, "
              "ChordNames, DrumStaff or FiguredBass context. Add its staff or remove the variable.");
    EXPECT_EQ(findings[1].code, FindingCode::unknownVariable);
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/syntax/findings.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

TEST(DialectError, Texts) {
    EXPECT_EQ(DialectError::syntax(DialectSyntaxError(3, 7, "Empty chord")).errorDescription(),
              "Syntax error at line 3, column 7: Empty chord");
    EXPECT_EQ(DialectError::layout(4, "Two forms.").errorDescription(), "Line 4: Two forms.");
    EXPECT_EQ(DialectError::disallowed("transpose", 12, 3).errorDescription(),
              "\\transpose is not allowed in the Sketch dialect (line 12, bar 3). Music is stored at "
              "concert pitch; set a track's transposition with `% sketch: transposition=bf` above it.");
    EXPECT_EQ(DialectError::disallowed("transposition", 2, std::nullopt).errorDescription(),
              "\\transposition is not allowed in the Sketch dialect (line 2). Music is stored at "
              "concert pitch; set a track's transposition with `% sketch: transposition=bf` above it.");
    EXPECT_EQ(DialectError::disallowed("#(ly:set-option 'x)", 5, std::nullopt).errorDescription(),
              "#(ly:set-option 'x) is not allowed in the Sketch dialect (line 5).");
    EXPECT_EQ(DialectError::disallowed("relative", 1, 2).errorDescription(),
              "\\relative is not allowed in the Sketch dialect (line 1, bar 2).");
    EXPECT_EQ(DialectError::skeleton("bass", 9).errorDescription(),
              "bass follows neither the form's repeats nor plain bars: it first differs at bar 9. "
              "Write its bars straight through, or repeat exactly what the form repeats.");
    EXPECT_EQ(DialectError::incompleteBar("melody", 4).errorDescription(),
              "Bar 4 of melody does not add up to the meter.");
    const ModelError model = ModelError::invalidTrackName("1x");
    EXPECT_EQ(DialectError::model(model).errorDescription(), model.message());
    EXPECT_STREQ(DialectError::layout(4, "Two forms.").what(), "Line 4: Two forms.");
}

TEST(DialectError, Equality) {
    EXPECT_EQ(DialectError::disallowed("x", 1, std::nullopt), DialectError::disallowed("x", 1, std::nullopt));
    EXPECT_NE(DialectError::disallowed("x", 1, std::nullopt), DialectError::disallowed("x", 1, 1));
    EXPECT_NE(DialectError::layout(1, "a"), DialectError::incompleteBar("a", 1));
    EXPECT_EQ(DialectError::syntax(DialectSyntaxError(1, 2, "m")), DialectError::syntax(DialectSyntaxError(1, 2, "m")));
    EXPECT_NE(DialectError::syntax(DialectSyntaxError(1, 2, "m")), DialectError::syntax(DialectSyntaxError(1, 3, "m")));
}

TEST(FindingCodes, RawValues) {
    const auto all = allCases<FindingCode>();
    ASSERT_EQ(all.size(), 31u);
    EXPECT_EQ(rawValue(all.front()), "syntax");
    EXPECT_EQ(rawValue(all.back()), "general");
    for (FindingCode code : all) EXPECT_EQ(fromRawValue<FindingCode>(rawValue(code)), code);
    EXPECT_EQ(fromRawValue<FindingCode>("unusedPhrase"), FindingCode::unusedPhrase);
    EXPECT_EQ(fromRawValue<FindingCode>("Syntax"), std::nullopt);
    EXPECT_EQ(fromRawValue<FindingCode>(" syntax"), std::nullopt);
    EXPECT_EQ(rawValue(FindingCode::keyNeedsNewerViruDaza), "keyNeedsNewerViruDaza");
}

TEST(Severities, OrderAndRawValues) {
    EXPECT_EQ(fromRawValue<Severity>(std::int64_t{1}), Severity::warning);
    EXPECT_EQ(fromRawValue<Severity>(std::int64_t{3}), std::nullopt);
    EXPECT_EQ(fromRawValue<Severity>(std::int64_t{-1}), std::nullopt);
    EXPECT_TRUE(Severity::warning < Severity::error);
    EXPECT_FALSE(Severity::error < Severity::info);
    EXPECT_EQ(allCases<Severity>(), (std::vector<Severity>{Severity::info, Severity::warning, Severity::error}));
}

TEST(Findings, DescriptionAndEquality) {
    Finding plain(7, std::nullopt, "Odd.", Severity::warning, FindingCode::general);
    EXPECT_EQ(plain.description(), "Line 7: Odd.");
    Finding withBar(7, 2, "Odd.", Severity::warning, FindingCode::general);
    EXPECT_EQ(withBar.description(), "Line 7 (bar 2): Odd.");
    Finding withError = plain;
    withError.error = DialectError::layout(7, "Odd.");
    EXPECT_NE(plain, withError);
    EXPECT_EQ(plain, Finding(7, std::nullopt, "Odd.", Severity::warning, FindingCode::general));
}

} // namespace
} // namespace ondrel::sketch

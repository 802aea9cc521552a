#include "sketch/clips/editorial_kind.hpp"
#include "sketch/note_edits/editorial_marks.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ondrel::sketch {

TEST(EditorialKind, RawValuesReadBackExactly) {
    const std::vector<EditorialKind> kinds = allCases<EditorialKind>();
    ASSERT_EQ(kinds.size(), 9U);
    EXPECT_EQ(kinds.front(), EditorialKind::articulations);
    EXPECT_EQ(kinds.back(), EditorialKind::noteHeads);
    for (EditorialKind kind : kinds) EXPECT_EQ(fromRawValue<EditorialKind>(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(EditorialKind::noteHeads), "noteHeads");
    EXPECT_EQ(fromRawValue<EditorialKind>("Note Heads"), std::nullopt);
    EXPECT_EQ(fromRawValue<EditorialKind>("noteheads"), std::nullopt);
}

TEST(EditorialConvention, TableWordingAndNoneSentences) {
    const auto& all = EditorialConvention::all();
    ASSERT_EQ(all.size(), 9U);
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].kind, allCases<EditorialKind>()[i]);

    const EditorialConvention slurs(EditorialKind::slurs);
    EXPECT_EQ(slurs.title, "Slurs and Phrasing Slurs");
    EXPECT_EQ(slurs.given, "a dashed line");
    EXPECT_EQ(slurs.marked, "dashed");
    EXPECT_EQ(EditorialConvention(EditorialKind::noteHeads).given, "parentheses round each pitch");

    const std::vector<std::pair<EditorialKind, std::string>> none{
        {EditorialKind::ties, "There is no tie in the selection."},
        {EditorialKind::notes, "There are no notes in the selection."},
        {EditorialKind::accidentals, "There is no accidental in the selection."},
        {EditorialKind::fingerings, "There is no fingering in the selection."},
        {EditorialKind::dynamics, "There is no dynamic in the selection."},
        {EditorialKind::noteHeads, "There are no note heads in the selection."},
    };
    for (const auto& [kind, sentence] : none) EXPECT_EQ(EditorialConvention(kind).nothingInSelection(), sentence);

    EditorialConvention other = slurs;
    other.marked = "dotted";
    EXPECT_NE(other, slurs);
    std::unordered_set<EditorialConvention> set(all.begin(), all.end());
    EXPECT_EQ(set.size(), 9U);
}

TEST(EditorialKind, OfMark) {
    const std::optional<EditorialKind> none;
    const std::vector<std::pair<std::string, std::optional<EditorialKind>>> cases{
        {"-.", EditorialKind::articulations},
        {".", EditorialKind::articulations},
        {"->", EditorialKind::articulations},
        {"-", EditorialKind::articulations}, // one character keeps its only character
        {"^\\markup { dolce }", EditorialKind::words},
        {"_\"dolce\"", EditorialKind::words},
        {"3", EditorialKind::fingerings},
        {"-4", EditorialKind::fingerings},
        {"12", EditorialKind::fingerings},
        {"\u0663", EditorialKind::fingerings}, // an Arabic-Indic digit is a number too
        {"", none},
        {"\\f", EditorialKind::dynamics},
        {"-\\sfz", EditorialKind::dynamics},
        {"\\<", EditorialKind::dynamics},
        {"^\\>", EditorialKind::dynamics},
        {"\\cresc", none},
        {"\\trill", EditorialKind::articulations},
        {"\\startTrillSpan", EditorialKind::articulations},
        {"\\fermata", EditorialKind::articulations},
        {"\\stopTrillSpan", none},
        {"(", none},
        {"~", none},
        {"^\\tweak color #red \\accent", EditorialKind::articulations},
        {"-\\parenthesize \\accent", EditorialKind::articulations},
        {"-\\parenthesize \\p", EditorialKind::dynamics},
    };
    for (const auto& [mark, kind] : cases) EXPECT_EQ(editorialKindFromMark(mark), kind) << mark;
}

TEST(EditorialEdit, SummaryCountsWithTheKindsNouns) {
    EditorialEdit edit{Song{}, EditorialKind::articulations, true, 3, {}};
    EXPECT_EQ(edit.summary(), "Marked 3 articulations as editorial");
    edit = EditorialEdit{Song{}, EditorialKind::ties, false, 1, {}};
    EXPECT_EQ(edit.summary(), "Took 1 tie off editorial");
    edit = EditorialEdit{Song{}, EditorialKind::notes, true, 1, {}};
    EXPECT_EQ(edit.summary(), "Marked 1 note as editorial");
    edit = EditorialEdit{Song{}, EditorialKind::noteHeads, false, 2, {}};
    EXPECT_EQ(edit.summary(), "Took 2 note heads off editorial");
}

} // namespace ondrel::sketch

#include "sketch/model/movement_numbering.hpp"
#include "sketch/model/movement_split.hpp"
#include "sketch/model/movements.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

FormCommand command(std::int64_t bar, std::string text) { return FormCommand{bar, std::move(text)}; }

} // namespace

TEST(MovementStarts, ABarNumberCommandAtASectionStartOpensAMovement) {
    const std::string one = barNumberCommand(false);
    const std::string zero = barNumberCommand(true);
    const std::vector<Section> sections{sectionOf(1, 8, "Allegro"), sectionOf(9, 16, "Adagio"), sectionOf(17, 24)};
    const std::vector<SkeletonItem> skeleton{SkeletonItem::bars(1, 24)};

    EXPECT_EQ(movementStarts(Form(sections, skeleton, {}, {}, {}, {command(9, one)})),
              std::vector<std::int64_t>{9});
    // The command that sets 1 needs a bar without its own length, the one that sets 0 a
    // bar with one (a pickup).
    EXPECT_TRUE(movementStarts(Form(sections, skeleton, {}, {}, {{9, Fraction(1, 4)}}, {command(9, one)})).empty());
    EXPECT_EQ(movementStarts(Form(sections, skeleton, {}, {}, {{9, Fraction(1, 4)}}, {command(9, zero)})),
              std::vector<std::int64_t>{9});
    EXPECT_TRUE(movementStarts(Form(sections, skeleton, {}, {}, {}, {command(9, zero)})).empty());
    // The last bar-number command at the bar decides alone; other commands are passed over.
    EXPECT_TRUE(movementStarts(Form(sections, skeleton, {}, {}, {},
                                    {command(9, one), command(9, "\\set Score.currentBarNumber = #5")}))
                    .empty());
    EXPECT_EQ(movementStarts(Form(sections, skeleton, {}, {}, {},
                                  {command(9, "\\pageBreak"), command(9, one), command(9, "\\break"),
                                   command(17, one)})),
              (std::vector<std::int64_t>{9, 17}));
    // Not at a section start, nor at the first section's start.
    EXPECT_TRUE(movementStarts(Form(sections, skeleton, {}, {}, {}, {command(5, one), command(1, one)})).empty());
    // One section: no movements.
    EXPECT_TRUE(movementStarts(Form({sectionOf(1, 8)}, {SkeletonItem::bars(1, 8)}, {}, {}, {}, {command(1, one)}))
                    .empty());
}

TEST(MovementStarts, OnlyTheFirstBarOfATopLevelRepeatIsACandidate) {
    // Bars 1-4, a repeat over 5-12, then 13-16; sections start at 5, 9 and 13.
    const std::vector<SkeletonItem> skeleton{
        SkeletonItem::bars(1, 4),
        SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(5, 12)}),
        SkeletonItem::sectionLabel("Coda"),
        SkeletonItem::bars(13, 16),
    };
    const Form form({sectionOf(1, 4), sectionOf(5, 8), sectionOf(9, 12), sectionOf(13, 16)}, skeleton, {}, {}, {},
                    {command(5, barNumberCommand(false)), command(9, barNumberCommand(false)),
                     command(13, barNumberCommand(false))});
    const auto candidates = movementStartCandidates(form);
    EXPECT_TRUE(candidates.contains(5));
    EXPECT_FALSE(candidates.contains(9));
    EXPECT_EQ(candidates.size(), 4U + 1U + 4U);
    EXPECT_EQ(movementStarts(form), (std::vector<std::int64_t>{5, 13}));
}

TEST(MovementSplit, ShiftingMovesEveryBarThroughNestedBodies) {
    const SkeletonItem item = SkeletonItem::repeat(
        RepeatKind::volta, 2,
        {SkeletonItem::bars(9, 12),
         SkeletonItem::alternative({Ending({1}, {SkeletonItem::bars(13, 13)}), Ending({2}, {SkeletonItem::bars(14, 14)})}),
         SkeletonItem::volta({1, 2}, {SkeletonItem::bars(15, 16), SkeletonItem::fine()})});
    const SkeletonItem expected = SkeletonItem::repeat(
        RepeatKind::volta, 2,
        {SkeletonItem::bars(1, 4),
         SkeletonItem::alternative({Ending({1}, {SkeletonItem::bars(5, 5)}), Ending({2}, {SkeletonItem::bars(6, 6)})}),
         SkeletonItem::volta({1, 2}, {SkeletonItem::bars(7, 8), SkeletonItem::fine()})});
    EXPECT_EQ(shifted(item, -8), expected);
    EXPECT_EQ(shifted(expected, 8), item);
    EXPECT_EQ(shifted(SkeletonItem::sectionLabel("A"), 5), SkeletonItem::sectionLabel("A"));
    EXPECT_EQ(shifted(SkeletonItem::section(), 5), SkeletonItem::section());
}

} // namespace ondrel::sketch

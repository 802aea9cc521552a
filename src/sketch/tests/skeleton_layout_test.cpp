#include "sketch/writer/skeleton_layout.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

using Lines = std::vector<std::string>;

// One string "bN |" per bar; bars named in `clefs` come with a clef first.
SkeletonLayout::RenderBars barStrings(std::set<std::int64_t> clefs = {}) {
    return [clefs](const BarRange& range) {
        Lines strings;
        for (auto bar = range.lowerBound; bar <= range.upperBound; ++bar) {
            if (clefs.contains(bar)) {
                strings.push_back("\\clef bass");
            }
            strings.push_back("b" + std::to_string(bar) + " |");
        }
        return strings;
    };
}

SkeletonLayout layoutOf(std::vector<SkeletonItem> skeleton) {
    SkeletonLayout layout;
    layout.skeleton = std::move(skeleton);
    layout.renderBars = barStrings();
    layout.renderRun = [](const BarRange& range) {
        return "R" + std::to_string(range.lowerBound) + "-" + std::to_string(range.upperBound) + " |";
    };
    return layout;
}

std::vector<SkeletonItem> example() {
    return {SkeletonItem::bars(1, 2),
            SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(3, 6)}),
            SkeletonItem::alternative({Ending({1}, {SkeletonItem::bars(7, 7)}), Ending({2}, {SkeletonItem::bars(8, 8)})}),
            SkeletonItem::section(),
            SkeletonItem::sectionLabel("B"),
            SkeletonItem::bars(9, 9),
            SkeletonItem::fine()};
}

} // namespace

TEST(SkeletonLayout, WritesRepeatsAlternativesAndMarks) {
    auto layout = layoutOf(example());
    EXPECT_EQ(layout.render(1), (Lines{
                                    "  b1 | b2 |",
                                    "  \\repeat volta 2 {",
                                    "    b3 | b4 | b5 | b6 |",
                                    "  }",
                                    "  \\alternative { \\volta 1 { b7 | } \\volta 2 { b8 | } }",
                                    "  \\section \\sectionLabel \"B\" b9 | \\fine",
                                }));
}

TEST(SkeletonLayout, FlatModeWritesBodiesOnTheirOwnLines) {
    auto layout = layoutOf(example());
    layout.flat = true;
    layout.sectionStarts = {1, 9};
    layout.maxBarsPerLine = 4;
    EXPECT_EQ(layout.render(1), (Lines{
                                    "  b1 | b2 |",
                                    "  b3 | b4 | b5 | b6 |",
                                    "  b7 |",
                                    "  b8 |",
                                    "  \\section \\sectionLabel \"B\" b9 | \\fine",
                                }));

    auto crossing = layoutOf({SkeletonItem::bars(1, 6)});
    crossing.flat = true;
    crossing.sectionStarts = {1, 4};
    EXPECT_EQ(crossing.render(1), (Lines{"  b1 | b2 | b3 |", "  b4 | b5 | b6 |"}));
}

TEST(SkeletonLayout, BreaksLinesAtTheBarLimitRunsAndOwnLineBars) {
    auto ten = layoutOf({SkeletonItem::bars(1, 10)});
    ten.maxBarsPerLine = 4;
    EXPECT_EQ(ten.render(1), (Lines{"  b1 | b2 | b3 | b4 |", "  b5 | b6 | b7 | b8 |", "  b9 | b10 |"}));

    auto withRun = layoutOf({SkeletonItem::bars(1, 8)});
    withRun.maxBarsPerLine = 4;
    withRun.runs = {BarRange{3, 5}};
    withRun.ownLine = {7};
    withRun.renderBars = barStrings({2, 7});
    EXPECT_EQ(withRun.render(1), (Lines{"  b1 |", "  \\clef bass", "  b2 |", "  R3-5 |", "  b6 |",
                                        "  \\clef bass b7 |", "  b8 |"}));

    // A run that does not lie wholly inside a bar range is written bar by bar.
    auto crossing = layoutOf({SkeletonItem::bars(1, 2), SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(3, 4)})});
    crossing.runs = {BarRange{2, 3}};
    EXPECT_EQ(crossing.render(0), (Lines{"b1 | b2 |", "\\repeat volta 2 {", "  b3 | b4 |", "}"}));
}

TEST(SkeletonLayout, PlacesCommandsAndSectionMarks) {
    auto layout = layoutOf({SkeletonItem::bars(1, 2), SkeletonItem::section(), SkeletonItem::section(),
                            SkeletonItem::sectionLabel("A \"x\""), SkeletonItem::bars(3, 5), SkeletonItem::sectionLabel("C"),
                            SkeletonItem::bars(6, 6)});
    layout.commands = {{3, {"\\key d \\major"}}, {5, {"\\time 3/4"}}, {4, {}}};
    EXPECT_EQ(layout.render(1), (Lines{
                                    "  b1 | b2 |",
                                    "  \\section \\section \\sectionLabel \"A \\\"x\\\"\" \\key d \\major b3 | b4 |",
                                    "  \\time 3/4 b5 |",
                                    "  \\sectionLabel \"C\" b6 |",
                                }));
}

TEST(SkeletonLayout, InlineFormsOfVoltasEndingsAndBars) {
    EXPECT_EQ(voltaSpecText({}), "#'()");
    EXPECT_EQ(voltaSpecText({1, 3}), "1,3");

    auto layout = layoutOf({SkeletonItem::volta({}, {SkeletonItem::fine()}),
                            SkeletonItem::volta({2}, {SkeletonItem::bars(1, 1)}),
                            SkeletonItem::alternative({Ending::withTags({{1}, {3}}, {}), Ending({2}, {SkeletonItem::bars(2, 2)})})});
    EXPECT_EQ(layout.render(1), (Lines{"  \\volta #'() \\fine", "  \\volta 2 { b1 | }",
                                       "  \\alternative { \\volta 1 \\volta 3 { } \\volta 2 { b2 | } }"}));

    auto nested = layoutOf({});
    nested.renderBars = [](const BarRange& range) {
        Lines strings{"\\clef bass"};
        for (auto bar = range.lowerBound; bar <= range.upperBound; ++bar) {
            strings.push_back("b" + std::to_string(bar) + "\n|");
        }
        return strings;
    };
    nested.commands = {{2, {"\\mark"}}};
    EXPECT_EQ(nested.inlineTokens({SkeletonItem::repeat(RepeatKind::segno, 3, {SkeletonItem::bars(1, 2)}),
                                   SkeletonItem::alternative({Ending({1}, {})})}),
              (Lines{"\\repeat segno 3 { b1 | \\mark b2 | }", "\\alternative { \\volta 1 {  } }"}));
    EXPECT_TRUE(layoutOf({}).render(1).empty());
}

} // namespace ondrel::sketch

#include "sketch/writer/layout_block.hpp"

#include "sketch/model/song.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

using Lines = std::vector<std::string>;
using Runs = std::vector<std::pair<std::int64_t, std::int64_t>>;

Bar wholeNoteBar(std::int64_t n) { return Bar(n, {whole()}); }

// A notes track whose bars named in `rests` are whole rests and the others whole notes.
Track restingTrack(std::int64_t bars, std::set<std::int64_t> rests, TrackKind kind = TrackKind::notes) {
    std::vector<Bar> list;
    for (std::int64_t n = 1; n <= bars; ++n) {
        list.push_back(rests.contains(n) ? restBar(n) : wholeNoteBar(n));
    }
    return Track("part", kind, false, {}, list);
}

Form sectionedForm(std::vector<Section> sections, std::int64_t bars) { return Form(std::move(sections), {SkeletonItem::bars(1, bars)}); }

} // namespace

TEST(LayoutBlock, WritesTheShortFormTheWebFormAndTheAlterationOrder) {
    Song song;
    song.form = sectionedForm({keyedSection(1, 4)}, 4);
    EXPECT_EQ(layoutBlock(song, 1, {}, false), Lines{"  \\layout { \\context { \\Score skipBars = ##t } }"});
    EXPECT_EQ(layoutBlock(song, 0, {}, true),
              (Lines{"\\layout {", "  \\context {", "    \\Score", "    skipBars = ##f",
                     "    \\override NonMusicalPaperColumn.line-break-permission = ##f", "  }", "}"}));
    EXPECT_EQ(layoutBlock(song, 1, proportionalNotationLines(), true),
              (Lines{"  \\layout {",
                     "    \\context {",
                     "      \\Score",
                     "      skipBars = ##f",
                     "      \\override NonMusicalPaperColumn.line-break-permission = ##f",
                     "    }",
                     "    \\context {",
                     "      \\Score",
                     "      proportionalNotationDuration = #(if (>= (cadr (vd:version)) 25) 1/8 (vd:make-moment 1/8))",
                     "      \\override SpacingSpanner.uniform-stretching = ##t",
                     "    }",
                     "  }"}));

    song.form = sectionedForm({keyedSection(1, 2), keyedSection(3, 4, Key(13, "rast"))}, 4);
    const Lines ravor = layoutBlock(song, 1, {}, false);
    ASSERT_EQ(ravor.size(), 7U);
    EXPECT_EQ(ravor[3], "      skipBars = ##t");
    const std::string order = keyAlterationOrder();
    EXPECT_EQ(ravor[4], "      keyAlterationOrder = #`(" + order + ")");
    EXPECT_EQ(order.substr(0, 38), "(6 . ,FLAT) (2 . ,FLAT) (5 . ,FLAT) (1");
    const std::string end = "(5 . ,DOUBLE-SHARP) (2 . ,DOUBLE-SHARP) (6 . ,DOUBLE-SHARP)";
    EXPECT_EQ(order.substr(order.size() - end.size()), end);
    EXPECT_EQ(std::count(order.begin(), order.end(), '('), 56);
    EXPECT_NE(order.find("(3 . ,SEMI-SHARP) (0 . ,SEMI-SHARP)"), std::string::npos);
}

TEST(RestRuns, RunsStopAtSectionStartsAndFixedBars) {
    const Form twoSections = sectionedForm({keyedSection(1, 4), keyedSection(5, 8)}, 8);
    EXPECT_EQ(restBarRuns(restingTrack(8, {4, 5}), twoSections, {}), Runs{});
    EXPECT_EQ(restBarRuns(restingTrack(8, {4, 5, 6}), twoSections, {}), (Runs{{5, 6}}));
    EXPECT_EQ(restBarRuns(restingTrack(8, {1, 2, 3, 4, 5, 6, 7, 8}), twoSections, {3}), (Runs{{1, 2}, {5, 8}}));

    Form pickup = sectionedForm({keyedSection(1, 4)}, 4);
    pickup.pickup = Duration::quarter();
    EXPECT_EQ(restBarRuns(restingTrack(4, {1, 2, 3, 4}), pickup, {}), (Runs{{2, 4}}));
    Form cadenza = sectionedForm({keyedSection(1, 6)}, 6);
    cadenza.cadenzas = {{2, Fraction(3, 2)}};
    cadenza.ownLengths = {{5, Fraction(1, 2)}};
    EXPECT_EQ(restBarRuns(restingTrack(6, {1, 2, 3, 4, 5, 6}), cadenza, {}), (Runs{{1, 2}}));

    const Form repeated(std::vector<Section>{keyedSection(1, 6)},
                        {SkeletonItem::bars(1, 2), SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(3, 4)}),
                         SkeletonItem::bars(5, 6)});
    EXPECT_EQ(restBarRuns(restingTrack(6, {1, 2, 3, 4, 5, 6}), repeated, {}), (Runs{{1, 2}, {3, 4}, {5, 6}}));
}

TEST(RestRuns, WhatCountsAsARestBar) {
    EXPECT_TRUE(isRestBar(Bar(1, {Event::rest(Duration::half()), Event::rest(Duration::half())}), TrackKind::notes));
    EXPECT_TRUE(isRestBar(restBar(1), TrackKind::drums));
    EXPECT_FALSE(isRestBar(Bar(1, {Event::rest(Duration::whole(), {"\\fermata"})}), TrackKind::notes));
    EXPECT_FALSE(isRestBar(restBar(1), TrackKind::figures));
    EXPECT_FALSE(isRestBar(restBar(1), TrackKind::chords));
    EXPECT_TRUE(isRestBar(Bar(1, {Event::spacer(Duration::whole())}), TrackKind::chords));
    EXPECT_FALSE(isRestBar(Bar(1, {Event::spacer(Duration::whole())}), TrackKind::notes));
    EXPECT_FALSE(isRestBar(Bar(1, {}), TrackKind::notes));

    Bar trailing = restBar(1);
    trailing.trailingCommands = {"\\break"};
    EXPECT_FALSE(isRestBar(trailing, TrackKind::notes));
    // Music in an extra voice, or a remark or size on the rest, would be lost in a run.
    Bar voiced = restBar(1);
    voiced.voices = {BarVoice(Fraction(0), {Event::note(Pitch(std::int64_t{96}), Duration::whole())})};
    EXPECT_FALSE(isRestBar(voiced, TrackKind::notes));
    Bar remarked = restBar(1);
    remarked.events[0].remark = Remark{"tacet?", "0 . 3"};
    EXPECT_FALSE(isRestBar(remarked, TrackKind::notes));

    const Form form = sectionedForm({keyedSection(1, 4)}, 4);
    EXPECT_EQ(restBarRuns(Track("c", TrackKind::chords, false, {},
                                {Bar(1, {Event::spacer(Duration::whole())}), Bar(2, {Event::spacer(Duration::whole())})}),
                          form, {}),
              (Runs{{1, 2}}));
}

TEST(RestRuns, RunTexts) {
    EXPECT_EQ(restRunText(3, 4, 4, false), "R1*3");
    EXPECT_EQ(restRunText(3, 3, 4, false), "R4*3*3");
    EXPECT_EQ(restRunText(2, 6, 8, true), "s8*6*2");
    EXPECT_EQ(restRunText(0, 4, 4, false), "R1");
}

} // namespace ondrel::sketch

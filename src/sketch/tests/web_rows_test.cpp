#include "sketch/chords/grid_layout.hpp"
#include "sketch/writer/web_rows.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(WebRows, RowsOfAtMostFourBarsBrokenAtRepeatsAndSections) {
    const Form form({sectionOf(1, 6, "Verse"), sectionOf(7, 10, "Chorus")},
                    {SkeletonItem::sectionLabel("Verse"), SkeletonItem::bars(1, 2),
                     SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(3, 6)}),
                     SkeletonItem::sectionLabel("Chorus"), SkeletonItem::bars(7, 10), SkeletonItem::fine()});
    const auto rows = GridLayout::rows(form, 4);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (GridRow{GridRow::Kind::plain(), {1, 2}, 0, "Verse", true, false}));
    EXPECT_EQ(rows[1], (GridRow{GridRow::Kind::repeatBody(RepeatKind::volta, 2), {3, 4, 5, 6}, 0, std::nullopt, false, false}));
    EXPECT_EQ(rows[2], (GridRow{GridRow::Kind::plain(), {7, 8, 9, 10}, 1, "Chorus", true, true}));
    const WebRows web(form);
    EXPECT_EQ(web.starts, (std::vector<std::int64_t>{1, 3, 7}));
    EXPECT_EQ(web.breakBars(), (std::set<std::int64_t>{2, 6}));

    const Form plain({sectionOf(1, 8)}, {SkeletonItem::bars(1, 8)});
    EXPECT_EQ(WebRows(plain).breakBars(), (std::set<std::int64_t>{4}));
    const Form short_({sectionOf(1, 3)}, {SkeletonItem::bars(1, 3)});
    EXPECT_TRUE(WebRows(short_).breakBars().empty());
}

TEST(WebRows, StrippingPageLayout) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases{
        {"\\paper {\n  line-width = 180\\mm\n  indent = 0\n  ragged-last-bottom = ##f\n}",
         "\\paper {\n  indent = 0\n}"},
        {"\\paper { line-width = 180\\mm ragged-right = ##t }", "\\paper { }"},
        {" \\paper { line-width = 1 }", " \\paper { line-width = 1 }"},
        {"% note\n\\paper { line-width = 1 }", "% note\n\\paper { line-width = 1 }"},
        {"\\paper { inner = { line-width = 2 } }", "\\paper { inner = { line-width = 2 } }"},
        {"\\paper { t = \"line-width = 3\" %{ line-width = 4 %} }", "\\paper { t = \"line-width = 3\" %{ line-width = 4 %} }"},
        {"\\paper { my-line-width = 5 xline-width = 6 }", "\\paper { my-line-width = 5 xline-width = 6 }"},
        {"\\paper {\n  line-width = 180\\mm % wide\n  indent = 0\n}", "\\paper {\n % wide\n  indent = 0\n}"},
        {"\\paper {\n  page-count = #(+ 1 2)\n}", "\\paper {\n}"},
        {"\\paper { line-width }", "\\paper { line-width }"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strippingPageLayout(c.in), c.out) << c.in;
    }
}

TEST(WebRows, StrippingBreaks) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases{
        {"c4 d e f \\break | g1 \\pageBreak", "c4 d e f | g1"},
        {"c4\\break d4", "c4d4"},
        {"c4 \\breakable d", "c4 \\breakable d"},
        {"c4 ^\"\\break\" d % \\pageTurn\n e", "c4 ^\"\\break\" d % \\pageTurn\n e"},
        {"\\noBreak c", "c"},
        {"c \\Break d", "c \\Break d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(strippingBreaks(c.in), c.out) << c.in;
    }
}

} // namespace ondrel::sketch

#include "sketch/model/mark_drawing.hpp"

#include "sketch/model/event.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace ondrel::sketch {

namespace {

using MarkKind = MarkDrawing::Kind;
using R = MarkDrawing::Role;
using P = MarkDrawing::Placement;

struct ExpectedDrawing {
    const char* mark;
    MarkKind kind;
    R role;
    P placement;
    std::optional<std::string> detail;
    bool phrasing = false;
};

} // namespace

TEST(MarkDrawing, ClassifiesEachFormOfMark) {
    const ExpectedDrawing cases[] = {
        {"(", MarkKind::slur, R::start, P::neutral, std::nullopt},
        {"^(", MarkKind::slur, R::start, P::above, std::nullopt},
        {"-(", MarkKind::slur, R::start, P::neutral, std::nullopt},
        {"_\\)", MarkKind::slur, R::end, P::below, std::nullopt, true},
        {"~", MarkKind::tie, R::point, P::neutral, std::nullopt},
        {"^\\<", MarkKind::hairpin, R::start, P::above, "crescendo"},
        {"\\>", MarkKind::hairpin, R::start, P::neutral, "diminuendo"},
        {"\\!", MarkKind::hairpin, R::end, P::neutral, std::nullopt},
        {"^\\cresc", MarkKind::hairpin, R::start, P::neutral, "crescendo"},
        {"\\dim", MarkKind::hairpin, R::start, P::neutral, "diminuendo"},
        {"\\enddecresc", MarkKind::hairpin, R::end, P::neutral, std::nullopt},
        {"-\\ff", MarkKind::dynamic, R::point, P::neutral, "ff"},
        {"^\\ff", MarkKind::dynamic, R::point, P::neutral, "ff"},
        {"\\sustainOn", MarkKind::pedal, R::start, P::neutral, "sustain"},
        {"\\sustainOff", MarkKind::pedal, R::end, P::neutral, "sustain"},
        {"\\arpeggio", MarkKind::arpeggio, R::point, P::neutral, std::nullopt},
        {"\\laissezVibrer", MarkKind::tie, R::point, P::neutral, std::nullopt},
        {"-.", MarkKind::articulation, R::point, P::neutral, "staccato"},
        {"_.", MarkKind::articulation, R::point, P::neutral, "staccato"},
        {"--", MarkKind::articulation, R::point, P::neutral, "tenuto"},
        {"^\\trill", MarkKind::articulation, R::point, P::neutral, "trill"},
        {"-\\upbow", MarkKind::articulation, R::point, P::neutral, "upbow"},
        {":16", MarkKind::tremolo, R::point, P::neutral, "16"},
        {":12", MarkKind::other, R::point, P::neutral, std::nullopt},
        {"[", MarkKind::other, R::point, P::neutral, std::nullopt},
        {"\\foo", MarkKind::other, R::point, P::neutral, std::nullopt},
        {"^\"dolce\"", MarkKind::text, R::point, P::above, "dolce"},
        {"_\"say \\\"so\\\"\"", MarkKind::text, R::point, P::below, "say \"so\""},
        {"-\"open", MarkKind::text, R::point, P::neutral, "\"open"},
        {"^\\markup { \\bold x }", MarkKind::text, R::point, P::above, "\\markup { \\bold x }"},
        {"\\markup x", MarkKind::text, R::point, P::neutral, "\\markup x"},
        {"-1", MarkKind::other, R::point, P::neutral, std::nullopt},
    };
    for (const ExpectedDrawing& c : cases) {
        const MarkDrawing::Item item = MarkDrawing::item(c.mark);
        EXPECT_EQ(item.mark, c.mark);
        EXPECT_EQ(item.kind, c.kind) << c.mark;
        EXPECT_EQ(item.role, c.role) << c.mark;
        EXPECT_EQ(item.placement, c.placement) << c.mark;
        EXPECT_EQ(item.detail, c.detail) << c.mark;
        EXPECT_EQ(item.isPhrasing, c.phrasing) << c.mark;
        EXPECT_FALSE(item.isEditorial) << c.mark;
        EXPECT_FALSE(item.isHidden) << c.mark;
    }
}

TEST(MarkDrawing, GlyphsAndPlaces) {
    EXPECT_EQ(MarkDrawing::item("^\\trill").glyph(), MarkDrawing::Glyph::trill);
    EXPECT_EQ(MarkDrawing::item("^\\trill").place(), MarkDrawing::Place::head);
    EXPECT_EQ(MarkDrawing::item("-.").place(), MarkDrawing::Place::foot);
    EXPECT_EQ(MarkDrawing::item("-+").glyph(), MarkDrawing::Glyph::plus);
    EXPECT_FALSE(MarkDrawing::item("-\\upbow").glyph());
    EXPECT_FALSE(MarkDrawing::item("-\\upbow").place());
    EXPECT_FALSE(MarkDrawing::item("-\\upbow").isRepresented());
    EXPECT_TRUE(MarkDrawing::item("\\ff").isRepresented());
    EXPECT_FALSE(MarkDrawing::item("\\foo").isRepresented());
    EXPECT_EQ(glyphFromName("reverseturn"), MarkDrawing::Glyph::reverseTurn);
    EXPECT_FALSE(glyphFromName("reverseTurn"));
    EXPECT_EQ(rawValue(MarkDrawing::Glyph::reverseTurn), "reverseTurn");
    EXPECT_EQ(allCases<MarkDrawing::Glyph>().size(), 25U);
    EXPECT_EQ(width(MarkDrawing::Glyph::lineprall), 16);
    EXPECT_FALSE(isAtHead(MarkDrawing::Glyph::marcato));
    EXPECT_TRUE(isAtHead(MarkDrawing::Glyph::trill));
    EXPECT_EQ(fromRawValue<MarkDrawing::Kind>("hairpin"), MarkDrawing::Kind::hairpin);
}

TEST(MarkDrawing, HiddenAndEditorialMarks) {
    const MarkDrawing::Item hidden = MarkDrawing::item("-\\tweak stencil ##f -.");
    EXPECT_EQ(hidden.kind, MarkKind::articulation);
    EXPECT_EQ(hidden.detail, "staccato");
    EXPECT_TRUE(hidden.isHidden);
    EXPECT_FALSE(hidden.glyph());
    EXPECT_FALSE(hidden.place());
    EXPECT_TRUE(hidden.isRepresented());
    EXPECT_TRUE(MarkDrawing::visibleItems({"-\\tweak stencil ##f -.", "-."}).size() == 1);
    EXPECT_FALSE(MarkDrawing::showsDot({"-\\tweak stencil ##f -\\upbow"}, true));
    EXPECT_TRUE(MarkDrawing::showsDot({"-\\upbow"}, true));
    EXPECT_TRUE(MarkDrawing::showsDot({"-."}, false));
    EXPECT_FALSE(MarkDrawing::showsDot({}, false));

    const MarkDrawing::Item editorial = MarkDrawing::item("-\\parenthesize -.");
    EXPECT_EQ(editorial.detail, "staccato");
    EXPECT_TRUE(editorial.isEditorial);
    EXPECT_EQ(MarkDrawing::width({editorial}), 12);

    std::unordered_set<MarkDrawing::Item> set{editorial, MarkDrawing::item("-."), editorial};
    EXPECT_EQ(set.size(), 2U);
}

TEST(MarkDrawing, EventItemsEndWithTheTie) {
    Event event = Event::note(Pitch(std::int64_t{96}), Duration::quarter());
    event.marks = {"-.", "("};
    event.wholeTie = true;
    const auto items = MarkDrawing::items(event);
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[0].detail, "staccato");
    EXPECT_EQ(items[1].kind, MarkKind::slur);
    EXPECT_EQ(items[2].kind, MarkKind::tie);
}

TEST(MarkDrawing, LayoutFitsRowsOrFallsBackToTheDot) {
    const auto twoFoot = MarkDrawing::visibleItems({"-.", "->"});
    const MarkDrawing::Layout wide(twoFoot, 30, MarkDrawing::Reserved::none());
    EXPECT_EQ(wide.foot.size(), 2U);
    EXPECT_EQ(wide.footWidth, 16);
    EXPECT_FALSE(wide.showsDot);
    const MarkDrawing::Layout narrow(twoFoot, 18, MarkDrawing::Reserved::none());
    EXPECT_TRUE(narrow.foot.empty());
    EXPECT_TRUE(narrow.head.empty());
    EXPECT_EQ(narrow.footWidth, 0);
    EXPECT_TRUE(narrow.showsDot);

    const auto fermata = MarkDrawing::visibleItems({"\\fermata"});
    const MarkDrawing::Layout fits(fermata, 14, MarkDrawing::Reserved::none());
    EXPECT_EQ(fits.head.size(), 1U);
    EXPECT_EQ(fits.headWidth, 10);
    EXPECT_FALSE(fits.showsDot);
    MarkDrawing::Reserved oneTrailing;
    oneTrailing.trailing = 1;
    const MarkDrawing::Layout dropped(fermata, 14, oneTrailing);
    EXPECT_TRUE(dropped.head.empty());
    EXPECT_TRUE(dropped.showsDot);

    const auto room = MarkDrawing::Reserved::forBlock(3, true, true, 15.0, true, true, true, true, true);
    EXPECT_EQ(room.leading, 3);
    EXPECT_EQ(room.trailing, 27);
    EXPECT_EQ(room.footLeading, 15);
    EXPECT_EQ(room.footTrailing, 9);
    const auto bare = MarkDrawing::Reserved::forBlock(0, false, false, std::nullopt, false, true, false, false, true);
    EXPECT_EQ(bare, (MarkDrawing::Reserved{0, 0, 7, 7}));
}

TEST(MarkDrawing, TremoloStrokesAndUnquoting) {
    EXPECT_EQ(MarkDrawing::tremoloStrokes(8), 1);
    EXPECT_EQ(MarkDrawing::tremoloStrokes(16), 2);
    EXPECT_EQ(MarkDrawing::tremoloStrokes(32), 3);
    EXPECT_EQ(MarkDrawing::tremoloStrokes(128), 3);
    EXPECT_EQ(MarkDrawing::unquoted("\"a\\nb\\\"\""), "anb\"");
    EXPECT_EQ(MarkDrawing::unquoted("\"ends\\\""), "ends");
    EXPECT_EQ(MarkDrawing::unquoted("\""), "\"");
    EXPECT_EQ(MarkDrawing::unquoted("plain"), "plain");
}

} // namespace ondrel::sketch

#include "sketch/model/phrase_labels.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(PhraseLabels, ShiftTextInHalfSemitones) {
    EXPECT_FALSE(shiftText(0));
    const std::pair<int, const char*> cases[] = {
        {1, "up \u00BD semitone"},   {-1, "down \u00BD semitone"}, {2, "up 1 semitone"},
        {3, "up 1\u00BD semitones"}, {-4, "down 2 semitones"},     {7, "up 3\u00BD semitones"},
        {-24, "down 12 semitones"},
    };
    for (const auto& [quarterTones, text] : cases) {
        EXPECT_EQ(shiftText(quarterTones), text) << quarterTones;
    }
}

} // namespace ondrel::sketch

namespace ondrel::sketch {

namespace {

PhraseUse verse(std::int64_t quarterTones = 0) {
    PhraseUse use{"verse", 4, std::nullopt};
    if (quarterTones != 0) {
        use.transposition = PhraseTransposition{"c", "d", quarterTones, Interval(1, quarterTones)};
    }
    return use;
}

PlacedUse placed(PhraseUse use, std::int64_t first) { return PlacedUse{std::move(use), first, 0, 0, false}; }

} // namespace

TEST(PhraseLabels, BarLabels) {
    const TrackItem twice = TrackItem::unfold(2, {UnfoldPart::use(verse(2))});
    EXPECT_EQ(useLabelText(twice, placed(verse(2), 5), 4, 1, false),
              "In verse \u00B7 use 2 of 4 \u00B7 \u00D72 \u00B7 up 1 semitone \u00B7 editing changes every use");
    EXPECT_EQ(useLabelText(TrackItem::use(verse()), placed(verse(), 1), 1, 0, true),
              "In verse \u00B7 editing changes the phrase");
    EXPECT_EQ(useLabelText(TrackItem::use(verse()), placed(verse(), 1), 3, 0, true),
              "In verse \u00B7 source \u00B7 editing changes every use");
    EXPECT_EQ(useLabelText(TrackItem::use(verse()), placed(verse(), 1), 3, 2, false),
              "In verse \u00B7 use 3 of 3 \u00B7 editing changes every use");
    EXPECT_EQ(useLabelText(TrackItem::use(verse()), placed(verse(), 1), 3, std::nullopt, false),
              "In verse \u00B7 editing changes every use");
    const TrackItem thrice = TrackItem::unfold(3, {UnfoldPart::literal(2)});
    EXPECT_EQ(useLabelText(thrice, std::nullopt, 0, std::nullopt, false),
              "In a repeated bar \u00B7 \u00D73 \u00B7 editing changes every repeat");
    EXPECT_EQ(useLabelText(TrackItem::use(verse()), placed(verse(), 1), 1, 0, true).find("shift"), std::string::npos);
}

TEST(PhraseLabels, ItemAdvice) {
    EXPECT_EQ(itemAdviceText(TrackItem::use(verse(2)), 1, 4, true),
              "verse, up 1 semitone, source, bars 1 to 4. Editing a note here changes every use.");
    EXPECT_EQ(itemAdviceText(TrackItem::unfold(2, {UnfoldPart::use(verse())}), 5, 12, false),
              "verse \u00D72, bars 5 to 12. Editing a note here changes every use.");
    EXPECT_EQ(itemAdviceText(TrackItem::unfold(1, {UnfoldPart::use(verse(-1))}), 5, 8, false),
              "verse, down \u00BD semitone, bars 5 to 8. Editing a note here changes every use.");
    EXPECT_EQ(itemAdviceText(TrackItem::unfold(2, {UnfoldPart::use(verse()), UnfoldPart::literal(1),
                                                   UnfoldPart::use(verse())}),
                             1, 18, true),
              "verse and verse \u00D72, source, bars 1 to 18. Editing the first pass changes every repeat.");
    EXPECT_EQ(itemAdviceText(TrackItem::unfold(3, {UnfoldPart::literal(2)}), 3, 8, false),
              "A repeated bar \u00D73, bars 3 to 8. Editing the first pass changes every repeat.");
    EXPECT_FALSE(itemAdviceText(TrackItem::literal(4), 1, 4, false));

    const TrackItem mixed = TrackItem::unfold(2, {UnfoldPart::use(verse()), UnfoldPart::use(PhraseUse{"chorus", 2, {}})});
    EXPECT_EQ(sharedPhraseNames(mixed), (std::vector<std::string>{"verse", "chorus"}));
    EXPECT_TRUE(sharedPhraseNames(TrackItem::literal(3)).empty());
    EXPECT_EQ(passes(mixed), 2);
    EXPECT_EQ(passes(TrackItem::use(verse())), 1);
}

} // namespace ondrel::sketch

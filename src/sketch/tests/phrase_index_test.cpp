#include "sketch/model/phrase_index.hpp"

#include "sketch/model/song.hpp"
#include "sketch/model/phrase_labels.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

PhraseUse transposedRiff(std::int64_t quarterTones = 0) {
    PhraseUse use{"riff", 2, std::nullopt};
    if (quarterTones != 0) {
        use.transposition = PhraseTransposition{"c", "f", quarterTones, Interval(3, quarterTones)};
    }
    return use;
}

Track itemTrack(std::string name, std::vector<TrackItem> items) {
    return Track(std::move(name), Track::Kind::notes, false, {}, {}, std::move(items));
}

// A twelve-bar-blues riff of two bars: played on C (bars 1-2), up a fourth on F (bars 3-4),
// on C again (bars 5-6), then two free bars; a second track repeats it in an unfold.
Song blues() {
    Song song;
    song.phrases = {Phrase{"riff", TrackKind::notes, {Bar(1, {}), Bar(2, {})}},
                    Phrase{"unused", TrackKind::notes, {Bar(1, {})}}};
    song.tracks = {
        itemTrack("guitar", {TrackItem::use(transposedRiff()), TrackItem::use(transposedRiff(10)), TrackItem::use(transposedRiff()), TrackItem::literal(2)}),
        itemTrack("bass", {TrackItem::literal(8)}),
        itemTrack("piano", {TrackItem::unfold(2, {UnfoldPart::use(transposedRiff()), UnfoldPart::literal(1)}), TrackItem::literal(2)}),
    };
    return song;
}

} // namespace

TEST(PhraseIndex, CountsAndOrdersTheUsesOfAPhrase) {
    const Song song = blues();
    const PhraseIndex index(song);
    EXPECT_EQ(index.useCount("riff"), 5);
    EXPECT_EQ(index.useCount("unused"), 0);
    EXPECT_TRUE(index.uses("unused").empty());
    const auto uses = index.uses("riff");
    ASSERT_EQ(uses.size(), 5U);
    EXPECT_EQ(uses[0].track, 0);
    EXPECT_EQ(uses[0].placed.first, 1);
    EXPECT_EQ(uses[3].track, 2);
    EXPECT_EQ(uses[4].placed.first, 4);
    EXPECT_EQ(index.ordinals.at(PhraseIndex::UseKey{0, 3}), 1);
    EXPECT_EQ(index.ordinals.at(PhraseIndex::UseKey{2, 4}), 4);
    EXPECT_EQ(index.firstUse("riff")->placed.first, 1);
    EXPECT_FALSE(index.firstUse("unused"));

    const auto summaries = index.phraseSummaries(song);
    EXPECT_EQ(summaries, (std::vector<PhraseSummary>{{"riff", TrackKind::notes, 2, 5}, {"unused", TrackKind::notes, 1, 0}}));
}

TEST(PhraseIndex, FindsItemsAndUsesByBar) {
    const Song song = blues();
    const PhraseIndex index(song);
    EXPECT_EQ(index.itemRange(0, 4)->index, 1);
    EXPECT_EQ(index.itemRange(0, 8)->index, 3);
    EXPECT_FALSE(index.itemRange(0, 9));
    EXPECT_FALSE(index.phraseItem(0, 7)); // literal bars
    EXPECT_TRUE(index.itemRange(0, 7));
    EXPECT_FALSE(index.phraseItem(-1, 1));
    EXPECT_FALSE(index.phraseItem(3, 1));
    EXPECT_EQ(index.phraseItem(2, 6)->index, 0);
    EXPECT_EQ(index.placedUse(0, 4)->first, 3);
    EXPECT_FALSE(index.placedUse(0, 7));
    EXPECT_FALSE(index.placedUse(2, 3)); // the literal bar of the unfold's body
    EXPECT_EQ(index.placedUse(2, 5)->iteration, 1);
    EXPECT_FALSE(index.placedUse(5, 1));
    EXPECT_TRUE(index.holdsFirstUse(0, 0));
    EXPECT_FALSE(index.holdsFirstUse(0, 1));
    EXPECT_FALSE(index.holdsFirstUse(2, 0));
    EXPECT_FALSE(index.holdsFirstUse(0, 9));
    EXPECT_FALSE(index.holdsFirstUse(-1, 0));
}

TEST(PhraseIndex, LabelsTheTransposedRiff) {
    const Song song = blues();
    const PhraseIndex index(song);
    const std::string dot = " \u00B7 ";
    EXPECT_EQ(index.useLabel(song, 0, 1), "In riff" + dot + "source" + dot + "editing changes every use");
    EXPECT_EQ(index.useLabel(song, 0, 4),
              "In riff" + dot + "use 2 of 5" + dot + "up 5 semitones" + dot + "editing changes every use");
    EXPECT_EQ(index.useLabel(song, 2, 5), "In riff" + dot + "use 5 of 5" + dot + "\u00D72" + dot + "editing changes every use");
    EXPECT_EQ(index.useLabel(song, 2, 3), "In a repeated bar" + dot + "\u00D72" + dot + "editing changes every repeat");
    EXPECT_FALSE(index.useLabel(song, 0, 7));
    EXPECT_FALSE(index.useLabel(song, 1, 1));
    EXPECT_FALSE(index.useLabel(song, 7, 1));

    EXPECT_EQ(index.itemCaption(song, 0, 0), "riff, source, bars 1 to 2. Editing a note here changes every use.");
    EXPECT_EQ(index.itemCaption(song, 0, 1), "riff, up 5 semitones, bars 3 to 4. Editing a note here changes every use.");
    EXPECT_EQ(index.itemCaption(song, 2, 0),
              "riff \u00D72, bars 1 to 6. Editing the first pass changes every repeat.");
    EXPECT_FALSE(index.itemCaption(song, 0, 3));
    EXPECT_FALSE(index.itemCaption(song, 0, 4));
    EXPECT_FALSE(index.itemCaption(song, -1, 0));
}

TEST(PhraseIndex, AnUnfoldHoldingTheFirstUseIsTheSourceOnEveryPass) {
    Song song;
    song.tracks = {itemTrack("piano", {TrackItem::unfold(2, {UnfoldPart::use(transposedRiff())})})};
    const PhraseIndex index(song);
    const std::string dot = " \u00B7 ";
    EXPECT_EQ(index.useLabel(song, 0, 1), "In riff" + dot + "source" + dot + "\u00D72" + dot + "editing changes every use");
    EXPECT_EQ(index.useLabel(song, 0, 3), "In riff" + dot + "source" + dot + "\u00D72" + dot + "editing changes every use");
    EXPECT_TRUE(index.holdsFirstUse(0, 0));
}

} // namespace ondrel::sketch

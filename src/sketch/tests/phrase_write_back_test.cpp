#include "sketch/phrases/phrase_change.hpp"
#include "sketch/phrases/phrase_rendering.hpp"
#include "sketch/phrases/phrase_write_back.hpp"

#include "grid_refusal.hpp"
#include "phrase_test_songs.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using testing::songOf;

std::vector<Bar> barsOf(const Song& song, std::size_t track) { return song.tracks[track].bars; }

// riff (2 bars) on guitar at bars 1-2 and, a step up, at bars 5-6; on bass at bars 3-4.
Song riffSong() {
    return songOf("s1*6 |",
                  "riff = {\n  c'4 d' e' f' | g'1 |\n}\n\n"
                  "guitar = {\n  \\riff | e'1 | e'1 | \\transpose c d \\riff |\n}\n\n"
                  "bass = {\n  c1 | c1 | \\riff | c1 | c1 |\n}\n",
                  {{"guitar"}, {"bass"}});
}

TEST(PhraseWriteBack, TrackWithoutItemsStoresTheBars) {
    const Song song = songOf("s1*2 |", "melody = {\n  c'1 | d'1 |\n}\n", {{"melody"}});
    std::vector<Bar> bars = barsOf(song, 0);
    bars[1] = barOf(2, {whole("a'")});
    const Song after = putBar(song, bars, 0, 2);
    EXPECT_EQ(after.tracks[0].bars, bars);
    EXPECT_TRUE(changedPhrases(after, song).empty());
}

TEST(PhraseWriteBack, AnEditInsideAUseChangesThePhraseAndEveryUse) {
    const Song song = riffSong();
    std::vector<Bar> bars = barsOf(song, 0);
    bars[1] = barOf(2, {whole("a'")});
    const Song after = putBar(song, bars, 0, 2);
    EXPECT_EQ(after.phrase("riff")->bars[1], barOf(2, {whole("a'")}));
    EXPECT_EQ(after.tracks[0].bars[1], barOf(2, {whole("a'")}));
    EXPECT_EQ(after.tracks[0].bars[5], barOf(6, {whole("b'")})); // the use a step up
    EXPECT_EQ(after.tracks[1].bars[3], barOf(4, {whole("a'")})); // the other track's use
    EXPECT_EQ(changedPhrases(after, song), std::vector<std::string>{"riff"});
    EXPECT_EQ(after.tracks[0].items(), song.tracks[0].items());
    testing::expectReadsBack(after);
}

TEST(PhraseWriteBack, AnEditInATransposedUseUndoesItsInterval) {
    const Song song = riffSong();
    std::vector<Bar> bars = barsOf(song, 0);
    bars[5] = barOf(6, {whole("fs'")});
    const Song after = putBar(song, bars, 0, 6);
    EXPECT_EQ(after.phrase("riff")->bars[1], barOf(2, {whole("e'")}));
    EXPECT_EQ(after.tracks[0].bars[1], barOf(2, {whole("e'")}));
    EXPECT_EQ(after.tracks[0].bars[5], barOf(6, {whole("fs'")}));

    bars[5] = barOf(6, {whole("c,,,")}); // the lowest pitch: a step below it is out of range
    EXPECT_EQ(refusal([&] { putBar(song, bars, 0, 6); }),
              "That would put a note of riff outside the range of pitches in the use at bar 5 of track 1.");
}

TEST(PhraseWriteBack, TiesAcrossTheEdgeOfAUseAreRefused) {
    const Song song = riffSong();
    const std::string edge = "A tie across the edge of riff (the use at bar 1) would change the bars around it. "
                             "Detach the use first.";
    {
        SCOPED_TRACE("the use's last bar gains a tie");
        std::vector<Bar> bars = barsOf(song, 0);
        bars[1] = barOf(2, {whole("g'", true)});
        EXPECT_EQ(refusal([&] { putBar(song, bars, 0, 2); }), edge);
    }
    {
        SCOPED_TRACE("the bar after the use changes as well");
        std::vector<Bar> bars = barsOf(song, 0);
        bars[0] = barOf(1, {whole("a'")});
        bars[2] = barOf(3, {whole("f'")});
        EXPECT_EQ(refusal([&] { putBar(song, bars, 0, 1); }), edge);
    }
    {
        SCOPED_TRACE("a literal edit reaches into the next use");
        std::vector<Bar> bars = barsOf(song, 0);
        bars[3] = barOf(4, {whole("e'", true)});
        bars[4] = barOf(5, {whole("e'")});
        EXPECT_EQ(refusal([&] { putBar(song, bars, 0, 4); }),
                  "A tie across the edge of riff (the use at bar 5) would change the bars around it. "
                  "Detach the use first.");
    }
    {
        SCOPED_TRACE("a literal edit between literal bars passes");
        std::vector<Bar> bars = barsOf(song, 0);
        bars[2] = barOf(3, {whole("e'", true)});
        bars[3] = barOf(4, {whole("e'")});
        EXPECT_EQ(putBar(song, bars, 0, 3).tracks[0].bars, bars);
    }
}

TEST(PhraseWriteBack, UnfoldsWriteEveryPass) {
    // Three passes of a literal bar and a one-bar phrase.
    const Song song = songOf("s1*6 |",
                             "hook = {\n  g'1 |\n}\n\n"
                             "keys = {\n  \\repeat unfold 3 { c'1 | \\hook | }\n}\n",
                             {{"keys"}});
    ASSERT_EQ(song.tracks[0].items().size(), 1u);
    {
        SCOPED_TRACE("the literal bar of pass 2");
        std::vector<Bar> bars = barsOf(song, 0);
        bars[2] = barOf(3, {whole("d'")});
        const Song after = putBar(song, bars, 0, 3);
        for (std::size_t i : {0u, 2u, 4u}) EXPECT_EQ(after.tracks[0].bars[i], barOf(i + 1, {whole("d'")}));
        EXPECT_TRUE(changedPhrases(after, song).empty());
    }
    {
        SCOPED_TRACE("the use bar of pass 3");
        std::vector<Bar> bars = barsOf(song, 0);
        bars[5] = barOf(6, {whole("a'")});
        const Song after = putBar(song, bars, 0, 6);
        EXPECT_EQ(after.phrase("hook")->bars[0], barOf(1, {whole("a'")}));
        for (std::size_t i : {1u, 3u, 5u}) EXPECT_EQ(after.tracks[0].bars[i], barOf(i + 1, {whole("a'")}));
        testing::expectReadsBack(after);
    }
    {
        SCOPED_TRACE("two passes of one body position that disagree");
        std::vector<Bar> bars = barsOf(song, 0);
        bars[0] = barOf(1, {whole("d'")});
        bars[2] = barOf(3, {whole("e'")});
        EXPECT_EQ(refusal([&] { putBar(song, bars, 0, 1); }),
                  "A tie across the edge of hook (the use at bar 1) would change the bars around it. "
                  "Detach the use first.");
    }
}

TEST(PhraseWriteBack, ARepeatWithoutUsesIsNamedTheRepeat) {
    const Song song = songOf("s1*3 |", "keys = {\n  \\repeat unfold 2 { c'1 | } e'1 |\n}\n", {{"keys"}});
    std::vector<Bar> bars = barsOf(song, 0);
    bars[1] = barOf(2, {whole("c'", true)});
    bars[2] = barOf(3, {whole("c'")});
    EXPECT_EQ(refusal([&] { putBar(song, bars, 0, 2); }),
              "A tie across the edge of the repeat (the use at bar 1) would change the bars around it. "
              "Detach the use first.");
}

TEST(PhraseWriteBack, BarOneKeepsTheTracksOwnClef) {
    const Song song = songOf("s1*3 |",
                             "riff = {\n  c'1 |\n}\n\n"
                             "low = {\n  \\clef bass \\riff | c1 | \\riff |\n}\n",
                             {{"low"}});
    std::vector<Bar> bars = barsOf(song, 0);
    ASSERT_EQ(bars[0].leadingClefs().size(), 1u);
    bars[0] = barOf(1, {Event::clef("bass"), whole("d'")});
    const Song after = putBar(song, bars, 0, 1);
    EXPECT_EQ(after.phrase("riff")->bars[0], barOf(1, {whole("d'")}));
    EXPECT_EQ(after.tracks[0].bars[0], barOf(1, {Event::clef("bass"), whole("d'")}));
    EXPECT_EQ(after.tracks[0].bars[2], barOf(3, {whole("d'")}));
}

TEST(PhraseWriteBack, GraceNotesInsideATripletAreRefusedWhereTheEditMadeThem) {
    const Song song = songOf("s1 |", "melody = {\n  \\tuplet 3/2 { c'4 d' e' } f'2 |\n}\n", {{"melody"}});
    std::vector<Bar> bars = barsOf(song, 0);
    ASSERT_FALSE(bars[0].runs.empty());
    bars[0].events[1] = bars[0].events[1].withGrace(GraceGroup{GraceGroup::Style::grace, {{{Pitch("c'")}, Duration::eighth()}}});
    EXPECT_EQ(refusal([&] { putBar(song, bars, 0, 1); }),
              "A note inside a triplet takes no grace notes here; edit the bar as text.");
}

TEST(PhraseWriteBack, AVoiceTrackTurnsNewRestsIntoSpacers) {
    Song song = songOf("s1 |", "lower = {\n  c'1 |\n}\n\nupper = {\n  c''2 r2 |\n}\n", {{"lower"}, {"upper"}});
    song.tracks[1].isVoice = true;
    std::vector<Bar> bars = barsOf(song, 1);
    bars[0].events = {Event::rest(Duration::half()), Event::rest(Duration::half())};
    const Song after = putBar(song, bars, 1, 1);
    EXPECT_TRUE(std::holds_alternative<EventKind::Spacer>(after.tracks[1].bars[0].events[0].kind().value));
    EXPECT_TRUE(std::holds_alternative<EventKind::Rest>(after.tracks[1].bars[0].events[1].kind().value));
}

TEST(PhraseWriteBack, ASelectionAcrossAUseEdgeIsRefused) {
    const Song song = riffSong();
    std::vector<Bar> bars = barsOf(song, 0);
    EXPECT_EQ(refusal([&] { commitBarEdit(song, bars, 0, StepRange{4, 0, 5, 0}); }),
              "Select steps inside the use, or detach it first.");
    bars[4] = barOf(5, {whole("e'")});
    const Song after = commitBarEdit(song, bars, 0, StepRange{5, 0, 6, 3});
    EXPECT_EQ(after.phrase("riff")->bars[0], barOf(1, {whole("d'")}));
}

TEST(PhraseWriteBack, ChangedPhrasesNameNewThenVanishedPhrases) {
    const Song song = riffSong();
    Song renamed = song;
    renamed.phrases[0].name = "hook";
    EXPECT_EQ(changedPhrases(renamed, song), (std::vector<std::string>{"hook", "riff"}));
    Song deleted = song;
    deleted.phrases.clear();
    EXPECT_EQ(changedPhrases(deleted, song), std::vector<std::string>{"riff"});
    EXPECT_TRUE(changedPhrases(song, song).empty());
}

TEST(PhraseRendering, UsesAreWrittenFromTheirPhrase) {
    const Song song = riffSong();
    std::vector<Track> tracks = song.tracks;
    std::vector<Phrase> phrases = song.phrases;
    phrases[0].bars[0] = barOf(1, {whole("c''")});
    renderPhraseUses(tracks, phrases);
    EXPECT_EQ(tracks[0].bars[0], barOf(1, {whole("c''")}));
    EXPECT_EQ(tracks[0].bars[4], barOf(5, {whole("d''")}));
    EXPECT_EQ(tracks[1].bars[2], barOf(3, {whole("c''")}));

    phrases[0].name = "other";
    EXPECT_EQ(refusal([&] { renderPhraseUses(tracks, phrases); }), "There is no phrase riff.");
}

TEST(PhraseRendering, ReplacingItemsOverARange) {
    const Song plain = songOf("s1*8 |", "melody = {\n  c'1 | c'1 | c'1 | c'1 | c'1 | c'1 | c'1 | c'1 |\n}\n",
                              {{"melody"}});
    const TrackItem use = TrackItem::use(PhraseUse{"riff", 3, std::nullopt});
    EXPECT_EQ(replaceItems(plain.tracks[0], 3, 5, use),
              (std::vector<TrackItem>{TrackItem::literal(2), use, TrackItem::literal(3)}));
    const Song song = riffSong();
    const TrackItem other = TrackItem::use(PhraseUse{"x", 1, std::nullopt});
    EXPECT_EQ(replaceItems(song.tracks[0], 1, 1, other),
              (std::vector<TrackItem>{other, TrackItem::literal(1), TrackItem::literal(2), song.tracks[0].items()[2]}));
    EXPECT_EQ(replaceItems(song.tracks[0], 2, 5, other),
              (std::vector<TrackItem>{TrackItem::literal(1), other, TrackItem::literal(1)}));
}

TEST(PhraseRendering, StepContentAndRefusalKinds) {
    EXPECT_EQ(stepContentFromKind(EventKind::note(Pitch("c'"))), StepContent::note(Pitch("c'")));
    EXPECT_FALSE(stepContentFromKind(EventKind::rest()));
    EXPECT_FALSE(stepContentFromKind(EventKind::clef("bass")));
    EXPECT_TRUE(isPhraseOrTransformRefusal(GridError::noSuchPhrase("x")));
    EXPECT_TRUE(isPhraseOrTransformRefusal(GridError::nothingToTransform("x")));
    EXPECT_FALSE(isPhraseOrTransformRefusal(GridError::noSuchTrack(0)));
}

TEST(PhraseChangeReport, SentencesByNamesAndUses) {
    const std::vector<std::tuple<std::vector<std::string>, std::int64_t, std::string>> cases = {
        {{}, 1, "A phrase changed"},
        {{}, 3, "A phrase changed in 3 uses"},
        {{"riff"}, 0, "riff changed"},
        {{"riff"}, 2, "riff changed in 2 uses"},
        {{"riff", "hook"}, 1, "riff and hook changed"},
        {{"riff", "hook", "verse"}, 5, "riff, hook and verse changed in 5 uses"},
    };
    for (const auto& [names, uses, sentence] : cases) EXPECT_EQ((PhraseChange{names, uses}.summary()), sentence);
}

TEST(PhraseChangeReport, OnlyChangedMusicOfPhrasesKeptByName) {
    const Song song = songOf("s1*6 |",
                             "riff = {\n  c'1 |\n}\n\nhook = {\n  d'1 |\n}\n\n"
                             "keys = {\n  \\riff | \\repeat unfold 3 { \\riff | } \\hook | c'1 |\n}\n",
                             {{"keys"}});
    EXPECT_FALSE(phraseChange(song, song));
    Song renamed = song;
    renamed.phrases[0].name = "other";
    EXPECT_FALSE(phraseChange(renamed, song)) << "a new name is no change of music";

    std::vector<Bar> bars = barsOf(song, 0);
    bars[0] = barOf(1, {whole("e'")});
    const Song edited = putBar(song, bars, 0, 1);
    EXPECT_EQ(phraseChange(edited, song), (PhraseChange{{"riff"}, 4}));
    Song both = edited;
    both.phrases[1].bars[0] = barOf(1, {whole("f'")});
    both.phrases.push_back(Phrase{"added", TrackKind::notes, {barOf(1, {whole("c'")})}});
    EXPECT_EQ(phraseChange(both, song), (PhraseChange{{"riff", "hook"}, 5}));
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/edit/follow_engine.hpp"
#include "sketch/edit/song_edit_command.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

Event chordSymbolOf(std::int64_t root, const char* name) {
    ChordSymbol s;
    s.root = root;
    s.rootName = name;
    return Event(EventKind::chordSymbol(s), Duration::whole());
}

PhraseUse riffUse(std::optional<PhraseTransposition> transposition = std::nullopt) {
    return PhraseUse{"riff", 1, std::move(transposition)};
}

Track notesTrack(std::string name, std::optional<Track::Follows> follows, std::vector<const char*> pitches,
                 std::vector<TrackItem> items) {
    TrackMetadata settings;
    settings.follows = follows;
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < pitches.size(); ++i) bars.push_back(noteBar(static_cast<std::int64_t>(i) + 1, pitches[i]));
    return Track(std::move(name), TrackKind::notes, false, settings, std::move(bars), std::move(items));
}

// Four bars in two sections of c major, a chords track of c chords, the
// phrase riff (c') and the given notes tracks.
Song riffAndChordsSong(std::vector<Track> notes) {
    Song song;
    song.form = Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), Key(0, "major"), BarRange{1, 2}},
                      Section{std::nullopt, Meter(4, 4), Tempo::standard(), Key(0, "major"), BarRange{3, 4}}},
                     {SkeletonItem::bars(1, 4)});
    std::vector<Bar> chords;
    for (std::int64_t b = 1; b <= 4; ++b) chords.push_back(Bar(b, {chordSymbolOf(0, "c")}));
    song.tracks = {Track("harmony", TrackKind::chords, false, {}, chords)};
    for (Track& t : notes) song.tracks.push_back(std::move(t));
    song.phrases = {Phrase{"riff", TrackKind::notes, {noteBar(1, "c'")}}};
    song.validate();
    return song;
}

std::vector<FollowReport::RenderedPhrase> reported(const EditOutcome& outcome) {
    return outcome.followReport ? outcome.followReport->phrases : std::vector<FollowReport::RenderedPhrase>{};
}

const SongEditCommand toG = SongEditCommand::moveNotesToKey(Key(14, "major"), 0);

TEST(FollowPhrases, APhraseFollowsItsFirstUseAndEveryUseTakesIt) {
    const Song song = riffAndChordsSong({notesTrack("lead", std::nullopt, {"c'", "d'", "e'", "e'"},
                                           {TrackItem::use(riffUse()), TrackItem::use(riffUse(PhraseTransposition::make("c", "d"))),
                                            TrackItem::literal(2)})});
    const EditOutcome outcome = toG.apply(song);
    EXPECT_EQ(outcome.song.phrase("riff")->bars, std::vector<Bar>{noteBar(1, "g")});
    EXPECT_EQ(outcome.song.tracks[1].bars[0], noteBar(1, "g"));
    EXPECT_EQ(outcome.song.tracks[1].bars[1], noteBar(2, "a")) << "the other use takes the phrase a step up";
    EXPECT_EQ(reported(outcome), (std::vector<FollowReport::RenderedPhrase>{{"riff", true}}));
}

TEST(FollowPhrases, AnotherScaleUnderAnotherUseIsReported) {
    const Song song = riffAndChordsSong({notesTrack("lead", std::nullopt, {"c'", "e'", "c'", "e'"},
                                           {TrackItem::use(riffUse()), TrackItem::literal(1), TrackItem::use(riffUse()),
                                            TrackItem::literal(1)})});
    const EditOutcome outcome = toG.apply(song);
    EXPECT_EQ(outcome.song.tracks[1].bars[2], noteBar(3, "g"));
    EXPECT_EQ(reported(outcome), (std::vector<FollowReport::RenderedPhrase>{{"riff", false}}));
}

TEST(FollowPhrases, UsesSharingTranspositionAndScaleAreNotReported) {
    const Song song = riffAndChordsSong({notesTrack("lead", std::nullopt, {"c'", "c'", "e'", "e'"},
                                           {TrackItem::use(riffUse()), TrackItem::use(riffUse()), TrackItem::literal(2)})});
    const EditOutcome outcome = toG.apply(song);
    EXPECT_EQ(outcome.song.phrase("riff")->bars, std::vector<Bar>{noteBar(1, "g")});
    EXPECT_TRUE(reported(outcome).empty());
}

TEST(FollowPhrases, PitchBoundUsesAreNotFollowedButTakeTheResult) {
    const Song song = riffAndChordsSong({notesTrack("steady", Track::Follows::pitch, {"c'", "e'", "e'", "e'"},
                                           {TrackItem::use(riffUse()), TrackItem::literal(3)}),
                                notesTrack("lead", std::nullopt, {"e'", "c'", "e'", "e'"},
                                           {TrackItem::literal(1), TrackItem::use(riffUse()), TrackItem::literal(2)})});
    const EditOutcome outcome = toG.apply(song);
    EXPECT_EQ(outcome.song.phrase("riff")->bars, std::vector<Bar>{noteBar(1, "g")});
    EXPECT_EQ(outcome.song.tracks[1].bars[0], noteBar(1, "g")) << "the pitch-bound use shows the phrase's new bars";

    const Song onlyFixed = riffAndChordsSong({notesTrack("steady", Track::Follows::pitch, {"c'", "e'", "e'", "e'"},
                                                {TrackItem::use(riffUse()), TrackItem::literal(3)})});
    EXPECT_EQ(toG.apply(onlyFixed).song.phrases, onlyFixed.phrases);
}

TEST(FollowPhrases, AChordChangeReachesAPhraseOnlyUnderItsFirstUse) {
    const Song song = riffAndChordsSong({notesTrack("pad", Track::Follows::chord, {"c'", "e'", "c'", "e'"},
                                           {TrackItem::use(riffUse()), TrackItem::literal(1), TrackItem::use(riffUse()),
                                            TrackItem::literal(1)})});
    Song underSecond = song;
    underSecond.tracks[0].bars[2] = Bar(3, {chordSymbolOf(10, "f")});
    auto [second, secondReport, secondRead] = follow(underSecond, song, FollowTrigger::chords());
    (void)secondRead;
    EXPECT_EQ(second.phrases, song.phrases);
    EXPECT_TRUE(secondReport.phrases.empty());

    Song underFirst = song;
    underFirst.tracks[0].bars[0] = Bar(1, {chordSymbolOf(10, "f")});
    auto [first, firstReport, firstRead] = follow(underFirst, song, FollowTrigger::chords());
    (void)firstRead;
    EXPECT_NE(first.phrases, song.phrases);
    EXPECT_EQ(first.tracks[1].bars[2].events, first.tracks[1].bars[0].events) << "both uses play the new phrase";
    EXPECT_TRUE(firstReport.phrases.empty()) << "both uses share transposition and scale";
}

} // namespace
} // namespace ondrel::sketch

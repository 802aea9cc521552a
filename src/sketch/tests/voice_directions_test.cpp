#include "sketch/model/voice_directions.hpp"

#include "sketch/model/song.hpp"
#include "sketch/model/meter_beat.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Bar fourQuarters(std::int64_t n) { return Bar(n, {quarter(), quarter(), quarter(), quarter()}); }

Song songOfBars(std::vector<Track> tracks, std::int64_t bars, Meter meter = Meter(4, 4)) {
    Song song;
    song.form = plainForm(bars, meter);
    song.tracks = std::move(tracks);
    return song;
}

Track upper(std::int64_t bars) {
    std::vector<Bar> list;
    for (std::int64_t n = 1; n <= bars; ++n) {
        list.push_back(fourQuarters(n));
    }
    return Track("upper", Track::Kind::notes, false, {}, list);
}

// A voice of whole notes with bar `gapBar` replaced by the given events.
Track lower(std::int64_t bars, std::int64_t gapBar, std::vector<Event> gap) {
    std::vector<Bar> list;
    for (std::int64_t n = 1; n <= bars; ++n) {
        list.push_back(n == gapBar ? Bar(n, gap) : Bar(n, {whole()}));
    }
    return Track("lower", Track::Kind::notes, true, {}, list);
}

using Map = DirectionMap;

} // namespace

TEST(VoiceDirections, EnumTextAndVoiceNumbers) {
    EXPECT_EQ(command(VoiceDirection::voiceTwo), "\\voiceTwo");
    EXPECT_EQ(fromRawValue<VoiceDirection>("oneVoice"), VoiceDirection::oneVoice);
    EXPECT_EQ(fromRawValue<VoiceDirection>("voicefour"), std::nullopt);
    EXPECT_EQ(voiceDirectionFromVoiceNumber(3), VoiceDirection::voiceThree);
    EXPECT_EQ(voiceDirectionFromVoiceNumber(0), VoiceDirection::voiceFour);
    EXPECT_EQ(voiceDirectionFromVoiceNumber(7), VoiceDirection::voiceFour);
    EXPECT_EQ(ownDirection(5), VoiceDirection::voiceFour);
}

TEST(VoiceDirections, MeterBeats) {
    EXPECT_EQ(meterBeat(std::nullopt), (MeterBeat{Fraction(1, 4), 4}));
    EXPECT_EQ(meterBeat(Meter(6, 8)), (MeterBeat{Fraction(3, 8), 2}));
    EXPECT_EQ(meterBeat(Meter(3, 8)), (MeterBeat{Fraction(1, 8), 3}));
    EXPECT_EQ(meterBeat(Meter(12, 16)), (MeterBeat{Fraction(3, 16), 4}));
}

TEST(VoiceDirections, ASpacerBarLetsTheOtherVoiceGoSolo) {
    const Song song = songOfBars({upper(4), lower(4, 3, {Event::spacer(Duration::whole())})}, 4);
    const auto map = VoiceDirections::inferred(song);
    EXPECT_EQ(map.at(0), (Map{{{2, 0}, VoiceDirection::oneVoice}, {{3, 0}, VoiceDirection::voiceOne}}));
    EXPECT_TRUE(map.at(1).empty());
    EXPECT_EQ(VoiceDirections::directions(0, song, &map), map.at(0));
    EXPECT_EQ(VoiceDirections::directions(0, song), map.at(0));
}

TEST(VoiceDirections, ShortSpacersAndRestsLeaveNoRoom) {
    const std::vector<std::vector<Event>> gaps{
        {Event::spacer(Duration::eighth()), Event::note(Pitch(std::int64_t{96}), Duration::make(2, 2).value())},
        {Event::rest(Duration::whole())},
    };
    for (const auto& gap : gaps) {
        EXPECT_TRUE(VoiceDirections::inferred(songOfBars({upper(4), lower(4, 3, gap)}, 4)).at(0).empty());
    }
    // Exactly one beat of room counts; the event there must fit inside it.
    const Song beat = songOfBars(
        {upper(2), lower(2, 2, {Event::spacer(Duration::quarter()), Event::note(Pitch(std::int64_t{96}),
                                                                                   Duration::make(2, 1).value())})},
        2);
    EXPECT_EQ(VoiceDirections::inferred(beat).at(0),
              (Map{{{1, 0}, VoiceDirection::oneVoice}, {{1, 1}, VoiceDirection::voiceOne}}));
}

TEST(VoiceDirections, CompoundBeatIsADottedQuarter) {
    auto sixEight = [](Duration gap) {
        Track top("upper", Track::Kind::notes, false, {},
                  {Bar(1, {Event::note(Pitch(std::int64_t{96}), Duration::make(4, 1).value()),
                           Event::note(Pitch(std::int64_t{96}), Duration::make(4, 1).value())})});
        const Fraction rest = Fraction(3, 4) - gap.length();
        Track bottom("lower", Track::Kind::notes, true, {},
                     {Bar(1, {Event::spacer(gap), Event::note(Pitch(std::int64_t{96}), Duration::fromLength(rest).value())})});
        return VoiceDirections::inferred(songOfBars({top, bottom}, 1, Meter(6, 8))).at(0);
    };
    EXPECT_TRUE(sixEight(Duration::quarter()).empty());
    EXPECT_EQ(sixEight(Duration::make(4, 1).value()), (Map{{{0, 0}, VoiceDirection::oneVoice},
                                                           {{0, 1}, VoiceDirection::voiceOne}}));
}

TEST(VoiceDirections, RunsStartAtTheFirstNoteAndEndAtTheTrackEnd) {
    // The solo run reaches the end: no return direction.
    Track top("upper", Track::Kind::notes, false, {},
              {Bar(1, {Event::spacer(Duration::half()), quarter(), quarter()}), fourQuarters(2)});
    const Song song = songOfBars({top, lower(2, 2, {Event::spacer(Duration::whole())})}, 2);
    EXPECT_EQ(VoiceDirections::inferred(song).at(0), (Map{{{1, 0}, VoiceDirection::oneVoice}}));
    // A run of spacers alone sets nothing.
    Track quiet("upper", Track::Kind::notes, false, {}, {fourQuarters(1), Bar(2, {Event::spacer(Duration::whole())})});
    EXPECT_TRUE(VoiceDirections::inferred(songOfBars({quiet, lower(2, 2, {Event::spacer(Duration::whole())})}, 2))
                    .at(0)
                    .empty());
}

TEST(VoiceDirections, OthersSoundingBackToBackLeaveNoSilence) {
    Track top("upper", Track::Kind::notes, false, {}, {fourQuarters(1)});
    Track second("second", Track::Kind::notes, true, {},
                 {Bar(1, {Event::note(Pitch(std::int64_t{96}), Duration::half()), Event::spacer(Duration::half())})});
    Track third("third", Track::Kind::notes, true, {},
                {Bar(1, {Event::spacer(Duration::half()), Event::note(Pitch(std::int64_t{96}), Duration::half())})});
    EXPECT_TRUE(VoiceDirections::inferred(songOfBars({top, second, third}, 1)).at(0).empty());
    // Each alone would leave the first member a half bar on its own.
    EXPECT_EQ(VoiceDirections::inferred(songOfBars({top, second}, 1)).at(0),
              (Map{{{0, 2}, VoiceDirection::oneVoice}}));
}

TEST(VoiceDirections, BlockedEventsEndRunsWithoutAReturn) {
    Track top = upper(4);
    // Bars 3-4 come from a phrase use: the run ends at bar 3 and nothing is set there.
    top.setItems({TrackItem::literal(2), TrackItem::use(PhraseUse{"riff", 2, std::nullopt})});
    Track bottom("lower", Track::Kind::notes, true, {},
                 {Bar(1, {whole()}), Bar(2, {Event::spacer(Duration::whole())}),
                  Bar(3, {Event::spacer(Duration::whole())}), Bar(4, {whole()})});
    EXPECT_EQ(VoiceDirections::inferred(songOfBars({top, bottom}, 4)).at(0), (Map{{{1, 0}, VoiceDirection::oneVoice}}));
    // A verbatim bar ends the run and takes the return direction.
    Track kept = upper(3);
    kept.bars[2].verbatim = Verbatim{"c4 c c c", VerbatimReason::tremolo(), {}, {}, {}, {}};
    Track gap("lower", Track::Kind::notes, true, {},
              {Bar(1, {whole()}), Bar(2, {Event::spacer(Duration::whole())}), Bar(3, {whole()})});
    EXPECT_EQ(VoiceDirections::inferred(songOfBars({kept, gap}, 3)).at(0),
              (Map{{{1, 0}, VoiceDirection::oneVoice}, {{2, 0}, VoiceDirection::voiceOne}}));
}

TEST(VoiceDirections, StoredDirectionsWinAndLoneStavesWriteNone) {
    Song song = songOfBars({upper(4), lower(4, 3, {Event::spacer(Duration::whole())})}, 4);
    song.tracks[0].bars[2].events[0].voiceDirection = VoiceDirection::voiceThree;
    song.tracks[0].bars[0].events[1].voiceDirection = VoiceDirection::oneVoice;
    EXPECT_EQ(VoiceDirections::directions(0, song), (Map{{{0, 1}, VoiceDirection::oneVoice},
                                                         {{2, 0}, VoiceDirection::voiceThree},
                                                         {{3, 0}, VoiceDirection::voiceOne}}));
    EXPECT_TRUE(VoiceDirections::directions(5, song).empty());
    Song alone = songOfBars({upper(2)}, 2);
    alone.tracks[0].bars[0].events[0].voiceDirection = VoiceDirection::voiceTwo;
    EXPECT_TRUE(VoiceDirections::inferred(alone).empty());
    EXPECT_TRUE(VoiceDirections::directions(0, alone).empty());
}

} // namespace ondrel::sketch

#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/transforms/track_move.hpp"

#include "grid_refusal.hpp"
#include "phrase_test_songs.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using testing::songOf;

const Interval majorThird(2, 8);
const Interval octaveUp(7, 24);

TEST(TrackMoves, WordsOfAnInterval) {
    const std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> cases = {
        {1, 2, "a minor second up"},
        {2, 8, "a major third up"},
        {-3, -10, "a perfect fourth down"},
        {3, 12, "6 semitones up"},
        {0, 3, "3 quarter tones up"},
        {0, -1, "1 quarter tone down"},
        {7, 26, "13 semitones up"},
        {7, 24, "an octave up"},
        {-14, -48, "2 octaves down"},
        {-11, -38, "a perfect fifth and an octave down"},
        {19, 66, "a major sixth and 2 octaves up"},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min(),
         "4611686018427387904 semitones down"},
    };
    for (const auto& [steps, quarterTones, words] : cases) {
        EXPECT_EQ(transpositionWords(steps, quarterTones), words) << steps << " " << quarterTones;
    }
}

TEST(TrackMoves, SoundingInterval) {
    Track track("sax", TrackKind::notes);
    EXPECT_EQ(soundingInterval(track), std::nullopt);
    track.metadata.transposition = Pitch("bf");
    EXPECT_EQ(soundingInterval(track), Interval(-1, -4));
    track.metadata.transposition = Pitch("c'");
    EXPECT_EQ(soundingInterval(track), std::nullopt);
    Track chords("harmony", TrackKind::chords);
    chords.metadata.transposition = Pitch("bf");
    EXPECT_EQ(soundingInterval(chords), std::nullopt);
}

// A b-flat instrument named in its settings, a chords track and a drums track.
Song saxBand() {
    return songOf("s1*2 |",
                  "% sketch: transposition=bf\n"
                  "altoSax = {\n  c'2 f' | e'1 |\n}\n\n"
                  "melody = {\n  c'1 | d'1 |\n}\n\n"
                  "harmony = \\chordmode {\n  c1 | f1 |\n}\n\n"
                  "beat = \\drummode {\n  bd4 sn bd sn | bd4 sn bd sn |\n}\n",
                  {{"altoSax"}, {"melody"}, {"harmony", false, true}, {"beat", true}});
}

TEST(TrackMoves, SummariesAndOutcomesThatReadBack) {
    const Song song = saxBand();
    const std::vector<std::tuple<const char*, SongEditCommand, std::string>> cases = {
        {"a third up", SongEditCommand::transposeTrack("melody", majorThird), "Moved Melody a major third up"},
        {"an octave down", SongEditCommand::transposeTrack("altoSax", octaveUp.negated()), "Moved Alto Sax an octave down"},
        {"to sounding pitch", SongEditCommand::moveTrackToSoundingPitch("altoSax"),
         "Moved Alto Sax to sounding pitch, a major second down; Print Part still prints it at written pitch"},
    };
    for (const auto& [what, command, summary] : cases) {
        SCOPED_TRACE(what);
        const EditOutcome outcome = command.apply(song);
        EXPECT_EQ(outcome.summary, summary);
        testing::expectReadsBack(outcome.song);
    }
    const EditOutcome sounding = SongEditCommand::moveTrackToSoundingPitch("altoSax").apply(song);
    EXPECT_EQ(sounding.song.tracks[0].bars[0].events[1].kind(), Event::Kind::note(Pitch("ef'")));
    EXPECT_EQ(sounding.song.tracks[0].metadata, song.tracks[0].metadata);
    EXPECT_EQ(sounding.song.tracks[1], song.tracks[1]);
}

TEST(TrackMoves, Refusals) {
    Song song = saxBand();
    song.tracks[1].bars[1].events[0].assignKind(Event::Kind::note(Pitch("b'''''")));
    const std::vector<std::pair<SongEditCommand, std::string>> cases = {
        {SongEditCommand::transposeTrack("bass", majorThird), "There is no track named \"bass\"."},
        {SongEditCommand::transposeTrack("harmony", majorThird),
         "Harmony is a chords track: only a notes track has pitches to move by an interval."},
        {SongEditCommand::transposeTrack("beat", majorThird),
         "Beat is a drums track: only a notes track has pitches to move by an interval."},
        {SongEditCommand::transposeTrack("melody", Interval()), "That interval is a unison: nothing would move."},
        {SongEditCommand::transposeTrack("melody", majorThird),
         "Transposing would move a note in track 2, bar 2, out of the range of pitches a sketch can hold."},
        {SongEditCommand::moveTrackToSoundingPitch("melody"),
         "Melody has no transposition set, so there is no written pitch to move from."},
        {SongEditCommand::moveTrackToSoundingPitch("nobody"), "There is no track named \"nobody\"."},
    };
    for (const auto& [command, sentence] : cases) {
        EXPECT_EQ(refusal(command, song), sentence);
    }
    Song figures = songOf("s1 |", "bass = {\n  c1 |\n}\n", {{"bass"}});
    figures.tracks[0].kind = TrackKind::figures;
    try {
        transposeTrack(figures, 0, majorThird);
        ADD_FAILURE() << "a figures track moved";
    } catch (const GridError& error) {
        EXPECT_EQ(error.errorDescription(), "Bass is a figures track: only a notes track has pitches to move by an interval.");
    }
    try {
        transposeTrack(song, 7, majorThird);
        ADD_FAILURE() << "a missing track moved";
    } catch (const GridError& error) {
        EXPECT_EQ(error, GridError::unknownTrack("track 8"));
    }
}

TEST(TrackMoves, PhraseUsesAreKeptOrWrittenOut) {
    // riff is also used untransposed by keys, which must not change.
    const Song song = songOf("s1*4 |",
                             "riff = {\n  c'2 e' |\n}\n\nodd = {\n  bss'1 |\n}\n\n"
                             "melody = {\n  \\riff | \\transpose c d \\riff | \\odd | c'1 |\n}\n\n"
                             "keys = {\n  \\riff | c'1 | c'1 | c'1 |\n}\n",
                             {{"melody"}, {"keys"}});
    const TrackMove octave = transposeTrack(song, 0, octaveUp);
    EXPECT_EQ(octave.writtenOut, 0);
    EXPECT_EQ(octave.renamed, 0);
    const auto& items = octave.song.tracks[0].items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(std::get<TrackItem::Use>(items[0].value).use.transposition, PhraseTransposition::make("c'", "c''"));
    EXPECT_EQ(std::get<TrackItem::Use>(items[1].value).use.transposition, PhraseTransposition::make("c", "d'"));
    EXPECT_EQ(octave.song.phrases, song.phrases);
    EXPECT_EQ(octave.song.tracks[1], song.tracks[1]);
    testing::expectReadsBack(octave.song);

    // b double sharp up a major second is respelt from the key, so odd no longer renders
    // the moved bar and its use is written out.
    const EditOutcome second = SongEditCommand::transposeTrack("melody", Interval(1, 4)).apply(song);
    EXPECT_EQ(second.summary, "Moved Melody a major second up; 1 note past a double accidental named from the key; "
                              "1 phrase use written out as bars");
    EXPECT_EQ(second.song.tracks[0].items().size(), 3u);
    testing::expectReadsBack(second.song);
}

TEST(TrackMoves, UnfoldsKeptOnlyWhileEveryPassRepeatsTheFirst) {
    // Two passes of riff and one literal bar, riff being c'; the bars as moved up a third.
    Track track("melody", TrackKind::notes, false, {}, {},
                {TrackItem::unfold(2, {UnfoldPart::use(PhraseUse{"riff", 1, std::nullopt}), UnfoldPart::literal(1)}),
                 TrackItem::literal(1)});
    const std::vector<Phrase> phrases{Phrase{"riff", TrackKind::notes, {Bar(1, {Event::note(Pitch("c'"), Duration::whole())})}}};
    const auto bars = [](std::vector<std::string> names) {
        std::vector<Bar> list;
        for (const auto& name : names) {
            list.emplace_back(static_cast<std::int64_t>(list.size() + 1),
                              std::vector<Event>{Event::note(Pitch(name), Duration::whole())});
        }
        return list;
    };
    const TrackItem movedUnfold = TrackItem::unfold(
        2, {UnfoldPart::use(PhraseUse{"riff", 1, PhraseTransposition::make("c'", "e'")}), UnfoldPart::literal(1)});

    std::int64_t writtenOut = 0;
    EXPECT_EQ(itemsAfterMove(track, bars({"e'", "f'", "e'", "f'", "a'"}), 2, 8, phrases, writtenOut),
              (std::vector<TrackItem>{movedUnfold, TrackItem::literal(1)}));
    EXPECT_EQ(writtenOut, 0);
    // The literal bar of the second pass differs from the first: the whole unfold is written out.
    EXPECT_EQ(itemsAfterMove(track, bars({"e'", "f'", "e'", "g'", "a'"}), 2, 8, phrases, writtenOut),
              (std::vector<TrackItem>{TrackItem::literal(4), TrackItem::literal(1)}));
    // The second pass no longer renders riff.
    EXPECT_EQ(itemsAfterMove(track, bars({"e'", "f'", "fs'", "f'", "a'"}), 2, 8, phrases, writtenOut),
              (std::vector<TrackItem>{TrackItem::literal(4), TrackItem::literal(1)}));
    EXPECT_EQ(writtenOut, 2);
    EXPECT_EQ(itemsAfterMove(Track("plain", TrackKind::notes), bars({"c'"}), 2, 8, phrases, writtenOut),
              std::vector<TrackItem>{});
}

TEST(TrackMoves, StaffTracksTakeTheirVoicesAlong) {
    Song song = songOf("s1 |", "upper = {\n  e'1 |\n}\n\nlower = {\n  c'1 |\n}\n", {{"upper"}, {"lower"}});
    song.tracks[1].isVoice = true;
    song = Song::make(song.header, song.form, song.tracks, song.groups, song.lyrics, song.phrases, song.keptBlocks);

    const Song both = transposeTrack(song, 0, majorThird).song;
    EXPECT_EQ(both.tracks[0].bars[0].events[0].kind(), Event::Kind::note(Pitch("gs'")));
    EXPECT_EQ(both.tracks[1].bars[0].events[0].kind(), Event::Kind::note(Pitch("e'")));
    const Song voice = transposeTrack(song, 1, majorThird).song;
    EXPECT_EQ(voice.tracks[0], song.tracks[0]);
    EXPECT_EQ(voice.tracks[1].bars[0].events[0].kind(), Event::Kind::note(Pitch("e'")));

    song.tracks[1].bars[0].events[0].assignKind(Event::Kind::note(Pitch("b'''''")));
    try {
        transposeTrack(song, 0, majorThird);
        ADD_FAILURE() << "a voice note left the range";
    } catch (const GridError& error) {
        EXPECT_EQ(error, GridError::transpositionOutOfRange(1, 1));
    }
}

} // namespace
} // namespace ondrel::sketch

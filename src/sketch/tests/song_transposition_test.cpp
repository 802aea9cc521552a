#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_transposition.hpp"

#include "grid_refusal.hpp"
#include "phrase_test_songs.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using testing::songOf;

// A melody in c major with an f, a chords track and a drums track.
Song mixedBand() {
    return songOf("s1*2 |",
                  "melody = {\n  c'2 f' | e'1 |\n}\n\n"
                  "harmony = \\chordmode {\n  c1 | f1/a |\n}\n\n"
                  "beat = \\drummode {\n  bd4 sn bd sn | bd4 sn bd sn |\n}\n",
                  {{"melody"}, {"harmony", false, true}, {"beat", true}});
}

TEST(SongTransposition, SummariesAndOutcomesThatReadBack) {
    const Song song = mixedBand();
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {2, "Transposed the song up 2 semitones"},
        {-1, "Transposed the song down 1 semitone"},
        {12, "Transposed the song up 12 semitones"},
        {-7, "Transposed the song down 7 semitones"},
    };
    for (const auto& [semitones, summary] : cases) {
        SCOPED_TRACE(semitones);
        const EditOutcome outcome = SongEditCommand::transposeSong(semitones).apply(song);
        EXPECT_EQ(outcome.summary, summary);
        testing::expectReadsBack(outcome.song);
    }
}

TEST(SongTransposition, KeysLettersAndChordNamesMoveDrumsStay) {
    const Song song = mixedBand();
    const Song moved = transposedCounting(song, 2).song;
    EXPECT_EQ(moved.form.sections[0].key, Key(4, "major"));
    EXPECT_EQ(moved.tracks[0].bars[0].events[0].kind(), Event::Kind::note(Pitch("d'")));
    EXPECT_EQ(moved.tracks[0].bars[0].events[1].kind(), Event::Kind::note(Pitch("g'")));
    const auto& slash = std::get<EventKind::ChordSymbol>(moved.tracks[1].bars[1].events[0].kind().value).symbol;
    EXPECT_EQ(slash.rootName, "g");
    EXPECT_EQ(slash.bassName, "b");
    EXPECT_EQ(moved.tracks[2], song.tracks[2]);

    // Down a semitone from c major the letters follow the key writer's tonic.
    const Song down = transposedCounting(song, -1).song;
    EXPECT_EQ(down.form.sections[0].key, Key(22, "major"));
    EXPECT_EQ(down.tracks[0].bars[0].events[0].kind(), Event::Kind::note(Pitch("b")));
    EXPECT_EQ(down.tracks[0].bars[0].events[1].kind(), Event::Kind::note(Pitch("e'")));
}

TEST(SongTransposition, ZeroSemitonesChangeNothingNotEvenAnInvalidSong) {
    Song broken = mixedBand();
    broken.tracks[0].bars.pop_back(); // no longer matches the form
    const SongTransposition result = transposedCounting(broken, 0);
    EXPECT_EQ(result.song, broken);
    EXPECT_EQ(result.renamed, 0);
    EXPECT_EQ(SongEditCommand::transposeSong(0).apply(mixedBand()).summary, "Transposed the song up 0 semitones");
}

TEST(SongTransposition, SectionsWithoutKeys) {
    // The first section gets an explicit key; a later one keeps following the key before it.
    Song song = songOf("\\sectionLabel \"A\" s1 | \\sectionLabel \"B\" s1 |", "melody = {\n  c'1 | c'1 |\n}\n",
                       {{"melody"}});
    song.form.sections[0].key.reset();
    song.form.sections[1].key.reset();
    const Song moved = transposedCounting(song, 3).song;
    EXPECT_EQ(moved.form.sections[0].key, Key(6, "major"));
    EXPECT_EQ(moved.form.sections[1].key, std::nullopt);
}

TEST(SongTransposition, NotesPastADoubleAccidentalAreCountedInTheSummary) {
    const Song song = songOf("s1 |", "melody = {\n  bss2 css' |\n}\n", {{"melody"}});
    const EditOutcome outcome = SongEditCommand::transposeSong(2).apply(song);
    EXPECT_EQ(outcome.summary, "Transposed the song up 2 semitones; 1 note past a double accidental named from the key");
    EXPECT_EQ(transposedCounting(song, 2).renamed, 1);
    testing::expectReadsBack(outcome.song);
}

TEST(SongTransposition, Refusals) {
    const Song song = songOf("s1*3 |",
                             "riff = {\n  b'''''1 |\n}\n\n"
                             "melody = {\n  c,,,1 | \\riff | c'1 |\n}\n",
                             {{"melody"}});
    const Song rests = songOf("s1 |", "melody = {\n  r1 |\n}\n", {{"melody"}});
    const std::vector<std::tuple<const char*, const Song*, std::int64_t, std::string>> cases = {
        {"too far", &rests, 100001, "Transposing would move a note in track 1, bar 1, out of the range of pitches a sketch can hold."},
        {"too far down", &rests, -100001, "Transposing would move a note in track 1, bar 1, out of the range of pitches a sketch can hold."},
        {"inside a use", &song, 1, "Transposing would move a note of riff, used in track 1 at bar 2, out of the range of pitches a sketch can hold."},
        {"a plain bar", &song, -1, "Transposing would move a note in track 1, bar 1, out of the range of pitches a sketch can hold."},
    };
    for (const auto& [what, target, semitones, sentence] : cases) {
        SCOPED_TRACE(what);
        EXPECT_EQ(refusal(SongEditCommand::transposeSong(semitones), *target), sentence);
    }
    // The largest move passes the first test.
    EXPECT_EQ(transposedCounting(rests, 100000).song.tracks, rests.tracks);
    EXPECT_EQ(transposedCounting(rests, -100000).song.form.sections[0].key, Key(16, "major"));

    const Song unused = songOf("s1 |", "high = {\n  b'''''1 |\n}\n\nmelody = {\n  c'1 |\n}\n", {{"melody"}});
    EXPECT_EQ(refusal(SongEditCommand::transposeSong(1), unused),
              "Transposing would move a note of high, bar 1, out of the range of pitches a sketch can hold.");
}

TEST(SongTransposition, PhrasesMoveWithTheirUses) {
    const Song song = songOf("s1*3 |", "riff = {\n  c'2 e' |\n}\n\nmelody = {\n  \\riff | \\transpose c d \\riff | f'1 |\n}\n",
                             {{"melody"}});
    const EditOutcome outcome = SongEditCommand::transposeSong(2).apply(song);
    EXPECT_EQ(outcome.song.phrases[0].bars[0].events[1].kind(), Event::Kind::note(Pitch("fs'")));
    EXPECT_EQ(outcome.song.tracks[0].bars[1].events[1].kind(), Event::Kind::note(Pitch("gs'")));
    EXPECT_EQ(outcome.song.tracks[0].items(), song.tracks[0].items());
    testing::expectReadsBack(outcome.song);
}

TEST(SongTransposition, APhraseNotePastADoubleAccidentalIsSpeltLikeTheBarsOfItsUse) {
    // Up a semitone from c major, gff' would need a triple flat on a and is named from the
    // moved key, d flat major: as gf' in the phrase and in the track bar that uses it alike.
    const Song song = songOf("s1 |", "riff = {\n  gff'1 |\n}\n\nmelody = {\n  \\riff |\n}\n", {{"melody"}});
    const SongTransposition moved = transposedCounting(song, 1);
    EXPECT_EQ(moved.song.phrases[0].bars[0].events[0].kind(), Event::Kind::note(Pitch("gf'")));
    EXPECT_EQ(moved.song.tracks[0].bars[0].events[0].kind(), Event::Kind::note(Pitch("gf'")));
    EXPECT_EQ(moved.renamed, 2);
    testing::expectReadsBack(moved.song);
}

} // namespace
} // namespace ondrel::sketch

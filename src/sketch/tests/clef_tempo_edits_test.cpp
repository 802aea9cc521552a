#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/clef_edit.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/section_settings.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "edit_test_songs.hpp"
#include "grid_refusal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

// Three sections of two bars; a notes track, a chords track and an empty
// notes track.
constexpr const char* kThreeSections = R"(\version "2.24.0"
\language "english"

form = {
  \key c \major \time 4/4 \tempo 4 = 120
  \sectionLabel "A" s1*2 |
  \sectionLabel "B" s1*2 |
  \sectionLabel "C" s1*2 |
}

melody = {
  c'1 | d'1 | e'1 | f'1 | g'1 | a'1 |
}

harmony = \chordmode {
  c1 | c1 | f1 | f1 | g1 | c1 |
}

\score {
  <<
    \new ChordNames = "harmony" << \form \harmony >>
    \new Staff = "melody" << \form \melody >>
  >>
}
)";

Song threeSections() { return readSong(kThreeSections); }

std::vector<std::string> leadingClefs(const Bar& bar) {
    std::vector<std::string> names;
    for (const Event& event : bar.events) {
        const auto* clef = std::get_if<EventKind::Clef>(&event.kind().value);
        if (!clef) break;
        names.push_back(clef->name);
    }
    return names;
}

TEST(ClefEdits, ClefEventsAtTheStartOfBarOneAreReplaced) {
    Song song = threeSections();
    const std::int64_t melody = indexOfTrack(song, "melody");
    Bar& first = song.tracks[static_cast<std::size_t>(melody)].bars.front();
    first.events.insert(first.events.begin(), {Event::clef("alto"), Event::clef("tenor")});

    struct Case {
        std::optional<std::string> clef;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {}},
        {"treble", {}},
        {"bass", {"bass"}},
        {"Treble", {"Treble"}},  // only the exact name is the default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clef.value_or("none"));
        const Song edited = settingClef(song, c.clef, melody);
        const Bar& bar = edited.tracks[static_cast<std::size_t>(melody)].bars.front();
        EXPECT_EQ(leadingClefs(bar), c.expected);
        EXPECT_EQ(bar.events.size(), c.expected.size() + 1);
    }
    // Setting it again replaces the clef instead of adding a second one.
    const Song twice = settingClef(settingClef(song, "bass", melody), "bass", melody);
    EXPECT_EQ(leadingClefs(twice.tracks[static_cast<std::size_t>(melody)].bars.front()),
              std::vector<std::string>{"bass"});
}

TEST(ClefEdits, Refusals) {
    Song song = threeSections();
    const std::int64_t melody = indexOfTrack(song, "melody");
    const std::int64_t harmony = indexOfTrack(song, "harmony");
    EXPECT_EQ(refusal([&] { settingClef(song, "bass", 7); }), "There is no track 8.");
    EXPECT_EQ(refusal([&] { settingClef(song, "bass", harmony); }),
              GridError::contentNotAllowed(TrackKind::chords).errorDescription());

    Song kept = song;
    kept.tracks[static_cast<std::size_t>(melody)].bars.front().verbatim =
        Verbatim{"c'1", VerbatimReason::tremolo(), {}, {}, {}, {}};
    EXPECT_EQ(refusal([&] { settingClef(kept, "bass", melody); }),
              "Bar 1 is kept as written, so it takes no step edits; edit the bar as text.");

    Song empty = song;
    empty.tracks.push_back(Track("spare", TrackKind::notes));
    EXPECT_EQ(settingClef(empty, "bass", static_cast<std::int64_t>(empty.tracks.size()) - 1), empty);
}

TEST(ClefEdits, BarOneInsideAPhraseUseIsRefused) {
    const Song song = readSong(R"(\version "2.24.0"
\language "english"

form = {
  \key c \major \time 4/4 \tempo 4 = 120
  s1*3 |
}

riff = {
  c'4 d' e' f' |
}

lead = {
  \riff | \riff | g'1 |
}

\score {
  <<
    \new Staff = "lead" << \form \lead >>
  >>
}
)");
    EXPECT_EQ(refusal([&] { settingClef(song, "bass", indexOfTrack(song, "lead")); }),
              "Bar 1 of lead is part of a phrase use; detach it before setting the clef.");
}

TEST(ClefEdits, CommandSummaryAndText) {
    const Song song = threeSections();
    const EditOutcome bass = SongEditCommand::setClef("bass", "melody").apply(song);
    EXPECT_EQ(bass.summary, "Set the clef of melody to bass");
    expectReadsBack(bass.song);
    const EditOutcome cleared = SongEditCommand::setClef(std::nullopt, "melody").apply(bass.song);
    EXPECT_EQ(cleared.summary, "Set the clef of melody to treble");
    EXPECT_EQ(cleared.song, song);
    EXPECT_EQ(refusal([&] { SongEditCommand::setClef("bass", "nobody").apply(song); }),
              "There is no track named \"nobody\".");
}

Tempo tempo(std::int64_t bpm, std::optional<std::string> text = std::nullopt) {
    return Tempo{Duration::quarter(), bpm, std::move(text)};
}

TEST(TempoEdits, SongTempoMovesTheSectionsThatHadIt) {
    Song song = threeSections();
    song.form.sections[2].tempo = tempo(90);
    const Song edited = settingSongTempo(song, tempo(100));
    EXPECT_EQ(edited.form.sections[0].tempo, tempo(100));
    EXPECT_EQ(edited.form.sections[1].tempo, tempo(100));
    EXPECT_EQ(edited.form.sections[2].tempo, tempo(90));
    EXPECT_EQ(songTempo(edited), tempo(100));

    // Same unit and speed, but words the first section lacks: not the song tempo.
    song.form.sections[1].tempo = tempo(120, "Swing");
    const Song withWords = settingSongTempo(song, tempo(100));
    EXPECT_EQ(withWords.form.sections[1].tempo, tempo(120, "Swing"));
    EXPECT_FALSE(inheritsTempo(song, 1));
}

TEST(TempoEdits, SectionTempo) {
    Song song = threeSections();
    song.form.sections[1].tempo = tempo(80);
    EXPECT_EQ(settingSectionTempo(song, std::nullopt, 0), song);
    EXPECT_FALSE(inheritsTempo(song, 1));
    const Song cleared = settingSectionTempo(song, std::nullopt, 1);
    EXPECT_EQ(cleared.form.sections[1].tempo, tempo(120));
    EXPECT_TRUE(inheritsTempo(cleared, 1));
    EXPECT_TRUE(inheritsTempo(cleared, 0));
    EXPECT_FALSE(inheritsTempo(cleared, 3));
    EXPECT_FALSE(inheritsTempo(cleared, -1));

    const Song first = settingSectionTempo(song, tempo(60), 0);
    EXPECT_EQ(first.form.sections[0].tempo, tempo(60));
    EXPECT_EQ(first.form.sections[2].tempo, tempo(60));
    EXPECT_EQ(first.form.sections[1].tempo, tempo(80));

    EXPECT_EQ(settingSection(song, 2, tempo(70)).form.sections[2].tempo, tempo(70));
    EXPECT_EQ(refusal([&] { settingSectionTempo(song, tempo(70), 3); }), "There is no section 4.");
    EXPECT_EQ(refusal([&] { settingSection(song, -1, tempo(70)); }), "There is no section 0.");

    const EditOutcome outcome = SongEditCommand::setSectionTempo(tempo(72, "Slowly"), 2).apply(song);
    EXPECT_EQ(outcome.summary, "Set the tempo of section 3 to 72");
    expectReadsBack(outcome.song);
}

TEST(KeyEdits, SectionKey) {
    const Song song = threeSections();
    EXPECT_EQ(settingSectionKey(song, Key(4, "minor"), 1).form.sections[1].key, Key(4, "minor"));
    Song keyed = settingSectionKey(song, Key(4, "minor"), 1);
    EXPECT_EQ(settingSectionKey(keyed, std::nullopt, 1).form.sections[1].key, std::nullopt);

    EXPECT_EQ(refusal([&] { settingSectionKey(song, std::nullopt, 0); }),
              GridError::model(ModelError::invalidKey("the first section always has a key")).errorDescription());
    EXPECT_EQ(refusal([&] { settingSectionKey(song, Key(2, "Dorian"), 1); }),
              GridError::model(ModelError::invalidKey("mode Dorian")).errorDescription());
    EXPECT_EQ(refusal([&] { settingSectionKey(song, Key(2, "dorian"), 5); }), "There is no section 6.");
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/step_grids.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/grid/tie_table.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

const char* const kStepSketch = R"(\version "2.24.0"
\language "english"

form = {
  \key c \major \time 4/4 \tempo 4 = 120
  s1*4 |
}

harmony = \chordmode {
  c1 | f1 | g1 | c1 |
}

melody = {
  c'4 d' e' f' | g'2 \tuplet 3/2 { a'4 g' f' } | e'1 | c'1 |
}

% sketch: follows=chord
pad = {
  e'1 | a'1 | b'1 | c''1 |
}

\score {
  <<
    \new ChordNames = "harmony" << \form \harmony >>
    \new Staff = "melody" << \form \melody >>
    \new Staff = "pad" << \form \pad >>
  >>
  \layout { \context { \Score skipBars = ##t } }
}
)";

Song song() {
    static const Song read = [] {
        ParseResult result = parseSketch(kStepSketch);
        if (!result.song) throw std::runtime_error("the sketch does not read");
        return *result.song;
    }();
    return read;
}

std::string editRefusal(const SongEditCommand& command, bool keepNotes = false) {
    try {
        command.apply(song(), keepNotes);
    } catch (const GridError& error) {
        return error.errorDescription();
    }
    return "";
}

// The outcome's text reads back into the outcome's song.
void readsBack(const EditOutcome& outcome) {
    const std::string text = writeSketch(outcome.song);
    const ParseResult read = parseSketch(text);
    ASSERT_TRUE(read.song) << text;
    EXPECT_EQ(*read.song, outcome.song) << text;
}

using C = SongEditCommand;

TEST(StepEditCommands, SummariesOfAppliedStepAndGridEdits) {
    struct Case {
        const char* what;
        SongEditCommand command;
        std::string summary;
    };
    const std::vector<Case> cases = {
        {"one step", C::setStep(StepContent::note(Pitch("a'")), "melody", 1, 0, std::nullopt),
         "Set melody bar 1 step 1"},
        {"one step on a named grid", C::setStep(rest, "melody", 3, 7, std::string("8")), "Set melody bar 3 step 8"},
        {"all steps", C::setSteps({StepContent::note(Pitch("g'")), hold, rest, hold}, "melody", 1, std::nullopt),
         "Set melody bar 1 (4 steps)"},
        {"one content", C::setSteps({rest}, "melody", 3, std::string("1")), "Set melody bar 3 (1 steps)"},
        {"a grid over bars", C::setGrid("8", "melody", BarRange{3, 4}), "Set melody bars 3\u20134 to the 8 grid"},
        {"a grid over one bar", C::setGrid("16", "melody", BarRange{1, 1}), "Set melody bar 1 to the 16 grid"},
        {"a quantise", C::quantise("melody", 1, "2"), "Quantised melody bar 1 to the 2 grid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditOutcome outcome = c.command.apply(song());
        EXPECT_EQ(outcome.summary, c.summary);
        EXPECT_FALSE(outcome.followReport);
        readsBack(outcome);
    }
    // Quantising the quarters of bar 1 onto halves keeps the notes on the beats.
    EditOutcome halves = C::quantise("melody", 1, "2").apply(song());
    EXPECT_EQ(stepBar(halves.song, 1, 1, namedGrid(halves.song, "2", 1, 1))->steps,
              (std::vector<StepContent>{StepContent::note(Pitch("c'")), StepContent::note(Pitch("e'"))}));
}

TEST(StepEditCommands, RefusalsAndTheirOrder) {
    struct Case {
        const char* what;
        SongEditCommand command;
        std::string sentence;
    };
    const StepContent symbol = StepContent::chordSymbol(ChordSymbol{0, "c", std::nullopt, std::nullopt, std::nullopt});
    const std::vector<Case> cases = {
        {"an unknown track", C::setStep(rest, "tune", 1, 0, std::nullopt), "There is no track named \"tune\"."},
        {"a step past the grid", C::setStep(rest, "melody", 1, 4, std::nullopt), "There is no step 5."},
        {"a negative step", C::setStep(rest, "melody", 1, -1, std::nullopt), "There is no step 0."},
        {"a chord symbol in a notes track", C::setStep(symbol, "melody", 1, 0, std::nullopt),
         "That cannot go in a notes track."},
        {"the step is checked before the content", C::setStep(symbol, "melody", 1, 9, std::nullopt),
         "There is no step 10."},
        {"a grid the bar is not offered", C::setStep(rest, "melody", 1, 0, std::string("5")),
         "That grid is not offered for 4/4."},
        {"a named grid beyond the form", C::setStep(rest, "melody", 9, 0, std::string("4")), "There is no bar 9."},
        {"a bar the track lacks", C::setStep(rest, "melody", 9, 0, std::nullopt), "There is no bar 9."},
        {"too few contents", C::setSteps({rest, hold}, "melody", 1, std::string("4")),
         "That grid is not offered for 4/4."},
        {"a grid over a missing bar", C::setGrid("8", "melody", BarRange{3, 6}), "There is no bar 5."},
        {"an unknown grid", C::setGrid("7", "melody", BarRange{1, 2}), "That grid is not offered for 4/4."},
        {"a quantise on a tuplet grid over a triplet", C::quantise("melody", 2, "3:2"),
         "That grid has no step at the edge of the triplet in bar 2."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(editRefusal(c.command), c.sentence);
    }

    Song free = song();
    Event fifth = Event::note(Pitch("c'"), Duration::quarter()).withScale(Fraction(4, 5));
    free.tracks[1].bars[2].events = {fifth, fifth, fifth, fifth, fifth};
    try {
        C::setSteps({rest, hold, hold, hold}, "melody", 3, std::nullopt).apply(free);
        FAIL();
    } catch (const GridError& error) {
        EXPECT_EQ(error, GridError::freeBar(1, 3));
    }
}

TEST(StepEditCommands, GridsOfAnEdit) {
    const Song s = song();
    // The mixed grid of bar 2 is offered only because the bar lies on it.
    StepGridOption mixed = namedGrid(s, "4+t", 1, 2);
    EXPECT_EQ(mixed.runs.size(), 1U);
    EXPECT_EQ(gridForEdit(s, 1, 2, std::nullopt), mixed);
    EXPECT_FALSE(gridForEdit(s, 1, 9, std::nullopt));
    EXPECT_EQ(gridForEdit(s, 1, 1, std::string("8"))->label, "8");

    auto remembered = currentGrids(s, 1, {2, 2}, collectPredecessors(s.form.skeleton));
    ASSERT_EQ(remembered.size(), 1U);
    GridLookup lookup = gridLookup(remembered);
    EXPECT_EQ(lookup(2), mixed);
    EXPECT_FALSE(lookup(3));
}

TEST(StepEditCommands, AnEditOfTheChordsTrackIsFollowed) {
    const Song s = song();
    const StepContent f = StepContent::chordSymbol(ChordSymbol{10, "f", std::nullopt, std::nullopt, std::nullopt});
    EditOutcome followed = C::setStep(f, "harmony", 1, 0, std::nullopt).apply(s);
    EXPECT_EQ(followed.summary, "Set harmony bar 1 step 1");
    ASSERT_TRUE(followed.followReport);
    EXPECT_NE(followed.song.tracks[2].bars[0], s.tracks[2].bars[0]) << "the pad follows the new chord";
    EXPECT_EQ(followed.song.tracks[1], s.tracks[1]) << "the melody does not follow";
    readsBack(followed);

    EditOutcome kept = C::setStep(f, "harmony", 1, 0, std::nullopt).apply(s, true);
    EXPECT_FALSE(kept.followReport);
    EXPECT_EQ(kept.song.tracks[2], s.tracks[2]);
    EXPECT_NE(kept.song.tracks[0], s.tracks[0]);

    // The same chord written again changes nothing and reports nothing.
    const StepContent c = StepContent::chordSymbol(ChordSymbol{0, "c", std::nullopt, std::nullopt, std::nullopt});
    EditOutcome same = C::setStep(c, "harmony", 1, 0, std::nullopt).apply(s);
    EXPECT_FALSE(same.followReport);
    EXPECT_EQ(same.song, s);

    // An edit of a notes track never runs the following.
    EditOutcome melody = C::setStep(StepContent::note(Pitch("b'")), "melody", 1, 0, std::nullopt).apply(s);
    EXPECT_FALSE(melody.followReport);
    EXPECT_EQ(melody.song.tracks[2], s.tracks[2]);
}

} // namespace
} // namespace ondrel::sketch

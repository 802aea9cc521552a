#include "sketch/grid/bar_segments.hpp"
#include "sketch/grid/empty_bars.hpp"
#include "sketch/phrases/grid_edits.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/phrases/step_write_back.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "grid_refusal.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

// A song with a form of `form` and a notes track "melody" (and a chords
// track "harmony" when given).
Song melodySong(const std::string& form, const std::string& melody, const std::string& harmony = "") {
    std::string text = "\\version \"2.24.0\"\n\\language \"english\"\n\nform = {\n  \\key c \\major " + form +
                       "\n}\n\n";
    if (!harmony.empty()) text += "harmony = \\chordmode {\n  " + harmony + "\n}\n\n";
    text += "melody = {\n  " + melody + "\n}\n\n\\score {\n  <<\n";
    if (!harmony.empty()) text += "    \\new ChordNames = \"harmony\" << \\form \\harmony >>\n";
    text += "    \\new Staff = \"melody\" << \\form \\melody >>\n  >>\n  \\layout { \\context { \\Score skipBars = ##t } }\n}\n";
    ParseResult read = parseSketch(text);
    if (!read.song) throw std::runtime_error("does not read: " + text);
    return *read.song;
}

std::string barDurations(const Bar& bar) {
    std::string out;
    for (const Event& e : bar.events) out += (out.empty() ? "" : " ") + (e.duration ? e.duration->text() : "-");
    return out;
}

TEST(EmptyBars, EmptyBarsAndEndTies) {
    Song song = melodySong("\\time 3/4 \\tempo 4 = 120 \\partial 4 s4 | s2.*5 |", "c'4 | c'2. | c'2. | c'2. | c'2. | c'2. |");
    Bar fifth = emptyBar(song, 5, false);
    EXPECT_EQ(barDurations(fifth), "4*3");
    EXPECT_TRUE(std::holds_alternative<EventKind::Rest>(fifth.events[0].kind().value));
    EXPECT_TRUE(std::holds_alternative<EventKind::Spacer>(emptyBar(song, 5, true).events[0].kind().value));
    EXPECT_EQ(barDurations(emptyBar(song, 1, false)), "4");
    EXPECT_TRUE(emptyBar(song, 40, false).events.empty());

    Form cadenza = song.form;
    cadenza.cadenzas[3] = Fraction(7, 8);
    Bar kept = emptyBar(cadenza, 3, false);
    ASSERT_TRUE(kept.verbatim);
    EXPECT_EQ(kept.verbatim->text, "r1*7/8");
    EXPECT_EQ(kept.events[0].scale, Fraction(1, 8));
    cadenza.cadenzas[3] = Fraction(2);
    EXPECT_EQ(emptyBar(cadenza, 3, true).verbatim->text, "s1*2");

    const Pitch c4("c'");
    Bar tiedRest(1, {Event::note(c4, Duration::half()), Event(EventKind::rest(), Duration::half(), true)});
    EXPECT_TRUE(endsWithTie(tiedRest, std::nullopt));
    Bar tiedNote(1, {Event::note(c4, Duration::whole(), true)});
    EXPECT_TRUE(endsWithTie(tiedNote, StepContent::note(c4)));
    EXPECT_FALSE(endsWithTie(tiedNote, StepContent::note(Pitch("d'"))));
    Bar cleared = withEndTie(tiedNote, false);
    EXPECT_FALSE(cleared.events[0].wholeTie);
    EXPECT_TRUE(withEndTie(cleared, true).events[0].wholeTie);
}

TEST(SongSteps, ReadingBarsOfASongAsSteps) {
    Song song = melodySong("\\time 4/4 \\tempo 4 = 120 s1*4 |", "c'2 d'2~ | d'4 r4 e'2 | c'1 | r1 |");
    EXPECT_FALSE(stepBar(song, -1, 1));
    EXPECT_FALSE(stepBar(song, 1, 1));
    EXPECT_FALSE(stepBar(song, 0, 9));
    EXPECT_EQ(refusal([&] { editableStepBar(song, 1, 1); }), "There is no track 2.");
    EXPECT_EQ(refusal([&] { editableStepBar(song, 0, 9); }), "There is no bar 9.");

    EXPECT_TRUE(barBeginsTied(song, 0, 2));
    EXPECT_FALSE(barBeginsTied(song, 0, 3));
    std::optional<StepBar> second = stepBar(song, 0, 2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->steps.front(), hold);

    EXPECT_EQ(gridOptions(song, 0, 1), gridOptions(song, 1));
    EXPECT_EQ(gridOptions(song, 1).size(), 12U);

    Song kept = song;
    kept.tracks[0].bars[2].verbatim = Verbatim{"c'1", VerbatimReason::tremolo(), {}, {}, {}, {}};
    EXPECT_EQ(refusal([&] { editableStepBar(kept, 0, 3); }),
              "Bar 3 is kept as written, so it takes no step edits; edit the bar as text.");

    Song free = song;
    Event fifth = Event::note(Pitch("c'"), Duration::quarter()).withScale(Fraction(4, 5));
    free.tracks[0].bars[2].events = {fifth, fifth, fifth, fifth, fifth};
    EXPECT_EQ(refusal([&] { editableStepBar(free, 0, 3); }),
              "Bar 3 does not fit a grid; quantise it, or edit the bar as text.");

    // A voice track's spacers read as rests of the same length.
    Song voice = song;
    voice.tracks[0].bars[3].events = {Event::spacer(Duration::half()), Event::note(Pitch("c'"), Duration::half())};
    EXPECT_FALSE(stepBar(voice, 0, 4));
    voice.tracks[0].isVoice = true;
    ASSERT_TRUE(stepBar(voice, 0, 4));
    EXPECT_EQ(stepBar(voice, 0, 4)->steps.front(), StepContent::rest());

    // A triplet over the second half: only mixed grids carrying it are offered.
    Song triplet = melodySong("\\time 4/4 \\tempo 4 = 120 s1 |", "c'2 \\tuplet 3/2 { d'4 e' f' } |");
    std::vector<StepGridOption> mixed = gridOptions(triplet, 0, 1);
    ASSERT_FALSE(mixed.empty());
    for (const StepGridOption& g : mixed) {
        EXPECT_EQ(g.barRuns().size(), 1U);
        EXPECT_EQ(g.runs.front().count, 3);
    }
}

TEST(SongSteps, AlternativeEndingsBeginUntied) {
    Song song = melodySong("\\time 4/4 \\tempo 4 = 120 \\repeat volta 2 { s1 | } \\alternative { { s1 | } { s1 | } }",
                       "c'1~ | c'1~ | c'1 |");
    EXPECT_TRUE(barBeginsTied(song, 0, 2));
    EXPECT_FALSE(barBeginsTied(song, 0, 3));
}

TEST(StepWriteBack, TiesAreRepairedAtBothBarLines) {
    Song song = melodySong("\\time 4/4 \\tempo 4 = 120 s1*3 |", "c'2 d'2~ | d'2 e'2~ | e'1 |");
    const Pitch d4("d'");

    // A hold on the first step of bar 1 has nothing to hold.
    EXPECT_EQ(refusal([&] { settingStep(song, hold, 0, 1, 0); }), "There is no note in the previous bar to hold.");

    // Striking the first step of bar 2 again cuts the tie from bar 1.
    Song struck = settingStep(song, StepContent::note(d4), 0, 2, 0);
    EXPECT_FALSE(StepBar::endsTied(*struck.tracks[0].bar(1)));

    // A new last note of bar 2 drops its tie; bar 3 strikes the old note.
    Song changed = settingStep(song, StepContent::note(Pitch("f'")), 0, 2, 2);
    EXPECT_FALSE(StepBar::endsTied(*changed.tracks[0].bar(2)));
    EXPECT_EQ(changed.tracks[0].bar(3)->events.front().kind(), EventKind::note(Pitch("e'")));

    // Writing the same note keeps the tie into bar 3.
    Song same = settingStep(song, StepContent::note(Pitch("e'")), 0, 2, 2);
    EXPECT_EQ(same, song);

    // A hold after a bar that ends with a rest is refused.
    Song rested = melodySong("\\time 4/4 \\tempo 4 = 120 s1*2 |", "c'2 r2 | c'1 |");
    EXPECT_EQ(refusal([&] { settingStep(rested, hold, 0, 2, 0); }), "There is no note in the previous bar to hold.");

    // The outcome writes into text that reads back into the same song.
    ParseResult read = parseSketch(writeSketch(changed));
    ASSERT_TRUE(read.song);
    EXPECT_EQ(*read.song, changed);
}

TEST(StepWriteBack, AChordSymbolIsRepeatedNotTied) {
    Song song = melodySong("\\time 4/4 \\tempo 4 = 120 s1*2 |", "c'1 | c'1 |", "c1 | g1 |");
    Song held = settingStep(song, hold, 0, 2, 0);
    const Bar second = held.tracks[0].bar(2).value();
    EXPECT_TRUE(std::holds_alternative<EventKind::ChordSymbol>(second.events.front().kind().value));
    EXPECT_EQ(second.events.front().kind(), held.tracks[0].bar(1)->events.front().kind());
    EXPECT_FALSE(StepBar::endsTied(*held.tracks[0].bar(1)));
}

TEST(GridEdits, SettingStepsAndGrids) {
    Song song = melodySong("\\time 4/4 \\tempo 4 = 120 s1*3 |", "c'4 d' e' f' | g'1 | c'2 \\tuplet 3/2 { d'4 e' f' } |");
    StepGridOption quarters = StepGrid::options(Meter(4, 4))[4];
    StepGridOption eighths = StepGrid::options(Meter(4, 4))[7];
    StepGridOption wholeTriplet = StepGrid::options(Meter(4, 4))[3];
    ASSERT_EQ(quarters.label, "4");
    const StepContent rest = StepContent::rest();

    EXPECT_EQ(refusal([&] { setSteps(song, {rest, hold, hold}, quarters, 0, 1); }),
              "That grid is not offered for 4/4.");
    EXPECT_EQ(refusal([&] {
                  setSteps(song, {StepContent::chordSymbol(ChordSymbol{}), hold, hold, hold}, quarters, 0, 1);
              }),
              "That cannot go in a notes track.");
    Song set = setSteps(song, {StepContent::note(Pitch("a'")), hold, rest, hold}, quarters, 0, 1);
    EXPECT_EQ(barDurations(*set.tracks[0].bar(1)), "2 2");

    EXPECT_EQ(setGrid(song, quarters, 0, 1), song);
    Song finer = setGrid(song, eighths, 0, BarRange{1, 2});
    EXPECT_EQ(finer, song); // the written music does not change with the grid
    EXPECT_EQ(refusal([&] { setGrid(song, eighths, 0, BarRange{2, 5}); }), "There is no bar 4.");

    // The triplet bar keeps its triplet on a plain grid; a tuplet grid cuts it.
    EXPECT_EQ(setGrid(song, eighths, 0, 3), song);
    EXPECT_EQ(refusal([&] { setGrid(song, wholeTriplet, 0, 3); }),
              "That grid has no step at the edge of the triplet in bar 3.");
}

TEST(GridEdits, QuantisingAFreeBar) {
    Song song = melodySong("\\time 4/4 \\tempo 4 = 120 s1*2 |", "c'1 | c'1 |");
    Event fifth = Event::note(Pitch("c'"), Duration::quarter()).withScale(Fraction(4, 5));
    std::vector<Event> fifths;
    for (const char* name : {"c'", "d'", "e'", "f'", "g'"}) {
        Event e = fifth;
        e.assignKind(EventKind::note(Pitch(name)));
        fifths.push_back(e);
    }
    song.tracks[0].bars[1].events = fifths;
    StepGridOption quarters = StepGrid::options(Meter(4, 4))[4];
    Song quantised = quantise(song, 0, 2, quarters);
    std::optional<StepBar> view = stepBar(quantised, 0, 2);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->steps, (std::vector<StepContent>{StepContent::note(Pitch("c'")), StepContent::note(Pitch("d'")),
                                                     StepContent::note(Pitch("e'")), StepContent::note(Pitch("f'"))}));

    StepGridOption fifthsGrid(std::vector<Fraction>(5, Fraction(1, 5)), std::nullopt, "5", Duration::whole());
    EXPECT_EQ(refusal([&] { quantise(song, 0, 2, fifthsGrid); }), "That grid is not offered for 4/4.");
    EXPECT_EQ(refusal([&] { quantise(song, 0, 7, quarters); }), "There is no bar 7.");
    EXPECT_EQ(refusal([&] { quantise(song, 3, 1, quarters); }), "There is no track 4.");

    // Stretches: tied notes of one pitch join; a late sixteenth is lost.
    Bar late(1, {Event::rest(Duration::eighth()), Event::note(Pitch("c'"), Duration::quarter(), true),
                 Event::note(Pitch("c'"), Duration::eighth()), Event::rest(Duration::half())});
    BarSegments read = segments(late, TrackKind::notes, false);
    ASSERT_EQ(read.segments.size(), 3U);
    EXPECT_EQ(read.segments[1].end, Fraction(1, 2));
    StepBar sampled = StepBar::quantising(late, quarters, TrackKind::notes, false);
    EXPECT_EQ(sampled.steps, (std::vector<StepContent>{StepContent::rest(), StepContent::note(Pitch("c'")), StepContent::rest(),
                                                       hold}));
}

// A grid edit that cuts a tie drops every tie of the last event and its line style and
// leaves a kept bar alone; phrase uses, re-barring and bar replacement drop only the whole
// tie, so per-pitch ties and a dashed tie line survive, in a kept bar too.
TEST(SongSteps, EndTieSettersDifferOnPitchTiesLinesAndKeptBars) {
    Event chord = Event::chord({Pitch("c'"), Pitch("e'")}, Duration::whole(), true);
    chord.pitchTies = {true, false};
    chord.tieLine = CurveLine::dashed;
    const Bar bar(1, {chord});

    const Bar cleared = withEndTie(bar, false);
    EXPECT_FALSE(cleared.events[0].wholeTie);
    EXPECT_TRUE(cleared.events[0].pitchTies.empty());
    EXPECT_EQ(cleared.events[0].tieLine, CurveLine::solid);
    EXPECT_FALSE(cleared.events[0].isTied());

    const Bar untied = withWholeEndTie(bar, false);
    EXPECT_FALSE(untied.events[0].wholeTie);
    EXPECT_EQ(untied.events[0].pitchTies, (std::vector<bool>{true, false}));
    EXPECT_EQ(untied.events[0].tieLine, CurveLine::dashed);
    EXPECT_TRUE(untied.events[0].isTied());

    Bar kept(1, {Event::rest(Duration::whole())});
    kept.verbatim = Verbatim{"r1", VerbatimReason::cadenza(), {}, {}, {}, {}};
    EXPECT_FALSE(withEndTie(kept, true).events[0].wholeTie);
    EXPECT_TRUE(withWholeEndTie(kept, true).events[0].wholeTie);
    EXPECT_TRUE(withWholeEndTie(Bar(2, {}), true).events.empty());
}

} // namespace
} // namespace ondrel::sketch

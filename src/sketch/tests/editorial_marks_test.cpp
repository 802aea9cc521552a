#include "sketch/clips/editorial_kind.hpp"
#include "sketch/note_edits/editorial_marks.hpp"

#include "sketch/edit/apply_command.hpp"
#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/tie_table.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "grid_refusal.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <limits>
#include <unordered_set>

namespace ondrel::sketch {

namespace {

// Bar 1: marks, a slur, altered notes and a chord tied into bar 2; bar 2:
// the chord tied in, then three tied notes; bar 3: a fingering, words, a rest
// with a staccato and a hairpin.
const char* const editorialText = R"(\version "2.24.0"
\language "english"

form = {
  \key c \major \time 4/4 \tempo 4 = 120
  s1*3 |
}

harmony = \chordmode {
  c1 | f1 | g1 |
}

melody = {
  c'4-. ( d'4-> -\parenthesize -. fs'4 \p ) <cs' e' gs'>4 ~ | <cs' e' gs'>4 g'4 ~ g'4 ~ g'4 | a'4-3 bf'4^"dolce" r4-. \< b'4 \! |
}

\score {
  <<
    \new ChordNames = "harmony" << \form \harmony >>
    \new Staff = "melody" << \form \melody >>
  >>
}
)";

constexpr std::int64_t endOfBar = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t markedMelody = 1;

Song editorialSong() {
    ParseResult read = parseSketch(editorialText);
    if (!read.song) throw std::runtime_error("the editorial sketch does not read");
    return *read.song;
}

StepRange wholeBars(std::int64_t first, std::int64_t last) { return StepRange{first, 0, last, endOfBar}; }

// The grids the bars of a range lie on now, as the markEditorial command
// remembers them for a range that does not cover whole bars.
GridLookup currentGridsOf(const Song& song, const StepRange& range) {
    return gridLookup(currentGrids(song, markedMelody, {range.firstBar, range.lastBar}, collectPredecessors(song.form.skeleton)));
}

const Event& eventOf(const Song& song, std::int64_t bar, std::size_t index) {
    return song.tracks[markedMelody].bars[static_cast<std::size_t>(bar - 1)].events[index];
}

} // namespace

TEST(EditorialKind, RawValuesReadBackExactly) {
    const std::vector<EditorialKind> kinds = allCases<EditorialKind>();
    ASSERT_EQ(kinds.size(), 9U);
    EXPECT_EQ(kinds.front(), EditorialKind::articulations);
    EXPECT_EQ(kinds.back(), EditorialKind::noteHeads);
    for (EditorialKind kind : kinds) EXPECT_EQ(fromRawValue<EditorialKind>(rawValue(kind)), kind);
    EXPECT_EQ(rawValue(EditorialKind::noteHeads), "noteHeads");
    EXPECT_EQ(fromRawValue<EditorialKind>("Note Heads"), std::nullopt);
    EXPECT_EQ(fromRawValue<EditorialKind>("noteheads"), std::nullopt);
}

TEST(EditorialConvention, TableWordingAndNoneSentences) {
    const auto& all = EditorialConvention::all();
    ASSERT_EQ(all.size(), 9U);
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].kind, allCases<EditorialKind>()[i]);

    const EditorialConvention slurs(EditorialKind::slurs);
    EXPECT_EQ(slurs.title, "Slurs and Phrasing Slurs");
    EXPECT_EQ(slurs.given, "a dashed line");
    EXPECT_EQ(slurs.marked, "dashed");
    EXPECT_EQ(EditorialConvention(EditorialKind::noteHeads).given, "parentheses round each pitch");

    const std::vector<std::pair<EditorialKind, std::string>> none{
        {EditorialKind::ties, "There is no tie in the selection."},
        {EditorialKind::notes, "There are no notes in the selection."},
        {EditorialKind::accidentals, "There is no accidental in the selection."},
        {EditorialKind::fingerings, "There is no fingering in the selection."},
        {EditorialKind::dynamics, "There is no dynamic in the selection."},
        {EditorialKind::noteHeads, "There are no note heads in the selection."},
    };
    for (const auto& [kind, sentence] : none) EXPECT_EQ(EditorialConvention(kind).nothingInSelection(), sentence);

    EditorialConvention other = slurs;
    other.marked = "dotted";
    EXPECT_NE(other, slurs);
    std::unordered_set<EditorialConvention> set(all.begin(), all.end());
    EXPECT_EQ(set.size(), 9U);
}

TEST(EditorialKind, OfMark) {
    const std::optional<EditorialKind> none;
    const std::vector<std::pair<std::string, std::optional<EditorialKind>>> cases{
        {"-.", EditorialKind::articulations},
        {".", EditorialKind::articulations},
        {"->", EditorialKind::articulations},
        {"-", EditorialKind::articulations}, // one character keeps its only character
        {"^\\markup { dolce }", EditorialKind::words},
        {"_\"dolce\"", EditorialKind::words},
        {"3", EditorialKind::fingerings},
        {"-4", EditorialKind::fingerings},
        {"12", EditorialKind::fingerings},
        {"\u0663", EditorialKind::fingerings}, // an Arabic-Indic digit is a number too
        {"", none},
        {"\\f", EditorialKind::dynamics},
        {"-\\sfz", EditorialKind::dynamics},
        {"\\<", EditorialKind::dynamics},
        {"^\\>", EditorialKind::dynamics},
        {"\\cresc", none},
        {"\\trill", EditorialKind::articulations},
        {"\\startTrillSpan", EditorialKind::articulations},
        {"\\fermata", EditorialKind::articulations},
        {"\\stopTrillSpan", none},
        {"(", none},
        {"~", none},
        {"^\\tweak color #red \\accent", EditorialKind::articulations},
        {"-\\parenthesize \\accent", EditorialKind::articulations},
        {"-\\parenthesize \\p", EditorialKind::dynamics},
    };
    for (const auto& [mark, kind] : cases) EXPECT_EQ(editorialKindFromMark(mark), kind) << mark;
}

TEST(EditorialEdit, SummaryCountsWithTheKindsNouns) {
    EditorialEdit edit{Song{}, EditorialKind::articulations, true, 3, {}};
    EXPECT_EQ(edit.summary(), "Marked 3 articulations as editorial");
    edit = EditorialEdit{Song{}, EditorialKind::ties, false, 1, {}};
    EXPECT_EQ(edit.summary(), "Took 1 tie off editorial");
    edit = EditorialEdit{Song{}, EditorialKind::notes, true, 1, {}};
    EXPECT_EQ(edit.summary(), "Marked 1 note as editorial");
    edit = EditorialEdit{Song{}, EditorialKind::noteHeads, false, 2, {}};
    EXPECT_EQ(edit.summary(), "Took 2 note heads off editorial");
}

} // namespace ondrel::sketch

namespace ondrel::sketch {

TEST(EditorialMarks, ReadsTheSketchAsExpected) {
    const Song song = editorialSong();
    EXPECT_EQ(eventOf(song, 1, 1).marks, (std::vector<std::string>{"->", "-\\parenthesize -."}));
    EXPECT_TRUE(eventOf(song, 1, 3).wholeTie);
}

TEST(EditorialMarks, SummariesOfEachKind) {
    const Song song = editorialSong();
    const std::vector<std::tuple<EditorialKind, StepRange, std::string>> cases{
        // Two unflagged and one flagged articulation: the unflagged ones change.
        {EditorialKind::articulations, wholeBars(1, 1), "Marked 2 articulations as editorial"},
        // A rest's marks are candidates too.
        {EditorialKind::articulations, wholeBars(3, 3), "Marked 1 articulation as editorial"},
        {EditorialKind::articulations, StepRange{1, 1, 1, 2}, "Marked 1 articulation as editorial"},
        {EditorialKind::dynamics, wholeBars(1, 1), "Marked 1 dynamic as editorial"},
        {EditorialKind::dynamics, wholeBars(3, 3), "Marked 1 dynamic as editorial"},
        {EditorialKind::fingerings, wholeBars(1, 3), "Marked 1 fingering as editorial"},
        {EditorialKind::words, wholeBars(1, 3), "Marked 1 word as editorial"},
        {EditorialKind::slurs, wholeBars(1, 3), "Marked 1 slur as editorial"},
        // The chord tied into bar 2 and the first two of three tied notes.
        {EditorialKind::ties, wholeBars(1, 2), "Marked 3 ties as editorial"},
        {EditorialKind::ties, wholeBars(2, 2), "Marked 2 ties as editorial"},
        // A natural is no accidental; a chord with two altered pitches gives two.
        {EditorialKind::accidentals, wholeBars(1, 1), "Marked 3 accidentals as editorial"},
        {EditorialKind::noteHeads, wholeBars(1, 1), "Marked 6 note heads as editorial"},
        // The chord tied in from bar 1 is no candidate; three tied notes are one.
        {EditorialKind::notes, wholeBars(2, 2), "Marked 1 note as editorial"},
        {EditorialKind::notes, wholeBars(1, 3), "Marked 8 notes as editorial"},
    };
    for (const auto& [kind, range, summary] : cases) {
        SCOPED_TRACE(summary);
        EXPECT_EQ(markEditorial(song, kind, markedMelody, range, currentGridsOf(song, range)).summary(), summary);
    }
}

TEST(EditorialMarks, FlagsAndTakesTheFlagOffAgain) {
    const Song song = editorialSong();
    const EditorialEdit marked = markEditorial(song, EditorialKind::articulations, markedMelody, wholeBars(1, 1));
    EXPECT_TRUE(marked.marked);
    EXPECT_EQ(eventOf(marked.song, 1, 0).marks.front(), "-\\parenthesize -.");
    EXPECT_EQ(eventOf(marked.song, 1, 1).marks, (std::vector<std::string>{"-\\parenthesize ->", "-\\parenthesize -."}));
    EXPECT_TRUE(marked.changedPhrases.empty());

    const EditorialEdit unmarked = markEditorial(marked.song, EditorialKind::articulations, markedMelody, wholeBars(1, 1));
    EXPECT_FALSE(unmarked.marked);
    EXPECT_EQ(unmarked.count, 3);
    EXPECT_EQ(unmarked.summary(), "Took 3 articulations off editorial");
    EXPECT_EQ(eventOf(unmarked.song, 1, 1).marks, (std::vector<std::string>{"->", "-."}));

    // Small notes: every event of a tied unit, counted once; then back to normal.
    const EditorialEdit small = markEditorial(song, EditorialKind::notes, markedMelody, wholeBars(2, 2));
    EXPECT_EQ(eventOf(small.song, 2, 0).size, NoteSize::normal);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(eventOf(small.song, 2, i).size, NoteSize::small);
    const EditorialEdit normal = markEditorial(small.song, EditorialKind::notes, markedMelody, wholeBars(2, 2));
    EXPECT_EQ(normal.summary(), "Took 1 note off editorial");
    EXPECT_EQ(normal.song, song);

    // Note heads pad the display list; accidentals become cautionary.
    const Song heads = markEditorial(song, EditorialKind::noteHeads, markedMelody, wholeBars(1, 1)).song;
    const Event& chord = eventOf(heads, 1, 3);
    ASSERT_EQ(chord.pitchDisplay.size(), 3U);
    EXPECT_TRUE(chord.pitchDisplay[2].parenthesised);
    const Song altered = markEditorial(song, EditorialKind::accidentals, markedMelody, wholeBars(1, 1)).song;
    const Event& cautionary = eventOf(altered, 1, 3);
    EXPECT_EQ(cautionary.pitchDisplayAt(1), PitchDisplay::plain()); // e' is natural
    EXPECT_EQ(cautionary.pitchDisplayAt(2).accidental, PitchDisplay::Accidental::cautionary);

    const Song dashed = markEditorial(song, EditorialKind::ties, markedMelody, wholeBars(2, 2)).song;
    EXPECT_EQ(eventOf(dashed, 2, 1).tieLine, CurveLine::dashed);
    EXPECT_EQ(eventOf(dashed, 2, 3).tieLine, CurveLine::solid);
    const Song slurred = markEditorial(song, EditorialKind::slurs, markedMelody, wholeBars(1, 1)).song;
    EXPECT_EQ(eventOf(slurred, 1, 0).slurLine, CurveLine::dashed);
}

TEST(EditorialMarks, TweakedMarksAreSortedByWhatFollowsTheTweaks) {
    std::string text = editorialText;
    const std::string bar3 = "a'4-3 bf'4^\"dolce\" r4-. \\< b'4 \\! |";
    text.replace(text.find(bar3), bar3.size(), "a'4-\\tweak color #red -> ^( b'4 ) c''4-\\tweak color #red ( d''4 ) |");
    const Song song = *parseSketch(text).song;
    ASSERT_EQ(eventOf(song, 3, 0).marks, (std::vector<std::string>{"-\\tweak color #red ->", "^("}));

    const EditorialEdit accent = markEditorial(song, EditorialKind::articulations, markedMelody, wholeBars(3, 3));
    EXPECT_EQ(accent.count, 1);
    EXPECT_EQ(eventOf(accent.song, 3, 0).marks.front(), "-\\parenthesize ->");
    // "^(" and a tweaked "(" both open a slur; the closing ")" is no candidate.
    EXPECT_EQ(markEditorial(song, EditorialKind::slurs, markedMelody, wholeBars(3, 3)).summary(), "Marked 2 slurs as editorial");
}

TEST(EditorialMarks, EditsInsideAPhraseUseReachThePhrase) {
    std::ifstream in(std::string(ONDREL_TEST_FIXTURES) + "/sketches/band_with_phrases.vd");
    std::stringstream text;
    text << in.rdbuf();
    const Song song = *parseSketch(text.str()).song;
    const std::int64_t guitar = trackIndex(song, "guitar");

    const EditorialEdit edit = markEditorial(song, EditorialKind::notes, guitar, wholeBars(1, 2));
    EXPECT_EQ(edit.changedPhrases, (std::vector<std::string>{"riff"}));
    EXPECT_EQ(edit.count, 11);
    // Every use of the phrase shows the change.
    EXPECT_EQ(edit.song.tracks[static_cast<std::size_t>(guitar)].bars[4].events[0].size, NoteSize::small);

    EXPECT_EQ(refusal([&] { markEditorial(song, EditorialKind::notes, guitar, wholeBars(6, 7)); }),
              "Select steps inside the use, or detach it first.");

    const EditOutcome outcome = SongEditCommand::markEditorial(EditorialKind::noteHeads, "guitar", wholeBars(3, 3)).apply(song);
    EXPECT_EQ(outcome.summary, "Marked 6 note heads as editorial");
    const ParseResult read = parseSketch(writeSketch(outcome.song));
    ASSERT_TRUE(read.song);
    EXPECT_EQ(*read.song, outcome.song);
}

TEST(EditorialMarks, RefusalsAndAdvice) {
    const Song song = editorialSong();
    const auto mark = [&](EditorialKind kind, std::int64_t track, StepRange range) {
        return refusal([&] { markEditorial(song, kind, track, range, currentGridsOf(song, range)); });
    };
    const std::vector<std::pair<std::string, std::string>> cases{
        {mark(EditorialKind::articulations, 2, wholeBars(1, 1)), "There is no track 3."},
        {mark(EditorialKind::articulations, 0, wholeBars(1, 1)), "Chord names carry no marks."},
        {mark(EditorialKind::articulations, markedMelody, wholeBars(2, 9)), "There is no bar 9."},
        {mark(EditorialKind::articulations, markedMelody, StepRange{1, 7, 1, endOfBar}), "There is no step 8."},
        {mark(EditorialKind::dynamics, markedMelody, wholeBars(2, 2)), "There is no dynamic in the selection."},
        {mark(EditorialKind::noteHeads, markedMelody, StepRange{3, 2, 3, 2}), "There are no note heads in the selection."},
    };
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);

    EXPECT_EQ(editorialAdvice(song, EditorialKind::articulations, markedMelody, wholeBars(1, 1)),
              (EditorialAdvice{std::nullopt, false, 3}));
    const Song slurred = markEditorial(song, EditorialKind::slurs, markedMelody, wholeBars(1, 1)).song;
    EXPECT_EQ(editorialAdvice(slurred, EditorialKind::slurs, markedMelody, wholeBars(1, 1)), (EditorialAdvice{std::nullopt, true, 1}));
    EXPECT_EQ(editorialAdvice(song, EditorialKind::ties, 0, wholeBars(1, 1)),
              (EditorialAdvice{"Chord names carry no marks.", false, 0}));
    EXPECT_EQ(editorialAdvice(song, EditorialKind::words, markedMelody, wholeBars(1, 2)),
              (EditorialAdvice{"There is no word in the selection.", false, 0}));
}

TEST(EditorialMarks, CommandSummarisesAndWritesReadableText) {
    const Song song = editorialSong();
    for (EditorialKind kind : allCases<EditorialKind>()) {
        SCOPED_TRACE(std::string(rawValue(kind)));
        const EditOutcome outcome = SongEditCommand::markEditorial(kind, "melody", wholeBars(1, 3)).apply(song);
        EXPECT_EQ(outcome.summary, markEditorial(song, kind, markedMelody, wholeBars(1, 3)).summary());
        const std::string text = writeSketch(outcome.song);
        const ParseResult read = parseSketch(text);
        ASSERT_TRUE(read.song) << text;
        EXPECT_EQ(*read.song, outcome.song) << text;
    }
    EXPECT_EQ(refusal([&] { SongEditCommand::markEditorial(EditorialKind::ties, "lead", wholeBars(1, 1)).apply(song); }),
              "There is no track named \"lead\".");
}

} // namespace ondrel::sketch

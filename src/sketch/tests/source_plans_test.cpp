// Source commands run end to end on small sketches: the resulting text or the refusal, the
// availability of commands, and a sweep that runs every command on every bar of a fixture.

#include "sketch/planners/source_inserter.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "test_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ondrel::sketch {

namespace {

// A body with the selection marked: "‹" and "›" around a range, "‸" for a caret. Offsets are
// counted in the unmarked body, which the tests keep ASCII so bytes and UTF-16 units agree.
struct MarkedText {
    std::string text;
    IntRange selection;
};

MarkedText unmarkSelection(const std::string &marked, std::int64_t offset) {
    MarkedText out;
    std::int64_t from = 0;
    std::int64_t to = 0;
    for (std::size_t i = 0; i < marked.size();) {
        const std::string_view rest(marked.data() + i, marked.size() - i);
        const auto here = static_cast<std::int64_t>(out.text.size());
        if (rest.starts_with("‹")) {
            from = here;
            i += std::string_view("‹").size();
        } else if (rest.starts_with("›")) {
            to = here;
            i += std::string_view("›").size();
        } else if (rest.starts_with("‸")) {
            from = to = here;
            i += std::string_view("‸").size();
        } else {
            out.text += marked[i];
            ++i;
        }
    }
    out.selection = IntRange{from + offset, to + offset};
    return out;
}

struct PlanSketch {
    std::string form = "s1*2 |";
    std::string melodyOpen = "{";
};

std::string planSketchText(const PlanSketch &sketch, const std::string &melody) {
    return sketchHeadAndBlank + "form = {\n  \\key c \\major \\time 4/4 \\tempo 4 = 120\n  " +
           sketch.form + "\n}\n\nmelody = " + sketch.melodyOpen + "\n  " + melody +
           "\n}\n\n\\score {\n  <<\n    \\new Staff = \"melody\" \\with { instrumentName = "
           "\"Melody\" } << \\form "
           "\\melody >>\n  >>\n  \\layout { \\context { \\Score skipBars = ##t } }\n}\n";
}

// The text between an opening line and the next closing brace line.
std::string blockBody(const std::string &text, const std::string &opening) {
    const auto start = text.find(opening);
    if (start == std::string::npos)
        return "(no " + opening + ")";
    const auto end = text.find("\n}", start);
    return text.substr(start + opening.size(), end - start - opening.size());
}

struct PlanOutcome {
    std::string melody; // the new melody body, or "refused: " and the sentence
    std::string form;   // the new form body after the key line
    std::string message;
    std::string text;
};

PlanOutcome runMarked(const std::string &markedMelody, const SourceCommand &command,
                      SourceDirection direction = SourceDirection::neutral,
                      const std::optional<std::string> &input = std::nullopt,
                      const PlanSketch &sketch = {}) {
    const std::string opening = "melody = " + sketch.melodyOpen + "\n  ";
    const std::string empty = planSketchText(sketch, "");
    const auto offset = static_cast<std::int64_t>(empty.find(opening) + opening.size());
    const MarkedText marked = unmarkSelection(markedMelody, offset);
    const ParseResult parse = parseSketch(planSketchText(sketch, marked.text));
    const SourceResult result =
        SourceInserter::edit(command, parse, marked.selection, direction, input);
    if (const auto *refusal = result.refusal())
        return {"refused: " + refusal->reason, "", "", ""};
    const SourceEdit &edit = *result.edit();
    return {blockBody(edit.text, opening), blockBody(edit.text, "\\tempo 4 = 120\n  "),
            edit.message, edit.text};
}

using ArtCase = SourceCommand::Articulation;
using OrnCase = SourceCommand::Ornament;
using DynCase = SourceCommand::Dynamic;
using SpanCase = SourceCommand::Spanner;
using GraceCase = SourceCommand::Grace;
using TextCase = SourceCommand::Text;
using EditorialCase = SourceCommand::Editorial;
using RhythmCase = SourceCommand::Rhythm;
using TransposeCase = SourceCommand::Transpose;
constexpr auto placedNeutral = SourceDirection::neutral;
constexpr auto placedAbove = SourceDirection::above;
constexpr auto placedBelow = SourceDirection::below;

struct MelodyCase {
    std::string marked;
    SourceCommand command;
    SourceDirection direction;
    std::optional<std::string> input;
    std::string expected; // the melody body and "  // " and the message, or the refusal
};

MelodyCase melodyCase(std::string marked, SourceCommand command, std::string expected,
                      SourceDirection direction = placedNeutral,
                      std::optional<std::string> input = std::nullopt) {
    return MelodyCase{std::move(marked), std::move(command), direction, std::move(input),
                      std::move(expected)};
}

void expectMelodyCases(const std::vector<MelodyCase> &cases, const PlanSketch &sketch = {}) {
    for (const MelodyCase &c : cases) {
        SCOPED_TRACE(c.command.title() + " on " + c.marked);
        const PlanOutcome outcome = runMarked(c.marked, c.command, c.direction, c.input, sketch);
        const std::string got =
            outcome.message.empty() ? outcome.melody : outcome.melody + "  // " + outcome.message;
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace

TEST(SourceMarkPlans, MarksToggleAndReplaceWithinTheirFamily) {
    expectMelodyCases({
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::articulation(ArtCase::staccato),
                   "c'4-. d' e' f' | g'1 |  // Staccato on 1 note."),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::articulation(ArtCase::staccato),
                   "c'4^. d' e' f' | g'1 |  // Staccato on 1 note.", placedAbove),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::articulation(ArtCase::fermata),
                   "c'4_\\fermata d' e' f' | g'1 |  // Fermata on 1 note.", placedBelow),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::dynamic(DynCase::mf),
                   "c'4\\mf d' e' f' | g'1 |  // Dynamic mf.", placedAbove),
        melodyCase("‹c'4-. d'^. e'\\staccato› f' | g'1 |",
                   SourceCommand::articulation(ArtCase::staccato),
                   "c'4 d' e' f' | g'1 |  // Removed staccato from 3 notes."),
        melodyCase("‹c'4-. d'› e' f' | g'1 |", SourceCommand::articulation(ArtCase::staccato),
                   "c'4-. d'-. e' f' | g'1 |  // Staccato on 1 note."),
        melodyCase("‸c'4-. d' e' f' | g'1 |", SourceCommand::articulation(ArtCase::accent),
                   "c'4-.-> d' e' f' | g'1 |  // Accent on 1 note."),
        melodyCase("‸c'4\\prall\\mordent d' e' f' | g'1 |", SourceCommand::ornament(OrnCase::trill),
                   "c'4\\trill d' e' f' | g'1 |  // Trill on 1 note."),
        melodyCase("‸c'4\\f d' e' f' | g'1 |", SourceCommand::dynamic(DynCase::f),
                   "c'4 d' e' f' | g'1 |  // Removed dynamic f."),
        melodyCase("‸c'4\\p\\< d' e' f'\\! | g'1 |", SourceCommand::dynamic(DynCase::f),
                   "c'4\\f\\< d' e' f'\\! | g'1 |  // Dynamic f."),
        melodyCase("r4 ‸d' e' f' | g'1 |", SourceCommand::articulation(ArtCase::fermata),
                   "r4 d'\\fermata e' f' | g'1 |  // Fermata on 1 note."),
        melodyCase("‸r4 d' e' f' | g'1 |", SourceCommand::ornament(OrnCase::trill),
                   "refused: A rest takes only a fermata, text or a dynamic."),
        melodyCase("melody‸ c'4 d' e' f' | g'1 |", SourceCommand::articulation(ArtCase::staccato),
                   "refused: Put the cursor on a note."),
        melodyCase("c'4 d'‹ ›e' f' | g'1 |", SourceCommand::articulation(ArtCase::staccato),
                   "refused: No notes in the selection."),
    });
}

TEST(SourceMarkPlans, SpannersGraceNotesAndTexts) {
    expectMelodyCases({
        melodyCase("‹c'4 d' e' f'› | g'1 |", SourceCommand::spanner(SpanCase::slur),
                   "c'4( d' e' f') | g'1 |  // Slur over 4 notes."),
        melodyCase("‹c'4( d' e' f')› | g'1 |", SourceCommand::spanner(SpanCase::slur),
                   "c'4 d' e' f' | g'1 |  // Removed slur from 4 notes."),
        melodyCase("‹c'4\\p d' e' f'› | g'1 |", SourceCommand::spanner(SpanCase::crescendo),
                   "c'4\\p\\< d' e' f'\\! | g'1 |  // Crescendo over 4 notes."),
        melodyCase("‹c'4\\< d' e' f'\\!› | g'1 |", SourceCommand::spanner(SpanCase::decrescendo),
                   "c'4\\> d' e' f'\\! | g'1 |  // Decrescendo over 4 notes."),
        melodyCase("‹c'8 d' e' f'› g'2 | g'1 |", SourceCommand::spanner(SpanCase::beam),
                   "c'8[ d' e' f'] g'2 | g'1 |  // Beam over 4 notes."),
        melodyCase("c'4 d' e' f' | ‸g'1 |", SourceCommand::spanner(SpanCase::glissando),
                   "refused: A glissando needs a note after it."),
        melodyCase(
            "‸d'4 d' e' f' | g'1 |", SourceCommand::grace(GraceCase::acciaccatura),
            "\\acciaccatura { d'16 } d'4 d' e' f' | g'1 |  // Acciaccatura before the note."),
        melodyCase("‸<c' e' g'>4 d' e' f' | g'1 |", SourceCommand::grace(GraceCase::appoggiatura),
                   "\\appoggiatura { c'16 } <c' e' g'>4 d' e' f' | g'1 |  // Appoggiatura before "
                   "the note."),
        melodyCase("c'8. d' ‸e' f'8 g'2 | g'1 |", SourceCommand::grace(GraceCase::grace),
                   "c'8. d' \\grace { e'16 } e'8. f'8 g'2 | g'1 |  // Grace before the note."),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::text(TextCase::above),
                   "c'4^\"dolce\" d' e' f' | g'1 |  // Text on the note.", placedNeutral, "dolce"),
        melodyCase(
            "‸c'4 d' e' f' | g'1 |", SourceCommand::text(TextCase::italic),
            "c'4_\\markup { \\italic \"sa\\\"y so\" } d' e' f' | g'1 |  // Text on the note.",
            placedBelow, "sa\"y\nso"),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::text(TextCase::above),
                   "refused: Enter some text first.", placedNeutral, "  "),
    });
}

TEST(SourceMarkPlans, EditorialParenthesesAndFootnotes) {
    expectMelodyCases({
        melodyCase(
            "‹c'4 d'› e' f' | g'1 |", SourceCommand::editorial(EditorialCase::parenthesiseNote),
            "\\parenthesize c'4 \\parenthesize d' e' f' | g'1 |  // Put 2 notes in parentheses."),
        melodyCase("‹\\parenthesize c'4 \\parenthesize d'› e' f' | g'1 |",
                   SourceCommand::editorial(EditorialCase::parenthesiseNote),
                   "c'4 d' e' f' | g'1 |  // Took the parentheses off 2 notes."),
        melodyCase("‹c'4-. d'-.› e' f' | g'1 |",
                   SourceCommand::editorial(EditorialCase::parenthesiseMarks),
                   "c'4-\\parenthesize -. d'-\\parenthesize -. e' f' | g'1 |  // Put 2 marks in "
                   "parentheses."),
        melodyCase("‸<cs' e'>4 d' e' f' | g'1 |",
                   SourceCommand::editorial(EditorialCase::cautionaryAccidental),
                   "<cs'? e'>4 d' e' f' | g'1 |  // Showed 1 accidental as cautionary."),
        melodyCase(
            "‹c'4 d'› e' f' | g'1 |", SourceCommand::editorial(EditorialCase::remark),
            "\\footnote #'(0 . 3) \"a \\\"b\\\" c\" c'4 d' e' f' | g'1 |  // Remark on the note.",
            placedNeutral, " a \"b\"\nc "),
        melodyCase("‸r4 d' e' f' | g'1 |",
                   SourceCommand::editorial(EditorialCase::parenthesiseNote),
                   "refused: Put the cursor on a note."),
    });
}

TEST(SourceTransformPlans, RhythmTranspositionSequencesAndReshapes) {
    expectMelodyCases({
        melodyCase("‹c'4 d'› e' f' | g'1 |", SourceCommand::rhythm(RhythmCase::dottedPairs),
                   "c'4. d'8 e'4 f' | g'1 |  // Dotted Pairs on 2 events."),
        melodyCase("‹c'4 d'› e' f' | g'1 |", SourceCommand::rhythm(RhythmCase::snappedPairs),
                   "c'8 d'4. e'4 f' | g'1 |  // Snapped Pairs on 2 events."),
        melodyCase("‹c'4. d'8› e'4 f' | g'1 |", SourceCommand::rhythm(RhythmCase::evenPairs),
                   "c'4 d'4 e'4 f' | g'1 |  // Even Pairs on 2 events."),
        melodyCase("‹c'4-.( d'›) e' f' | g'1 |", SourceCommand::rhythm(RhythmCase::splitNotes),
                   "c'8-.( c' d'8 d') e'4 f' | g'1 |  // Split Notes on 2 events."),
        melodyCase("‹c'8 d' e'› f' g'2 | g'1 |", SourceCommand::rhythm(RhythmCase::dottedPairs),
                   "refused: Dotted Pairs needs pairs of equal notes."),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::transpose(TransposeCase::semitoneUp),
                   "cs'4 d' e' f' | g'1 |  // Transposed 1 event by semitone up."),
        melodyCase("‸e'4 d' e' f' | g'1 |", SourceCommand::transpose(TransposeCase::quarterToneUp),
                   "fqf'4 d' e' f' | g'1 |  // Transposed 1 event by quarter tone up."),
        melodyCase("‸bf'4 d' e' f' | g'1 |", SourceCommand::transpose(TransposeCase::octaveUp),
                   "bf''4 d' e' f' | g'1 |  // Transposed 1 event by octave up."),
        melodyCase("‹c'4 d' e' f'› | g'1 |", SourceCommand::transpose(TransposeCase::semitoneDown),
                   "b4 cs' ds' e' | g'1 |  // Transposed 4 events by semitone down."),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::invert(),
                   "c'4 b a g | g'1 |  // Inverted bar 1 of Melody"),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::retrograde(),
                   "f'4 e' d' c' | g'1 |  // Reversed bar 1 of Melody"),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::sequence(2),
                   "c'4 d' e' f' | e'4 f' g' a' |  // Sequenced bar 1 of Melody +2 into bar 2"),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::sequence(-1),
                   "c'4 d' e' f' | b4 c' d' e' |  // Sequenced bar 1 of Melody −1 into bar 2"),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::fitToScale(),
                   "refused: Every note of those steps is already in the scale."),
        melodyCase("‸c'4 d' e' f' | g'1 |", SourceCommand::makeAbsolute(),
                   "refused: Put the cursor in a \\relative track."),
    });
}

TEST(SourceTransformPlans, MakeAbsoluteOnARelativeTrack) {
    PlanSketch relative;
    relative.melodyOpen = "\\relative c' {";
    const PlanOutcome outcome = runMarked("‸c4 e g c | c,1 |", SourceCommand::makeAbsolute(),
                                          placedNeutral, std::nullopt, relative);
    ASSERT_FALSE(outcome.message.empty()) << outcome.melody;
    EXPECT_NE(outcome.text.find("melody = {\n  c'4 e' g' c'' | c'1 |"), std::string::npos)
        << outcome.text;
    EXPECT_NE(outcome.message.find("melody"), std::string::npos) << outcome.message;
}

TEST(SourceFormPlans, BarLinesTempoTextsAndFreeTimeGoToTheFormBlock) {
    struct Case {
        SourceCommand command;
        std::optional<std::string> input;
        std::string form;
        std::string message;
    };
    const std::vector<Case> cases = {
        {SourceCommand::barLine(SourceCommand::BarLine::double_), std::nullopt,
         "s1 |\n  \\bar \"||\" s1 |", "Double bar line after bar 1, written in the form."},
        {SourceCommand::barLine(SourceCommand::BarLine::final), std::nullopt,
         "s1 |\n  \\bar \"|.\" s1 |", "Final bar line after bar 1, written in the form."},
        {SourceCommand::text(TextCase::textMark), " Coda ", "\\textMark \" Coda \" s1*2 |",
         "Text mark at bar 1, written in the form."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.title());
        const PlanOutcome outcome =
            runMarked("‸c'4 d' e' f' | g'1 |", c.command, placedNeutral, c.input);
        EXPECT_EQ(outcome.form, c.form);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_EQ(outcome.melody, "c'4 d' e' f' | g'1 |");
    }

    const PlanOutcome tempo =
        runMarked("‸c'4 d' e' f' | g'1 |", SourceCommand::text(TextCase::tempo), placedNeutral,
                  "Allegro\nmolto");
    EXPECT_NE(tempo.text.find("\\tempo \"Allegro molto\" 4 = 120\n  s1*2 |"), std::string::npos)
        << tempo.text;
    EXPECT_EQ(tempo.message, "Tempo text at bar 1, written in the form.");

    const PlanOutcome freeTime = runMarked("‸c'4 d' e' f' | g'1 |", SourceCommand::taqasim());
    EXPECT_EQ(freeTime.form, "\\cadenzaOn s1*1 \\cadenzaOff \\bar \"|\"\n  s1 |");
    EXPECT_EQ(freeTime.melody, "c'4 d' e' f' \\bar \"|\" g'1 |");
    EXPECT_EQ(freeTime.message,
              "Bar 1 is now free time, read-only in the grid. Now kept as written and read-only "
              "in the grid: bar 1 in melody.");

    EXPECT_EQ(
        runMarked("c'4 d' e' f' | ‸g'1 |", SourceCommand::barLine(SourceCommand::BarLine::dotted))
            .melody,
        "refused: Bar 2: the form draws the final bar there.");
    PlanSketch withLine;
    withLine.form = "s1 |\n  \\bar \"||\" s1 |";
    EXPECT_EQ(runMarked("‸c'4 d' e' f' | g'1 |",
                        SourceCommand::barLine(SourceCommand::BarLine::dashed), placedNeutral,
                        std::nullopt, withLine)
                  .melody,
              "refused: The form already has a bar line after bar 1.");
}

TEST(SourceFormPlans, AddLyricsConnectsTheScore) {
    const PlanOutcome outcome =
        runMarked("‸c'4 d' e' f' | g'1 |", SourceCommand::lyrics(SourceCommand::Lyrics::add));
    EXPECT_NE(outcome.text.find("}\n\nmelodyLyrics = \\lyricmode { }\n"), std::string::npos)
        << outcome.text;
    EXPECT_NE(
        outcome.text.find(
            "    \\new Staff = \"melody\" \\with { instrumentName = \"Melody\" } \\new Voice = "
            "\"melody\" << \\form \\melody >>\n    \\new Lyrics \\lyricsto \"melody\" "
            "\\melodyLyrics\n"),
        std::string::npos)
        << outcome.text;
    EXPECT_EQ(outcome.message,
              "Lyrics melodyLyrics added to melody; type syllables between the braces.");
}

namespace {

ParseResult leadSheetParse() {
    return parseSketch(
        readFile(std::filesystem::path(ONDREL_TEST_FIXTURES) / "sketches" / "lead_sheet.vd"));
}

// The offset of the n-th occurrence of a needle, plus a shift.
std::int64_t offsetOf(const std::string &text, const std::string &needle, std::int64_t shift = 0,
                      int nth = 1) {
    std::size_t at = std::string::npos;
    for (int i = 0; i < nth; ++i)
        at = text.find(needle, at == std::string::npos ? 0 : at + 1);
    return static_cast<std::int64_t>(at) + shift;
}

std::string availabilityText(const SourceAvailability &availability) {
    return availability.isEnabled() ? "enabled" : *availability.reason();
}

} // namespace

TEST(SourceCommandAvailability, ForSelectionsOfEveryKind) {
    const ParseResult parse = leadSheetParse();
    const std::string &text = parse.text;
    const auto caret = [](std::int64_t at) { return IntRange{at, at}; };
    const IntRange onVariableName = caret(offsetOf(text, "melody = {") + 2);
    const IntRange onRest = caret(offsetOf(text, "r4 |") + 1);
    const IntRange onChord = caret(offsetOf(text, "d1:7") + 1);
    const IntRange onDrum = caret(offsetOf(text, "sn hh") + 1);
    const IntRange acrossTracks{offsetOf(text, "g'1 |\n}"), offsetOf(text, "bd4 hh sn hh") + 3};
    const IntRange inForm = caret(offsetOf(text, "s1*3") + 1);

    struct Case {
        IntRange selection;
        SourceCommand command;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {onVariableName, SourceCommand::articulation(ArtCase::staccato),
         "Put the cursor on a note."},
        {onRest, SourceCommand::articulation(ArtCase::fermata), "enabled"},
        {onRest, SourceCommand::dynamic(DynCase::p), "enabled"},
        {onRest, SourceCommand::articulation(ArtCase::staccato),
         "A rest takes only a fermata, text or a dynamic."},
        {onChord, SourceCommand::articulation(ArtCase::staccato), "Chord names carry no marks."},
        {onChord, SourceCommand::transpose(TransposeCase::semitoneUp), "enabled"},
        {onChord, SourceCommand::rhythm(RhythmCase::dottedPairs),
         "Put the cursor in a notes track."},
        {onDrum, SourceCommand::articulation(ArtCase::staccato), "enabled"},
        {onDrum, SourceCommand::spanner(SpanCase::crescendo), "enabled"},
        {onDrum, SourceCommand::spanner(SpanCase::slur),
         "A drum hit takes articulations, dynamics, text and hairpins."},
        {onDrum, SourceCommand::transpose(TransposeCase::octaveUp),
         "Put the cursor in a notes or chords track."},
        {acrossTracks, SourceCommand::articulation(ArtCase::staccato), "Select notes in one track"},
        {inForm, SourceCommand::barLine(SourceCommand::BarLine::double_), "enabled"},
        {inForm, SourceCommand::articulation(ArtCase::accent), "Put the cursor in a track."},
        {onRest, SourceCommand::lyrics(SourceCommand::Lyrics::add), "melody already has lyrics."},
        {onRest, SourceCommand::makeAbsolute(), "Put the cursor in a \\relative track."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.title() + " at " + std::to_string(c.selection.lowerBound));
        EXPECT_EQ(availabilityText(SourceInserter::availability(c.command, parse, c.selection)),
                  c.expected);
    }

    EXPECT_EQ(SourceInserter::help(SourceCommand::invert(), parse, onRest), std::nullopt);
    const ParseResult plain = parseSketch(planSketchText({}, "c'4 d' e' f' | g'1 |"));
    const IntRange onFirstNote = caret(offsetOf(plain.text, "c'4"));
    EXPECT_EQ(SourceInserter::help(SourceCommand::sequence(2), plain, onFirstNote),
              "Writes bar 1 up 2 degrees into bar 2, overwriting it");
}

// Every command on the first bar of every variable of every fixture, and on every bar of the
// lead sheet's melody as a caret and as a range: a verified edit whose text reads back
// without a new error, or a refusal sentence.
TEST(SourcePlanSweep, EveryCommandOnEveryBar) {
    for (const auto &entry : std::filesystem::directory_iterator(
             std::filesystem::path(ONDREL_TEST_FIXTURES) / "sketches")) {
        if (entry.path().extension() != ".vd")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        const ParseResult parse = parseSketch(readFile(entry.path()));
        const auto errorsOf = [](const ParseResult &p) {
            return std::count_if(p.findings.begin(), p.findings.end(),
                                 [](const Finding &f) { return f.severity == Severity::error; });
        };
        const auto errorsBefore = errorsOf(parse);
        const bool sweepAll = entry.path().filename() == "lead_sheet.vd";
        std::vector<IntRange> selections;
        for (const VariableMap &variable : parse.sourceMap.variables) {
            for (const BarMap &bar : variable.bars) {
                const bool everyBar = sweepAll && variable.name == "melody";
                if (!everyBar && bar.number > 1)
                    continue;
                selections.push_back(IntRange{bar.range.lowerBound, bar.range.lowerBound});
                if (everyBar)
                    selections.push_back(bar.range);
            }
        }
        selections.push_back(IntRange{0, 0});
        selections.push_back(IntRange{0, static_cast<std::int64_t>(parse.text.size())});
        for (const SourceCommand &command : SourceCommand::all()) {
            for (const IntRange &selection : selections) {
                SCOPED_TRACE(command.title() + " at " + std::to_string(selection.lowerBound) +
                             ".." + std::to_string(selection.upperBound));
                const std::optional<std::string> input =
                    command.needsInput() ? std::optional<std::string>("dolce") : std::nullopt;
                SourceResult result = SourceResult(SourceRefusal("none"));
                ASSERT_NO_THROW(
                    result = SourceInserter::edit(command, parse, selection, placedNeutral, input));
                if (const auto *refusal = result.refusal()) {
                    EXPECT_FALSE(refusal->reason.empty());
                    continue;
                }
                EXPECT_FALSE(result.edit()->message.empty());
                EXPECT_LE(errorsOf(parseSketch(result.edit()->text)), errorsBefore);
            }
        }
    }
}

} // namespace ondrel::sketch

namespace ondrel::sketch {

namespace {

// Runs a phrase command on a four-bar melody; answers the new melody and phrase definitions
// with the message, or "refused: " and the sentence.
std::string runPhrase(const std::string &markedMelody, const PhraseCommand &command,
                      const std::optional<std::string> &input = std::nullopt,
                      const std::string &before = "") {
    PlanSketch sketch;
    sketch.form = "s1*4 |";
    const std::string opening = "melody = {\n  ";
    const auto withBefore = [&](const std::string &body) {
        std::string text = planSketchText(sketch, body);
        text.insert(text.find("melody = {"), before);
        return text;
    };
    const auto offset = static_cast<std::int64_t>(withBefore("").find(opening) + opening.size());
    const MarkedText marked = unmarkSelection(markedMelody, offset);
    const ParseResult parse = parseSketch(withBefore(marked.text));
    const SourceResult result =
        SourceInserter::performPhrase(command, parse, marked.selection, input);
    if (const auto *refusal = result.refusal())
        return "refused: " + refusal->reason;
    const std::string &text = result.edit()->text;
    const auto start = text.find("}\n\n", text.find("form = {")) + 3;
    const auto end = text.find("\\score");
    return text.substr(start, end - start) + "// " + result.edit()->message;
}

} // namespace

TEST(SourcePhrasePlans, MakeUseDetachRenameAndDelete) {
    const std::string riff = "riff = {\n  c'4 d' e' f' | g'1 |\n}\n\n";
    const std::string phrasesHead = "% PHRASES: whole bars, used by name in the tracks.\n";
    struct Case {
        std::string marked;
        PhraseCommand command;
        std::optional<std::string> input;
        std::string before;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"‹c'4 d' e' f' | g'1 |› a'1 | b'1 |", PhraseCommand::make(), "riff", "",
         phrasesHead + riff + "melody = {\n  \\riff\n  a'1 | b'1 |\n}\n\n" +
             "// Made phrase riff from bars 1 to 2 of Melody; they now use it."},
        {"c'4 ‹d' e' f' | g'1 |› a'1 | b'1 |", PhraseCommand::make(), "riff", "",
         "refused: The selection starts inside bar 1; select whole bars."},
        {"c'4 d' e' f' | g'1 | ‸r1 | r1 |", PhraseCommand::use("riff"), std::nullopt, riff,
         phrasesHead + riff + "melody = {\n  c'4 d' e' f' | g'1 |\n  \\riff\n}\n\n" +
             "// Bars 3 to 4 of Melody now use riff."},
        {"‸c'4 d' e' f' | g'1 | r1 | r1 |", PhraseCommand::use("riff"), std::nullopt, riff,
         "refused: riff would replace what is in bars 1 and 2; put the cursor in empty bars, or "
         "clear those "
         "first."},
        {"‸\\riff | r1 | r1 |", PhraseCommand::detach(), std::nullopt, riff,
         phrasesHead + riff + "melody = {\n  c'4 d' e' f' | g'1 |\n  R1*2 |\n}\n\n" +
             "// Wrote out bars 1 to 2 of Melody as ordinary bars."},
        {"‸\\riff | r1 | r1 |", PhraseCommand::rename(), "hook", riff,
         phrasesHead +
             "hook = {\n  c'4 d' e' f' | g'1 |\n}\n\nmelody = {\n  \\hook\n  R1*2 |\n}\n\n" +
             "// Renamed phrase riff to hook in its definition and every use."},
        {"‸\\riff | \\riff |", PhraseCommand::delete_(), std::nullopt, riff,
         "melody = {\n  c'4 d' e' f' | g'1 | c'4 d' e' f' | g'1 |\n}\n\n"
         "// Deleted phrase riff. Its 2 uses are written out."},
        {"‸c'4 d' e' f' | g'1 | r1 | r1 |", PhraseCommand::delete_(), std::nullopt, riff,
         "refused: Put the cursor in a phrase definition or on a use."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.title() + " on " + c.marked);
        EXPECT_EQ(runPhrase(c.marked, c.command, c.input, c.before), c.expected);
    }
}

} // namespace ondrel::sketch

namespace ondrel::sketch {

TEST(SourceSelections, OffsetsAreClampedToWholeCharacters) {
    // "𝄞" takes two UTF-16 units; the comment line ends in CR LF.
    const std::string text = planSketchText({}, "c'4 d' e' f' | g'1 |");
    const std::string withWide = text.substr(0, text.find("melody = {")) +
                                 "% \xF0\x9D\x84\x9E clef\r\n" +
                                 text.substr(text.find("melody = {"));
    const ParseResult parse = parseSketch(withWide);
    const auto commentAt = static_cast<std::int64_t>(withWide.find("% \xF0\x9D\x84\x9E"));
    const std::int64_t wide = commentAt + 2;             // the high surrogate's offset
    const std::int64_t crlf = commentAt + 2 + 2 + 5 + 1; // between CR and LF, in UTF-16 units

    struct Case {
        IntRange given;
        IntRange expected;
    };
    const InsertContext probe(parse, IntRange{0, 0});
    const std::int64_t length = probe.length();
    const std::vector<Case> cases = {
        {{wide + 1, wide + 1}, {wide, wide}},
        {{crlf, crlf}, {crlf - 1, crlf - 1}},
        {{length + 10, length + 20}, {length, length}},
        {{-5, 3}, {0, 3}},
        {{9, 4}, {9, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.given.lowerBound) + ".." +
                     std::to_string(c.given.upperBound));
        EXPECT_EQ(InsertContext(parse, c.given).selection, c.expected);
    }

    // After the wide character, UTF-16 offsets address the notes: staccato lands on d'.
    const auto dAt = static_cast<std::int64_t>(withWide.find("d' e'")) - 2; // 4 bytes, 2 units
    const SourceResult result = SourceInserter::edit(SourceCommand::articulation(ArtCase::staccato),
                                                     parse, IntRange{dAt, dAt}, placedNeutral, {});
    ASSERT_TRUE(result.isSuccess()) << result.refusal()->reason;
    EXPECT_NE(result.edit()->text.find("c'4 d'-. e'"), std::string::npos);

    const SourceResult outside =
        SourceInserter::edit(SourceCommand::articulation(ArtCase::staccato), parse,
                             IntRange{length + 5, length + 9}, placedNeutral, {});
    ASSERT_FALSE(outside.isSuccess());
    EXPECT_EQ(outside.refusal()->reason, "Put the cursor in a track.");
}

TEST(SourceSelections, OverlappingReplacementsAreRefused) {
    const ParseResult parse = parseSketch(planSketchText({}, "c'4 d' e' f' | g'1 |"));
    const InsertContext context(parse, IntRange{0, 0});
    InsertPlan plan;
    plan.replacements = {SourceReplacement{IntRange{10, 12}, "ab"},
                         SourceReplacement{IntRange{0, 2}, "xy"}};
    const SourceResult refused = SourceInserter::apply(plan, context);
    ASSERT_FALSE(refused.isSuccess());
    EXPECT_EQ(refused.refusal()->reason, "Those edits overlap.");

    InsertPlan none;
    none.message = "Nothing to do.";
    const SourceResult unchanged = SourceInserter::apply(none, context);
    ASSERT_TRUE(unchanged.isSuccess());
    EXPECT_EQ(unchanged.edit()->text, parse.text);

    InsertPlan outside;
    outside.replacements = {SourceReplacement{IntRange{0, 100000}, ""}};
    EXPECT_FALSE(SourceInserter::apply(outside, context).isSuccess());
}

} // namespace ondrel::sketch

namespace ondrel::sketch {

TEST(SourceCommandVocabulary, GroupsTitlesShortcutsAndTransforms) {
    std::size_t total = 0;
    for (const auto category : allCases<SourceCommand::Category>())
        total += SourceCommand::commands(category).size();
    EXPECT_EQ(total, 94u);
    EXPECT_EQ(SourceCommand::all().size(), 94u);
    EXPECT_EQ(SourceCommand::commands(SourceCommand::Category::ravor),
              std::vector<SourceCommand>{SourceCommand::taqasim()});
    EXPECT_EQ(SourceCommand::commands(SourceCommand::Category::absolute),
              std::vector<SourceCommand>{SourceCommand::makeAbsolute()});
    const auto sequences = SourceCommand::commands(SourceCommand::Category::sequence);
    ASSERT_EQ(sequences.size(), 14u);
    EXPECT_EQ(sequences.front().title(), "Up 1 Degree");
    EXPECT_EQ(sequences.back().title(), "Down 7 Degrees");
    EXPECT_EQ(SourceCommand::sequence(2).title(), "Up 2 Degrees");
    EXPECT_EQ(SourceCommand::sequence(-1).title(), "Down 1 Degree");

    const auto accent = SourceCommand::articulation(ArtCase::accent).shortcut();
    ASSERT_TRUE(accent);
    EXPECT_EQ(accent->label(), "⌃⌘A");
    EXPECT_FALSE(SourceCommand::articulation(ArtCase::staccatissimo).shortcut());
    EXPECT_FALSE(SourceCommand::articulation(ArtCase::fermata).shortcut());
    EXPECT_FALSE(SourceCommand::text(TextCase::tempo).shortcut());
    EXPECT_TRUE(SourceCommand::text(TextCase::tempo).needsInput());

    EXPECT_EQ(SourceCommand::transpose(TransposeCase::octaveDown).transform(),
              Transform::transpose(-24));
    EXPECT_FALSE(SourceCommand::makeAbsolute().transform());
    EXPECT_FALSE(SourceCommand::rhythm(RhythmCase::splitNotes).transform());
    EXPECT_EQ(fromRawValue<SourceCommand::Category>("Sequence by Degree"),
              SourceCommand::Category::sequence);
    EXPECT_EQ(fromRawValue<SourceCommand::Category>("sequence"), std::nullopt);
}

} // namespace ondrel::sketch

namespace ondrel::sketch {

TEST(SourcePhrasePlans, ChoicesNotesAndAvailability) {
    PlanSketch sketch;
    sketch.form = "s1*4 |";
    std::string text = planSketchText(sketch, "c'4 d' e' f' | g'1 | r1 | r1 |");
    text.insert(text.find("melody = {"), "riff = {\n  c'4 d' e' f' | g'1 |\n}\n\n");
    const ParseResult parse = parseSketch(text);
    const auto onNote = static_cast<std::int64_t>(text.find("c'4 d' e' f' | g'1 | r1"));
    const auto onRest = static_cast<std::int64_t>(text.find("r1 | r1"));

    const auto busy = SourceInserter::phraseChoices(parse, IntRange{onNote, onNote});
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].shortProblem, "would replace music");
    EXPECT_EQ(busy[0].menuTitle(), "riff · 2 bars — would replace music");
    const auto free = SourceInserter::phraseChoices(parse, IntRange{onRest, onRest});
    ASSERT_EQ(free.size(), 1u);
    EXPECT_EQ(free[0].menuTitle(), "riff");
    EXPECT_TRUE(SourceInserter::phraseAvailability(PhraseCommand::use("riff"), parse,
                                                   IntRange{onRest, onRest})
                    .isEnabled());

    const ParseResult broken =
        parseSketch(planSketchText(sketch, "c'4 d' e' f' | g'1 | r1 | r1 | \\nosuch"));
    const auto reason =
        SourceInserter::phraseAvailability(PhraseCommand::make(), broken, IntRange{onNote, onNote});
    ASSERT_FALSE(reason.isEnabled());
    EXPECT_EQ(reason.reason()->rfind("Fix the errors in the file first: ", 0), 0u)
        << *reason.reason();
    EXPECT_TRUE(SourceInserter::phraseChoices(broken, IntRange{onNote, onNote}).empty());

    const ParseResult chords = leadSheetParse();
    const auto onChord = offsetOf(chords.text, "d1:7");
    EXPECT_EQ(SourceInserter::note(chords, onChord), "Chord names carry no marks");
    EXPECT_EQ(SourceInserter::note(chords, offsetOf(chords.text, "r4 |")), std::nullopt);
    EXPECT_EQ(SourceInserter::note(chords, 1 << 30), std::nullopt);
}

} // namespace ondrel::sketch

#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/transforms/apply_transform.hpp"
#include "sketch/transforms/pitch_moves.hpp"
#include "sketch/transforms/retrograde.hpp"
#include "sketch/transforms/scale_steps.hpp"
#include "sketch/transforms/sequence_target.hpp"
#include "sketch/transforms/short_reason.hpp"
#include "sketch/transforms/span_marks.hpp"
#include "sketch/transforms/step_span.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "edit_test_songs.hpp"
#include "grid_refusal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace ondrel::sketch {
namespace {

// A sketch in 4/4 (or the given meter) with one section over the bars and
// one track per (name, music) pair; music in \chordmode or \drummode when it
// says so.
Song songOfTracks(const std::vector<std::pair<std::string, std::string>>& tracks, const std::string& formBars,
            const std::string& key = "\\key c \\major", const std::string& time = "4/4") {
    std::string text = "\\version \"2.24.0\"\n\\language \"english\"\n\nform = {\n  " + key + " \\time " + time +
                       " \\tempo 4 = 120\n  " + formBars + "\n}\n\n";
    std::string staves;
    for (const auto& [name, music] : tracks) {
        text += name + " = " + music + "\n\n";
        const std::string context = music.starts_with("\\chordmode")  ? "ChordNames"
                                    : music.starts_with("\\drummode") ? "DrumStaff"
                                                                       : "Staff";
        staves += "    \\new " + context + " = \"" + name + "\" << \\form \\" + name + " >>\n";
    }
    return readSong(text + "\\score {\n  <<\n" + staves + "  >>\n}\n");
}

// The written notes of a bar, as the sketch text names them.
std::string barText(const Song& song, const std::string& track, std::int64_t bar) {
    const Bar b = *song.tracks[static_cast<std::size_t>(indexOfTrack(song, track))].bar(bar);
    std::string text;
    for (const Event& event : b.events) {
        if (!text.empty()) text += " ";
        if (const auto* note = std::get_if<EventKind::Note>(&event.kind().value))
            text += note->pitch.noteText();
        else if (const auto* chord = std::get_if<EventKind::NoteChord>(&event.kind().value)) {
            text += "<";
            for (std::size_t i = 0; i < chord->pitches.size(); ++i)
                text += (i ? " " : "") + chord->pitches[i].noteText();
            text += ">";
        } else if (std::holds_alternative<EventKind::Rest>(event.kind().value))
            text += "r";
        else if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&event.kind().value))
            text += symbol->symbol.rootName;
        else
            text += "?";
        if (event.duration) text += event.duration->text();
        if (event.wholeTie) text += "~";
        for (const std::string& mark : event.marks) text += mark;
    }
    return text;
}

StepRange barSpan(std::int64_t first, std::int64_t last) { return StepRange::fromBars({first, last}); }

// ---------------------------------------------------------------------------
// Vocabulary

TEST(TransformVocabulary, Titles) {
    const std::vector<std::tuple<Transform, std::string, std::string>> cases = {
        {Transform::sequence(1), "Up 1 Degree", "Sequence by Degree"},
        {Transform::sequence(3), "Up 3 Degrees", "Sequence by Degree"},
        {Transform::sequence(-1), "Down 1 Degree", "Sequence by Degree"},
        {Transform::sequence(0), "Down 0 Degrees", "Sequence by Degree"},
        {Transform::transpose(1), "Quarter Tone Up", "Transpose"},
        {Transform::transpose(-2), "Semitone Down", "Transpose"},
        {Transform::transpose(-24), "Octave Down", "Transpose"},
        {Transform::transpose(48), "Transpose 48 Quarter Tones", "Transpose"},
        {Transform::transpose(-3), "Transpose -3 Quarter Tones", "Transpose"},
        {Transform::transpose(0), "Transpose 0 Quarter Tones", "Transpose"},
        {Transform::invert(), "Invert", "Invert"},
        {Transform::retrograde(), "Retrograde", "Retrograde"},
        {Transform::fitToScale(), "Fit to Scale", "Fit to Scale"},
        {Transform::respellFromKey(), "Respell from Key", "Respell from Key"},
    };
    for (const auto& [transform, title, family] : cases) {
        EXPECT_EQ(transform.title(), title);
        EXPECT_EQ(transform.familyTitle(), family) << title;
    }
    ASSERT_EQ(Transform::all().size(), 24u);
    EXPECT_EQ(Transform::all().front(), Transform::invert());
    EXPECT_EQ(Transform::all().back(), Transform::transpose(-24));
    EXPECT_EQ(Transform::all()[2], Transform::sequence(1));
    EXPECT_EQ(Transform::all()[16], Transform::fitToScale());
    EXPECT_NE(Transform::sequence(2), Transform::sequence(3));
    EXPECT_NE(Transform::invert(), Transform::retrograde());
    EXPECT_TRUE(Transform::transpose(-48).isOctaveMove());
    EXPECT_FALSE(Transform::transpose(0).isOctaveMove());
    EXPECT_FALSE(Transform::transpose(12).isOctaveMove());
    EXPECT_NE(std::hash<Transform>{}(Transform::sequence(1)), std::hash<Transform>{}(Transform::transpose(1)));
}

TEST(TransformVocabulary, ReportSummaries) {
    auto report = [](Transform transform, StepRange range, bool whole, std::int64_t first, std::int64_t last) {
        TransformReport r;
        r.transform = transform;
        r.track = "Lead";
        r.range = range;
        r.coversWholeBars = whole;
        r.firstStepNumber = first;
        r.lastStepNumber = last;
        return r;
    };
    TransformReport fit = report(Transform::fitToScale(), barSpan(2, 3), true, 1, 0);
    fit.notesFitted = 1;
    TransformReport fitNamed = fit;
    fitNamed.notesFitted = 4;
    fitNamed.scaleName = "Major";
    TransformReport respell = report(Transform::respellFromKey(), {4, 0, 4, 3}, false, 1, 4);
    respell.pitchesRenamed = 1;
    TransformReport sequenced = report(Transform::sequence(-2), barSpan(1, 2), true, 1, 0);
    TransformReport sequencedInto = sequenced;
    sequencedInto.transform = Transform::sequence(3);
    sequencedInto.source = BarRange{1, 2};
    sequencedInto.overwritten = BarRange{3, 4};

    const std::vector<std::pair<TransformReport, std::string>> cases = {
        {report(Transform::transpose(2), {5, 2, 5, 2}, false, 3, 3), "Transposed step 3 of bar 5, Lead up a semitone"},
        {report(Transform::transpose(-5), {2, 3, 3, 0}, false, 4, 1),
         "Transposed bar 2 step 4 to bar 3 step 1, Lead down 5 quarter tones"},
        {report(Transform::transpose(24), barSpan(4, 4), true, 1, 0), "Transposed bar 4 of Lead up an octave"},
        {report(Transform::transpose(-1), {4, 0, 4, 3}, false, 1, 4),
         "Transposed steps 1\u20134 of bar 4, Lead down a quarter tone"},
        {report(Transform::transpose(0), barSpan(4, 4), true, 1, 0), "Transposed bar 4 of Lead up 0 quarter tones"},
        {report(Transform::invert(), barSpan(2, 5), true, 1, 0), "Inverted bars 2\u20135 of Lead"},
        {report(Transform::retrograde(), barSpan(2, 2), true, 1, 0), "Reversed bar 2 of Lead"},
        {fit, "Fitted 1 note of bars 2\u20133 of Lead"},
        {fitNamed, "Fitted 4 notes of bars 2\u20133 of Lead to Major"},
        {respell, "Respelled 1 pitch of steps 1\u20134 of bar 4, Lead from the key"},
        {sequenced, "Sequenced bars 1\u20132 of Lead \u22122"},
        {sequencedInto, "Sequenced bars 1\u20132 of Lead +3 into bars 3\u20134"},
    };
    for (const auto& [r, sentence] : cases) EXPECT_EQ(r.summary(), sentence);
    EXPECT_EQ(signedNumberText(0), "+0");
    EXPECT_EQ(quarterToneMoveWords(-24), "down an octave");
    EXPECT_EQ(quarterToneMoveWords(48), "up 48 quarter tones");
}

TEST(TransformVocabulary, AdviceAndSequenceTargetTexts) {
    TransformAdvice octave;
    octave.octave = "A chord symbol has no octave";
    octave.sequence = SequenceTarget::ready({1, 2}, {3, 4}, false);
    EXPECT_EQ(octave.refusal(Transform::transpose(48)), "A chord symbol has no octave");
    EXPECT_EQ(octave.refusal(Transform::transpose(12)), std::nullopt);
    EXPECT_EQ(octave.refusal(Transform::transpose(0)), std::nullopt);

    TransformAdvice general = octave;
    general.general = "Those steps are not in the song.";
    EXPECT_EQ(general.refusal(Transform::sequence(2)), std::nullopt);  // the target speaks for sequences
    EXPECT_EQ(general.refusal(Transform::retrograde()), general.general);
    general.noScale = "No scale guidance for this track; use Transpose";
    EXPECT_EQ(general.refusal(Transform::sequence(2)), general.noScale);
    general.pitchless = "Drum hits have no pitch";
    EXPECT_EQ(general.refusal(Transform::sequence(2)), general.pitchless);
    EXPECT_EQ(general.refusal(Transform::fitToScale()), general.general);

    const SequenceTarget one = SequenceTarget::ready({2, 2}, {3, 3}, true);
    const SequenceTarget two = SequenceTarget::ready({1, 2}, {3, 4}, false);
    EXPECT_EQ(one.summary(-1), "Writes bar 2 down 1 degree into bar 3, overwriting it");
    EXPECT_EQ(two.summary(3), "Writes bars 1\u20132 up 3 degrees into bars 3\u20134, which are empty");
    EXPECT_EQ(one.title("Down 1 Degree"), "Down 1 Degree \u2192 bar 3, replaces music");
    EXPECT_EQ(SequenceTarget::refused("No.").title("Up 1 Degree"), "Up 1 Degree");
    EXPECT_EQ(SequenceTarget::refused("No.").summary(1), std::nullopt);
}

TEST(ShortReasons, PhrasesAndMenuTitles) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Bar 4 is kept as written; edit the bar as text.", "kept bar"},
        {"Select steps inside the use, or detach it first", "crosses a phrase use"},
        {"Drum hits have no pitch.", "drums have no pitch"},
        {"Bars 3\u20134 use Riff; detach them first", "would overwrite a phrase use"},
        {"The song already has 32 staves", "32 staves already"},
        {"A note is tied out of bar 2 into the bar after it; the copy would break the tie", "tied into the next bar"},
        {"Sequencing those bars changes nothing.", "Sequencing those bars changes nothing"},
        {"Something else", "Something else"},
    };
    for (const auto& [sentence, phrase] : cases) EXPECT_EQ(ShortReason::phrase(sentence), phrase);
    EXPECT_EQ(ShortReason::menuTitle("Invert", std::nullopt), "Invert");
    EXPECT_EQ(ShortReason::menuTitle("Invert", "Drum hits have no pitch"), "Invert \u2014 drums have no pitch");

    TransformAdvice advice;
    advice.sequence = SequenceTarget::ready({1, 4}, {5, 8}, true);
    EXPECT_EQ(ShortReason::transformTitle("Up 2 Degrees", Transform::sequence(2), advice),
              "Up 2 Degrees \u2192 bars 5\u20138, replaces music");
    advice.pitchless = "Drum hits have no pitch";
    EXPECT_EQ(ShortReason::transformTitle("Up 2 Degrees", Transform::sequence(2), advice),
              "Up 2 Degrees \u2014 drums have no pitch");
    EXPECT_EQ(ShortReason::transformPhrase(Transform::retrograde(), advice), std::nullopt);
    EXPECT_EQ(ShortReason::nothingSelected(), "nothing selected");
}

// ---------------------------------------------------------------------------
// Spans and targets

StepGridOption quarterSteps() {
    StepGridOption grid;
    grid.steps = std::vector<Fraction>(4, Fraction(1, 4));
    grid.label = "4ths";
    return grid;
}

StepGridOption eighths() {
    StepGridOption grid;
    grid.steps = std::vector<Fraction>(8, Fraction(1, 8));
    grid.label = "8ths";
    return grid;
}

TEST(StepSpans, StartsEndsAndRefusals) {
    Song song = songOfTracks({{"lead", "{\n  c'4 d' e' f' | g'2 c'4 c'4 | c'1 | c'1 |\n}"}}, "s1*4 |");
    song.tracks[0].bars[1].events.pop_back();  // an underfull bar 2
    const GridLookup grid = [](std::int64_t) { return std::optional<StepGridOption>(eighths()); };
    const TransformSpan whole = transformSpan(song, 0, barSpan(1, 1));
    EXPECT_TRUE(whole.whole);
    EXPECT_EQ(whole.start, Fraction(0));
    EXPECT_EQ(whole.end, Fraction(1));
    EXPECT_EQ(whole.lastStepNumber, 0);

    // Bar 2 is underfull: bar 3 starts where it ends.
    const TransformSpan across = transformSpan(song, 0, {1, 2, 3, 1}, grid);
    EXPECT_EQ(across.starts.at(3), Fraction(7, 4));
    EXPECT_EQ(across.start, Fraction(1, 4));
    EXPECT_EQ(across.end, Fraction(7, 4) + Fraction(1, 4));
    EXPECT_FALSE(across.whole);
    EXPECT_EQ(across.lastStepNumber, 2);

    const TransformSpan beyond = transformSpan(song, 0, {3, 0, 3, 20}, grid);
    EXPECT_TRUE(beyond.whole);
    EXPECT_EQ(beyond.lastStepNumber, 8);

    EXPECT_EQ(refusal([&] { transformSpan(song, 0, barSpan(0, 1)); }), "There is no bar 1.");
    EXPECT_EQ(refusal([&] { transformSpan(song, 0, barSpan(3, 5)); }), "There is no bar 5.");
    EXPECT_EQ(refusal([&] { transformSpan(song, 0, {2, 3, 2, 1}); }), "There is no step 4.");
    EXPECT_EQ(refusal([&] { transformSpan(song, 0, {2, 8, 2, 9}, grid); }), "There is no step 9.");
    Song kept = song;
    kept.tracks[0].bars[1].verbatim = Verbatim{"g'2 c'4", VerbatimReason::tremolo(), {}, {}, {}, {}};
    EXPECT_EQ(refusal([&] { transformSpan(kept, 0, barSpan(1, 3)); }),
              "Bar 2 is kept as written; edit the bar as text.");
}

const char* kPhraseSketch = R"(\version "2.24.0"
\language "english"

form = {
  \key c \major \time 4/4 \tempo 4 = 120
  s1*8 |
}

riff = {
  c'4 d' e' f' | g'1 |
}

lead = {
  c'1 | d'1 | e'1 | f'1 | \riff | g'1 | a'1 |
}

\score {
  <<
    \new Staff = "lead" << \form \lead >>
  >>
}
)";

TEST(StepSpans, UseCuts) {
    const Song song = readSong(kPhraseSketch);
    const Track& lead = song.tracks[0];
    EXPECT_EQ(useCutProblem(lead, 4, 5), "Select steps inside the use, or detach it first");
    EXPECT_EQ(useCutProblem(lead, 5, 6), std::nullopt);
    EXPECT_EQ(useCutProblem(lead, 1, 4), std::nullopt);
    EXPECT_EQ(useCutProblem(Track("plain", TrackKind::notes), 1, 9), std::nullopt);
}

TEST(SequenceTargets, ReadyAndRefused) {
    const Song song = songOfTracks({{"lead", "{\n  c'4 d' e' f' | g'1 ~ | g'1 | r1 | a'1 | r1 | r1 | r1 |\n}"}}, "s1*4 |\n  s1*4 |");
    const Song phrased = readSong(kPhraseSketch);
    const std::vector<std::tuple<const Song*, StepRange, SequenceTarget>> cases = {
        {&song, barSpan(3, 4), SequenceTarget::ready({3, 4}, {5, 6}, true)},
        {&song, {3, 2, 3, 0}, SequenceTarget::ready({3, 3}, {4, 4}, false)},
        {&song, barSpan(7, 8), SequenceTarget::refused("The copy would run past the section")},
        {&song, barSpan(1, 2), SequenceTarget::refused("A note is tied out of bar 2 into the bar after it; the copy "
                                                    "would break the tie")},
        {&song, barSpan(9, 9), SequenceTarget::refused("Those bars are not in the song.")},
        {&phrased, barSpan(3, 6), SequenceTarget::refused("Bars 5\u20136 are a use of riff; select the whole use, or "
                                                       "detach it first")},
        {&phrased, barSpan(4, 4), SequenceTarget::refused("Bars 5\u20136 use riff; detach them first")},
        {&phrased, barSpan(5, 6), SequenceTarget::ready({5, 6}, {7, 8}, true)},
    };
    for (const auto& [target, range, expected] : cases) {
        SCOPED_TRACE(std::to_string(range.firstBar) + "-" + std::to_string(range.lastBar));
        EXPECT_EQ(sequenceTarget(*target, range, 0), expected);
    }
    EXPECT_EQ(sequenceTarget(song, barSpan(1, 1), 3), SequenceTarget::refused("Those steps are not in the song."));
}

// ---------------------------------------------------------------------------
// Pitch moves

TEST(PitchMoves, OnePitchAndOneEvent) {
    const std::optional<ScaleResolution> none;
    const Pitch c(std::string_view("c'"));
    EXPECT_EQ(mapped(Pitch(std::string_view("ef'")), PitchMove::transpose(24), none), Pitch(std::string_view("ef''")));
    EXPECT_EQ(mapped(Pitch(std::string_view("c,,,")), PitchMove::transpose(-1), none), std::nullopt);
    EXPECT_EQ(mapped(c, PitchMove::transpose(2), none), Pitch(std::string_view("cs'")));
    EXPECT_EQ(mapped(c, PitchMove::invert(Pitch(std::string_view("e'"))), none), Pitch(std::string_view("gs'")));
    EXPECT_EQ(mapped(c, PitchMove::degrees(1), none), std::nullopt);
    EXPECT_EQ(mapped(Pitch(std::string_view("fs'")), PitchMove::scale(false), none), Pitch(std::string_view("fs'")));
    EXPECT_EQ(refusal([&] { mapped(EventKind::note(Pitch(std::string_view("c,,,"))), PitchMove::transpose(-1), none, 7, false); }),
              "Bar 7: that would leave the range of the staff.");

    const EventKind chord = EventKind::noteChord({c, Pitch(std::string_view("g'"))});
    const auto inverted = mapped(chord, PitchMove::invert(c), none, 1, true);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->pitches(), (std::vector<Pitch>{Pitch(std::string_view("f")), c}));

    ChordSymbol symbol{0, "c", "m7", 14, "g"};
    const auto moved = mapped(EventKind::chordSymbol(symbol), PitchMove::transpose(4), none, 1, false);
    ASSERT_TRUE(moved);
    const ChordSymbol& d = std::get<EventKind::ChordSymbol>(moved->value).symbol;
    EXPECT_EQ(d.root, 4);
    EXPECT_EQ(d.rootName, "d");
    EXPECT_EQ(d.quality, "m7");
    EXPECT_EQ(d.bass, 18);
    EXPECT_EQ(d.bassName, "a");
    EXPECT_EQ(mapped(EventKind::rest(), PitchMove::transpose(4), none, 1, false), std::nullopt);
}

// ---------------------------------------------------------------------------
// Applying transforms

Song leadBand() {
    return songOfTracks({{"lead", "{\n  c'4 d' e' fs' | g'2 e'2 | c'1 | r1 |\n  e'4 f' g' a' | r1 | r1 | r1 |\n}"},
                   {"harmony", "\\chordmode {\n  c1 | c1 | f1 | g1 | c1 | c1 | c1 | c1 |\n}"},
                   {"kit", "\\drummode {\n  bd4 hh sn hh | bd4 hh sn hh | bd1 | bd1 | bd1 | bd1 | bd1 | bd1 |\n}"}},
                  "s1*8 |");
}

TEST(ApplyingTransforms, PitchTransformsThroughTheCommand) {
    const Song song = leadBand();
    struct Case {
        SongEditCommand command;
        std::string summary;
        std::string bar1;
    };
    const std::vector<Case> cases = {
        {SongEditCommand::transform(Transform::transpose(2), "lead", barSpan(1, 1)),
         "Transposed bar 1 of Lead up a semitone", "cs'4 ds'4 f'4 g'4"},
        {SongEditCommand::transform(Transform::transpose(24), "lead", barSpan(1, 1)),
         "Transposed bar 1 of Lead up an octave", "c''4 d''4 e''4 fs''4"},
        {SongEditCommand::transform(Transform::invert(), "lead", barSpan(1, 1)), "Inverted bar 1 of Lead",
         "c'4 b4 a4 gs4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        const EditOutcome outcome = c.command.apply(song);
        EXPECT_EQ(outcome.summary, c.summary);
        ASSERT_TRUE(outcome.transformReport);
        EXPECT_EQ(outcome.transformReport->summary(), c.summary);
        EXPECT_EQ(barText(outcome.song, "lead", 1), c.bar1);
        EXPECT_EQ(barText(outcome.song, "lead", 2), "g'2 e'2");
        expectReadsBack(outcome.song);
    }
    const Song quarterTones = songOfTracks({{"lead", "{\n  c'4 d' e' fqs' | g'2 e'2 |\n}"}}, "s1*2 |");
    const EditOutcome fitted =
        SongEditCommand::transform(Transform::fitToScale(), "lead", barSpan(1, 1)).apply(quarterTones);
    EXPECT_EQ(fitted.summary, "Fitted 1 note of bar 1 of Lead to Major");
    EXPECT_EQ(barText(fitted.song, "lead", 1), "c'4 d'4 e'4 f'4");
    const EditOutcome chords =
        SongEditCommand::transform(Transform::transpose(2), "harmony", barSpan(3, 4)).apply(song);
    EXPECT_EQ(chords.summary, "Transposed bars 3\u20134 of Harmony up a semitone");
    EXPECT_EQ(barText(chords.song, "harmony", 3), "fs1");
    expectReadsBack(chords.song);
}

TEST(ApplyingTransforms, Refusals) {
    const Song song = leadBand();
    const Song phrased = readSong(kPhraseSketch);
    const std::vector<std::tuple<const Song*, SongEditCommand, std::string>> cases = {
        {&song, SongEditCommand::transform(Transform::invert(), "kit", barSpan(1, 1)), "Drum hits have no pitch."},
        {&song, SongEditCommand::transform(Transform::sequence(1), "kit", barSpan(1, 1)), "Drum hits have no pitch."},
        {&song, SongEditCommand::transform(Transform::transpose(24), "harmony", barSpan(1, 1)),
         "A chord symbol has no octave."},
        {&song, SongEditCommand::transform(Transform::invert(), "lead", barSpan(9, 9)), "There is no bar 9."},
        {&song, SongEditCommand::transform(Transform::transpose(0), "lead", barSpan(1, 1)),
         "There are no notes in those steps."},
        {&song, SongEditCommand::transform(Transform::invert(), "lead", barSpan(3, 4)),
         "Inverting those steps changes nothing."},
        {&song, SongEditCommand::transform(Transform::invert(), "lead", barSpan(4, 4)),
         "There are no notes in those steps."},
        {&song, SongEditCommand::transform(Transform::fitToScale(), "lead", barSpan(2, 2)),
         "Every note of those steps is already in the scale."},
        {&song, SongEditCommand::transform(Transform::respellFromKey(), "lead", barSpan(2, 2)),
         "Every name already agrees with the key."},
        {&song, SongEditCommand::transform(Transform::sequence(8), "lead", barSpan(1, 1)),
         "Sequence moves 1 to 7 degrees, up or down."},
        {&song, SongEditCommand::transform(Transform::sequence(0), "lead", barSpan(1, 1)),
         "Sequence moves 1 to 7 degrees, up or down."},
        {&song, SongEditCommand::transform(Transform::retrograde(), "lead", barSpan(3, 3)),
         "Reversing those steps changes nothing."},
        {&phrased, SongEditCommand::transform(Transform::transpose(2), "lead", barSpan(4, 5)),
         "Select steps inside the use, or detach it first."},
        {&song, SongEditCommand::transform(Transform::invert(), "nobody", barSpan(1, 1)),
         "There is no track named \"nobody\"."},
    };
    for (const auto& [target, command, sentence] : cases) {
        SCOPED_TRACE(sentence);
        EXPECT_EQ(refusal([&] { command.apply(*target); }), sentence);
    }
    EXPECT_EQ(refusal([&] { transform(song, Transform::invert(), 5, barSpan(1, 1)); }), "There is no track 6.");
    // A retrograde on drums is not refused for the kind.
    EXPECT_EQ(transform(song, Transform::retrograde(), indexOfTrack(song, "kit"), barSpan(2, 2)).second.notesMoved, 4);
}

TEST(ApplyingTransforms, TransposeAndRespellFollowTheKey) {
    const Song song = songOfTracks({{"lead", "{\n  c'4 as' d' a' | c'1 |\n}"}}, "s1*2 |", "\\key f \\major");
    const auto [up, report] = transform(song, Transform::transpose(2), 0, {1, 3, 1, 3},
                                        [](std::int64_t) { return std::optional<StepGridOption>(quarterSteps()); });
    EXPECT_EQ(barText(up, "lead", 1), "c'4 as'4 d'4 bf'4");  // the key spells the moved note
    EXPECT_EQ(report.notesMoved, 1);
    EXPECT_EQ(report.summary(), "Transposed step 4 of bar 1, Lead up a semitone");
    const auto [respelled, respelling] = transform(song, Transform::respellFromKey(), 0, barSpan(1, 1));
    EXPECT_EQ(barText(respelled, "lead", 1), "c'4 bf'4 d'4 a'4");
    EXPECT_EQ(respelling.pitchesRenamed, 1);
    EXPECT_EQ(respelling.summary(), "Respelled 1 pitch of bar 1 of Lead from the key");
    expectReadsBack(respelled);
}

TEST(ApplyingTransforms, TiesAreFollowedOutOfTheRange) {
    const Song song = songOfTracks({{"lead", "{\n  c'2 e'2 ~ | e'2 g'2 | c'1 |\n}"}}, "s1*3 |");
    const auto [moved, report] = transform(song, Transform::transpose(4), 0, barSpan(1, 1));
    EXPECT_EQ(barText(moved, "lead", 1), "d'2 fs'2~");
    EXPECT_EQ(barText(moved, "lead", 2), "fs'2 g'2");
    EXPECT_EQ(report.notesMoved, 2);
    // A continuation whose note starts before the range is not collected.
    EXPECT_EQ(refusal([&] { transform(song, Transform::transpose(2), 0, {2, 0, 2, 0},
                                        [](std::int64_t) { return std::optional<StepGridOption>(eighths()); }); }),
              "There are no notes in those steps.");
}

TEST(ApplyingTransforms, Advice) {
    const Song song = leadBand();
    const TransformAdvice lead = transformAdvice(song, 0, barSpan(1, 1));
    EXPECT_EQ(lead.general, std::nullopt);
    EXPECT_EQ(lead.noScale, std::nullopt);
    EXPECT_EQ(lead.sequence, SequenceTarget::ready({1, 1}, {2, 2}, true));
    const TransformAdvice harmony = transformAdvice(song, indexOfTrack(song, "harmony"), barSpan(1, 2));
    EXPECT_EQ(harmony.octave, "A chord symbol has no octave");
    EXPECT_EQ(harmony.pitchless, std::nullopt);
    EXPECT_EQ(harmony.refusal(Transform::transpose(24)), "A chord symbol has no octave");
    EXPECT_EQ(harmony.refusal(Transform::transpose(2)), std::nullopt);
    EXPECT_EQ(transformAdvice(song, indexOfTrack(song, "kit"), barSpan(1, 1)).pitchless, "Drum hits have no pitch");
    EXPECT_EQ(transformAdvice(song, 0, barSpan(8, 9)).general, "Those steps are not in the song.");
    EXPECT_EQ(transformAdvice(song, 9, barSpan(1, 1)).sequence,
              SequenceTarget::refused("Those steps are not in the song."));
    Song kept = song;
    kept.tracks[0].bars[6].verbatim = Verbatim{"r1", VerbatimReason::tremolo(), {}, {}, {}, {}};
    EXPECT_EQ(transformAdvice(kept, 0, barSpan(7, 9)).general, "Those steps are not in the song.");
    EXPECT_EQ(transformAdvice(kept, 0, barSpan(6, 7)).general, "Bar 7 is kept as written; edit the bar as text.");
    EXPECT_EQ(transformAdvice(readSong(kPhraseSketch), 0, barSpan(4, 5)).general,
              "Select steps inside the use, or detach it first");
}

// ---------------------------------------------------------------------------
// Sequences

TEST(Sequences, CopiesBarsByDegrees) {
    const Song song = songOfTracks({{"lead", "{\n  c'4( d' e') f' | g'2 \\< a'2 \\! | r1 | r1 | r1 | r1 |\n}"}}, "s1*6 |");
    const EditOutcome outcome = SongEditCommand::transform(Transform::sequence(2), "lead", barSpan(1, 2)).apply(song);
    EXPECT_EQ(outcome.summary, "Sequenced bars 1\u20132 of Lead +2 into bars 3\u20134");
    EXPECT_EQ(barText(outcome.song, "lead", 3), "e'4( f'4 g'4) a'4");
    EXPECT_EQ(barText(outcome.song, "lead", 4), "b'2\\< c''2\\!");
    EXPECT_EQ(outcome.transformReport->notesMoved, 6);
    expectReadsBack(outcome.song);
    EXPECT_EQ(refusal([&] { SongEditCommand::transform(Transform::sequence(2), "lead", barSpan(1, 2)).apply(outcome.song); }),
              "Sequencing those bars changes nothing.");

    // A slur that closes after the source loses its opening in the copy.
    const Song open = songOfTracks({{"lead", "{\n  c'4( d' e' f' | g'1) | r1 |\n}"}}, "s1*3 |");
    const auto [copied, report] = transform(open, Transform::sequence(-1), 0, barSpan(1, 1));
    EXPECT_EQ(barText(copied, "lead", 2), "b4 c'4 d'4 e'4");
    EXPECT_EQ(report.overwritten, (BarRange{2, 2}));
}

// ---------------------------------------------------------------------------
// Retrograde

TEST(SpanMarks, KeysAndReversal) {
    EXPECT_EQ(markKey("-\\startTextSpan"), "\\startTextSpan");
    EXPECT_EQ(markKey("-\\tweak color #red ("), "(");
    EXPECT_EQ(markKey("^("), "(");
    EXPECT_EQ(markKey("->"), "->");

    std::vector<std::vector<std::string>> marks = {{"("}, {}, {")", "("}, {")"}};
    std::vector<EventEditorial> editorials(4);
    editorials[0].slurLine = CurveLine::dashed;
    reverseSpanMarks(marks, editorials);
    EXPECT_EQ(marks, (std::vector<std::vector<std::string>>{{")"}, {}, {")", "("}, {"("}}));
    // The dashed slur from unit 0 to unit 2 now opens on unit 2; the plain one
    // from unit 2 to unit 3 opens on unit 3.
    EXPECT_EQ(editorials[2].slurLine, CurveLine::dashed);
    EXPECT_EQ(editorials[3].slurLine, CurveLine::solid);
    EXPECT_EQ(editorials[0].slurLine, CurveLine::solid);

    std::vector<std::vector<std::string>> cut = {{")"}, {"("}};
    std::vector<EventEditorial> two(2);
    EXPECT_EQ(refusal([&] { reverseSpanMarks(cut, two); }),
              "A slur or span ends inside the range but starts outside it; select all of it");
    std::vector<std::vector<std::string>> hairpin = {{"\\>"}, {"\\p"}};
    EXPECT_EQ(refusal([&] { reverseSpanMarks(hairpin, two); }),
              "A slur or span starts inside the range but ends outside it; select all of it");
}

TEST(Retrograde, ReversesUnitsInTime) {
    const Song song = songOfTracks({{"lead", "{\n  c'4 d'2 | e'2 ~ e'4 | f'4( g' a') | b'2. | c''2. |\n}"}}, "s2.*5 |",
                             "\\key c \\major", "3/4");
    const auto [swapped, count] = retrograde(song, 0, barSpan(1, 1), transformSpan(song, 0, barSpan(1, 1)));
    EXPECT_EQ(barText(swapped, "lead", 1), "d'2 c'4");
    EXPECT_EQ(count, 2);
    // A tied chain is one unit, written again with its own durations.
    const auto [chain, one] = retrograde(song, 0, barSpan(1, 2), transformSpan(song, 0, barSpan(1, 2)));
    EXPECT_EQ(barText(chain, "lead", 1), "e'2.");
    EXPECT_EQ(barText(chain, "lead", 2), "d'2 c'4");
    EXPECT_EQ(one, 3);
    // A slur runs from the earlier note to the later one again.
    const EditOutcome slurred = SongEditCommand::transform(Transform::retrograde(), "lead", barSpan(3, 3)).apply(song);
    EXPECT_EQ(barText(slurred.song, "lead", 3), "a'4( g'4 f'4)");
    EXPECT_EQ(slurred.summary, "Reversed bar 3 of Lead");
    expectReadsBack(slurred.song);
    // A unit crossing the bar line after mirroring is cut and tied.
    const auto [cut, moved] = retrograde(song, 0, barSpan(3, 4), transformSpan(song, 0, barSpan(3, 4)));
    EXPECT_EQ(barText(cut, "lead", 3), "b'2.");
    EXPECT_EQ(barText(cut, "lead", 4), "a'4( g'4 f'4)");
    EXPECT_EQ(moved, 4);
}

TEST(Retrograde, Refusals) {
    Song song = songOfTracks({{"lead", "{\n  c'4 d'2 ~ | d'4 e'2 | r2. | c'4 d'2 |\n}"}}, "s2.*4 |", "\\key c \\major",
                       "3/4");
    std::vector<Event>& fourth = song.tracks[0].bars[3].events;
    fourth.insert(fourth.begin() + 1, Event::clef("bass"));
    const GridLookup threeQuarters = [](std::int64_t) {
        StepGridOption grid;
        grid.steps = std::vector<Fraction>(3, Fraction(1, 4));
        return std::optional<StepGridOption>(grid);
    };
    EXPECT_EQ(refusal([&] { transform(song, Transform::retrograde(), 0, barSpan(1, 1)); }),
              "A note crosses the edge of the range; select steps that start and end between notes");
    EXPECT_EQ(refusal([&] { transform(song, Transform::retrograde(), 0, {1, 2, 1, 2}, threeQuarters); }),
              "A note crosses the edge of the range; select steps that start and end between notes");
    EXPECT_EQ(refusal([&] { transform(song, Transform::retrograde(), 0, barSpan(4, 4)); }),
              "Bar 4 holds a clef after its first note; edit the bar as text.");
    EXPECT_EQ(transform(song, Transform::retrograde(), 0, barSpan(1, 2)).second.notesMoved, 3);
}

// ---------------------------------------------------------------------------
// Scale steps

TEST(ScaleSteps, MovesByDegreesOfTheKey) {
    const Song song = songOfTracks({{"leadGuitar", "{\n  c'4 e' g' fs' | r1 | b'''''1 |\n}"}}, "s1*3 |");
    const auto [down, one] = moveByScaleSteps(song, -1, 0, {1, 0, 1, 0});
    EXPECT_EQ(barText(down, "leadGuitar", 1), "b4 e'4 g'4 fs'4");
    EXPECT_EQ(one.summary(), "Moved 1 note of Lead Guitar to the scale's previous note");
    const auto [up, three] = moveByScaleSteps(song, 1, 0, {1, 0, 1, 2});
    EXPECT_EQ(barText(up, "leadGuitar", 1), "d'4 f'4 a'4 fs'4");
    EXPECT_EQ(three.summary(), "Moved 3 notes of Lead Guitar to the scale's next note");
    EXPECT_EQ(refusal([&] { moveByScaleSteps(song, 1, 0, barSpan(2, 2)); }), "There are no notes in those steps.");
    EXPECT_EQ(refusal([&] { moveByScaleSteps(song, 1, 0, barSpan(3, 3)); }),
              "Bar 3: that would leave the range of the staff.");
    EXPECT_EQ(refusal([&] { moveByScaleSteps(song, 1, 4, barSpan(3, 3)); }), "There is no track 5.");
}

} // namespace
} // namespace ondrel::sketch

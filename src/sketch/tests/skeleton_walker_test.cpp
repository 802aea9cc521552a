#include "sketch/plan/score_plan.hpp"
#include "sketch/plan/sketch_settings.hpp"
#include "sketch/plan/walker.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ondrel::sketch {

namespace {

using Walker = SkeletonExtractor::Walker;

enum class Mode { form, track, drums, figures, chords, trackNoForm };

struct WalkRead {
    SkeletonExtractor::Result result;
    std::optional<DialectError> error;
    Walker walker;
};

// Reads the music of the first assignment of a sketch text with a walker set up for
// the mode, after the given changes.
WalkRead walkMusic(const std::string& text, Mode mode, const std::function<void(Walker&)>& setup = {}) {
    const VdFile file = ASTParser::parseFile(text);
    const VdMusic* music = nullptr;
    for (const VdTopLevelItem& item : file.items) {
        if (const auto* a = item.kind.get<VdTopLevelItem::Kind::Assignment>()) {
            music = &*std::get<VdValue::Music>(a->assignment.value.value).music;
            break;
        }
    }
    std::optional<Walker::MeterFunction> meterAt;
    if (mode != Mode::form && mode != Mode::trackNoForm) {
        meterAt = [](std::int64_t) { return Meter(4, 4); };
    }
    if (const auto* command = music->kind.get<VdMusic::Kind::Command>()) {
        if (!command->args.empty() && command->args.front().musicValue()) music = command->args.front().musicValue();
    }
    Walker walker(file.comments, meterAt);
    if (mode != Mode::form) {
        walker.track = "lead";
        walker.trackKind = mode == Mode::drums     ? TrackKind::drums
                           : mode == Mode::figures ? TrackKind::figures
                           : mode == Mode::chords  ? TrackKind::chords
                                                   : TrackKind::notes;
        walker.inChords = mode == Mode::chords;
    }
    if (setup) setup(walker);
    std::vector<SkeletonItem> skeleton;
    std::optional<DialectError> error;
    try {
        walker.headPosition = music->position;
        walker.walk({*music}, skeleton);
    } catch (const DialectError& e) {
        error = e;
    }
    return WalkRead{walker.result(skeleton, error.has_value()), error, walker};
}

std::string eventText(const Event& e) {
    std::string out = e.duration ? e.duration->text() : "-";
    if (e.scale != Fraction(1)) out += "x" + e.scale.text();
    return out;
}

std::vector<std::string> barTexts(const SkeletonExtractor::Result& r) {
    std::vector<std::string> out;
    for (const ExtractedBar& bar : r.bars) {
        std::string text = std::to_string(bar.number) + (bar.complete ? ":" : "?");
        for (const Event& e : bar.events) text += " " + eventText(e);
        out.push_back(text);
    }
    return out;
}

PhraseInfo phraseOf(std::string name, std::vector<Fraction> lengths, TrackKind kind = TrackKind::notes) {
    PhraseInfo info{std::move(name), kind, {}};
    std::int64_t n = 1;
    for (const Fraction& length : lengths) {
        Event rest = Event::rest(Duration::whole());
        rest.scale = length;
        info.bars.push_back(Bar(n++, {rest}));
    }
    return info;
}

} // namespace

TEST(SkeletonWalker, ClosesBarsAtLengthsChecksAndTheEnd) {
    auto r = walkMusic("lead = { c4 d e f g a b c }", Mode::track);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(barTexts(r.result), (std::vector<std::string>{"1: 4 4 4 4", "2: 4 4 4 4"}));
    EXPECT_EQ(r.result.skeleton, std::vector<SkeletonItem>{SkeletonItem::bars(1, 2)});

    r = walkMusic("lead = { c4 d e f2 g4 }", Mode::track);
    EXPECT_EQ(barTexts(r.result), (std::vector<std::string>{"1? 4 4 4 2", "2? 4"}));

    r = walkMusic("lead = { c4 d e | f1 \\clef bass }", Mode::track);
    ASSERT_EQ(r.result.bars.size(), 2u);
    EXPECT_FALSE(r.result.bars[0].complete);
    EXPECT_TRUE(r.result.bars[0].barCheck.has_value());
    EXPECT_FALSE(r.result.bars[1].barCheck.has_value());
    EXPECT_EQ(r.result.trailing.size(), 1u);  // the clef waits for a next bar

    // Durations carry; multipliers do not.
    r = walkMusic("lead = { c4*3 d e8 f }", Mode::track);
    EXPECT_EQ(barTexts(r.result), (std::vector<std::string>{"1: 4*3 4", "2? 8 8"}));
}

TEST(SkeletonWalker, ExpandsWholeBarRests) {
    auto r = walkMusic("lead = { R1*3 }", Mode::track);
    ASSERT_FALSE(r.error);
    EXPECT_EQ(barTexts(r.result), (std::vector<std::string>{"1: 1", "2: 1", "3: 1"}));
    EXPECT_FALSE(r.result.bars[0].expandedFrom);

    // A whole-bar rest never expands past the variable's bar limit, whatever it asks for.
    r = walkMusic("lead = {\n R1*1000000000 }", Mode::track);
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->errorDescription(),
              "Line 2: The music here would make more than 10000 bars, the most one variable may hold; write fewer "
              "bars.");
    EXPECT_EQ(r.result.bars.size(), 10000u);
}

TEST(SkeletonWalker, FormMarksPickupsOwnLengthsAndCadenzas) {
    auto r = walkMusic(R"(form = { \time 3/4 \partial 4 s4 s2.*2 \sectionLabel "Verse" \key ef \minor
      \tempo 4 = 90 s2. | \partial 2 s2 \cadenzaOn s1*3/2 \cadenzaOff \bar "|" \mark \default \fine })",
                       Mode::form);
    ASSERT_FALSE(r.error) << r.error->errorDescription();
    EXPECT_EQ(barTexts(r.result),
              (std::vector<std::string>{"1: 4", "2: 4*3", "3: 4*3", "4: 2.", "5: 2", "6: 1*3x1/2"}));
    const auto& m = r.result.marks;
    ASSERT_EQ(m.size(), 9u);
    EXPECT_EQ(std::get<FormMark::Meter>(m[0].value).meter, Meter(3, 4));
    EXPECT_EQ(std::get<FormMark::Pickup>(m[1].value).duration, Duration::quarter());
    EXPECT_EQ(std::get<FormMark::Label>(m[2].value).bar, 4);
    EXPECT_EQ(std::get<FormMark::Key>(m[3].value).key, Key(6, "minor"));
    EXPECT_EQ(std::get<FormMark::Tempo>(m[4].value).tempo.bpm, 90);
    EXPECT_EQ(std::get<FormMark::OwnLength>(m[5].value).bar, 5);
    EXPECT_EQ(std::get<FormMark::Cadenza>(m[6].value).length, Fraction(3, 2));
    EXPECT_EQ(std::get<FormMark::Command>(m[7].value).bar, 7);
    EXPECT_EQ(std::get<FormMark::Fine>(m[8].value).bar, 6);
    EXPECT_EQ(r.result.skeleton,
              (std::vector<SkeletonItem>{SkeletonItem::bars(1, 3), SkeletonItem::sectionLabel("Verse"),
                                         SkeletonItem::bars(4, 6), SkeletonItem::fine()}));
}

TEST(SkeletonWalker, RepeatsWithAlternativesAndVoltas) {
    auto r = walkMusic(R"(form = { \repeat volta 2 { s1*2 } \alternative { \volta 1 { s1 } \volta #'(2 3) { s1 } } })",
                       Mode::form);
    ASSERT_FALSE(r.error) << r.error->errorDescription();
    EXPECT_EQ(r.result.skeleton,
              (std::vector<SkeletonItem>{
                  SkeletonItem::repeat(RepeatKind::volta, 2, {SkeletonItem::bars(1, 2)}),
                  SkeletonItem::alternative({Ending::withTags({{1}}, {SkeletonItem::bars(3, 3)}),
                                             Ending::withTags({{2, 3}}, {SkeletonItem::bars(4, 4)})})}));
}

TEST(SkeletonWalker, UnfoldsCopyBodyBarsAndRecordParts) {
    auto r = walkMusic("lead = { \\repeat unfold 2 { c1 | \\riff d1 | } }", Mode::track,
                       [](Walker& w) { w.phrases["riff"] = phraseOf("riff", {1, 1}); });
    ASSERT_FALSE(r.error) << r.error->errorDescription();
    EXPECT_EQ(r.result.bars.size(), 8u);
    EXPECT_EQ(r.result.bars[5].number, 6);
    EXPECT_TRUE(r.result.bars[5].phraseUse);
    ASSERT_EQ(r.result.items.size(), 1u);
    const auto& unfold = std::get<ExtractedItem::Unfold>(r.result.items[0].value).record;
    EXPECT_EQ(unfold.count, 2);
    ASSERT_EQ(unfold.parts.size(), 3u);
    EXPECT_EQ(unfold.parts[0], UnfoldPartRecord::literal(1));
    EXPECT_EQ(std::get<UnfoldPartRecord::Use>(unfold.parts[1].value).record.first, 2);
    EXPECT_EQ(unfold.parts[2], UnfoldPartRecord::literal(1));

    // A huge count is refused before any copy is made.
    r = walkMusic("lead = { \\repeat unfold 100000000 { c1 | } }", Mode::track);
    ASSERT_TRUE(r.error);
    EXPECT_NE(r.error->errorDescription().find("10000 bars"), std::string::npos);
    EXPECT_FALSE(r.walker.insideUnfold);
}

TEST(SkeletonWalker, TupletsBecomeRunsOrKeepTheBarAsWritten) {
    auto r = walkMusic("lead = { \\tuplet 3/2 { c8 d e f g a } c2 }", Mode::track);
    ASSERT_FALSE(r.error);
    const auto& runs = r.result.bars[0].runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0], (TupletRun{TupletRatio{3, 2}, Fraction(0), Fraction(1, 4), true}));
    EXPECT_EQ(runs[1], (TupletRun{TupletRatio{3, 2}, Fraction(1, 4), Fraction(1, 4), false}));
    EXPECT_EQ(eventText(r.result.bars[0].events[0]), "8x2/3");

    r = walkMusic("lead = { \\tuplet 5/4 { c16 d e f g } r2 r8 r16 }", Mode::track);
    EXPECT_EQ(r.result.bars[0].verbatim, std::vector<VerbatimReason>{VerbatimReason::beatTuplet()});

    // A tuplet across the bar line ends up in the bars its notes fall in.
    r = walkMusic("lead = { c2. \\tuplet 3/2 { c4 d e } c2 }", Mode::track);
    EXPECT_EQ(barTexts(r.result), (std::vector<std::string>{"1? 2. 4x2/3 4x2/3", "2? 4x2/3 2"}));
    EXPECT_FALSE(r.walker.activeTuplet);
}

TEST(SkeletonWalker, PhraseUsesGraceNotesMarksAndVoices) {
    auto r = walkMusic("lead = { \\clef bass \\riff \\transpose c d \\riff }", Mode::track, [](Walker& w) {
        w.phrases["riff"] = phraseOf("riff", {1});
    });
    ASSERT_FALSE(r.error) << r.error->errorDescription();
    ASSERT_EQ(r.result.items.size(), 2u);
    EXPECT_EQ(r.result.bars[0].events.size(), 1u);  // the carried clef
    EXPECT_TRUE(std::get<ExtractedItem::Use>(r.result.items[1].value).record.transposition.has_value());

    r = walkMusic("lead = { \\acciaccatura d16 c4-. d4->( e) r4 | c4~ d-. e f }", Mode::track);
    ASSERT_FALSE(r.error);
    ASSERT_TRUE(r.result.bars[0].events[0].grace);
    EXPECT_EQ(r.result.bars[0].events[0].grace->style, GraceGroup::Style::acciaccatura);
    EXPECT_EQ(r.result.bars[0].graceStarts.size(), 1u);
    EXPECT_EQ(r.result.bars[0].events[1].marks.size(), 2u);
    EXPECT_EQ(r.result.bars[1].verbatim,
              std::vector<VerbatimReason>{VerbatimReason::markOnTiedContinuation()});

    r = walkMusic("lead = { c4 d << { e4 f } \\\\ { g2 } >> }", Mode::track);
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.result.bars[0].voices.size(), 1u);
    EXPECT_EQ(r.result.bars[0].voices[0].onset, Fraction(1, 2));
    EXPECT_EQ(r.result.bars[0].verbatim, std::vector<VerbatimReason>{VerbatimReason::voices()});
    EXPECT_EQ(r.walker.voiceDepth, 0);

    // Barred voices are read one bar at a time.
    r = walkMusic("lead = { << { c1 | d1 | } \\\\ { e1 | f1 | } >> }", Mode::track);
    ASSERT_FALSE(r.error) << r.error->errorDescription();
    ASSERT_EQ(r.result.bars.size(), 2u);
    EXPECT_EQ(r.result.bars[1].voices.size(), 1u);

    // A kept command travels with the next note.
    r = walkMusic("lead = { c4 \\stemUp d e f }", Mode::track);
    ASSERT_EQ(r.result.bars[0].anchored.size(), 1u);
    EXPECT_EQ(r.result.bars[0].anchored[0].eventIndex, 1);
}

TEST(SkeletonWalker, SettingsLinesInTracksAndTheForm) {
    auto r = walkMusic("lead = {\n% sketch: scale=bayati\n c1 }", Mode::track);
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.result.marks.size(), 1u);
    EXPECT_EQ(std::get<FormMark::Scale>(r.result.marks[0].value).code, "bayati");

    r = walkMusic("form = {\n% sketch: scale=bayati root=3\n s1 }", Mode::form, [](Walker& w) { w.conversion = true; });
    ASSERT_FALSE(r.error);
    EXPECT_EQ(std::get<FormMark::Scale>(r.result.marks[0].value).root, 3);

    EXPECT_EQ(parseSketchSettings("range=c-g'  transposition=bf x follows=\"a b\"k=v k=w"),
              (std::map<std::string, std::string>{{"range", "c-g'"}, {"transposition", "bf"}, {"follows", "a b"},
                                                  {"k", "w"}}));
    EXPECT_EQ(parseSketchSettings("a=1\tb=2 =x y="), (std::map<std::string, std::string>{{"a", "1\tb=2"}, {"", "x"}, {"y", ""}}));
}

namespace {

struct Refusal {
    Mode mode;
    const char* music;
    const char* description;
};

} // namespace

TEST(SkeletonWalker, RefusesWithExactTexts) {
    const std::vector<Refusal> cases = {
        {Mode::form, "{ R1*4 }",
         "Line 1: R is not allowed in the form: use s for silence there (for example s1*4), since r is N.C. in a "
         "chords track and the form holds no rests."},
        {Mode::track, "{ R2 }",
         "Line 1: R2 in lead starts at bar 1: `R` must fill whole bars (a bar here is 1/1 of a whole note), so it has "
         "to end exactly at a bar end."},
        {Mode::track, "{ c4 \\partial 4 }",
         "Line 1: A pickup must come before the first bar: write \\partial after \\time and \\tempo in the opening "
         "line, before any bar."},
        {Mode::form, "{ \\partial 1 }",
         "Line 1: \\partial 1 is as long as the bar (4/4), and a pickup must be shorter than the bar; leave it out."},
        {Mode::form, "{ \\cadenzaOn s1 \\cadenzaOff s1 }",
         "Line 1: A cadenza bar ends with \\bar \"|\" right after \\cadenzaOff."},
        {Mode::form, "{ \\cadenzaOff }", "Line 1: \\cadenzaOff without a \\cadenzaOn."},
        {Mode::form, "{ \\repeat percent 2 { s1 } }",
         "Line 1: \\repeat must be volta or segno, or unfold in a track, not percent."},
        {Mode::form, "{ \\repeat volta 0 { s1 } }", "Line 1: \\repeat count must be at least 1."},
        {Mode::form, "{ \\repeat unfold 2 { s1 | } }",
         "Line 1: The form takes neither a phrase use nor \\repeat unfold; they belong in a track."},
        {Mode::track, "{ \\repeat unfold 2 { c1 } }", "Line 1: End the last bar of a \\repeat unfold body with |."},
        {Mode::track, "{ \\repeat unfold 2 c1 }", "Line 1: \\repeat unfold needs a braced body."},
        {Mode::form, "{ \\tuplet 3/2 { s4 s s } }", "Line 1: \\tuplet is not allowed in the form."},
        {Mode::trackNoForm, "{ \\tuplet 3/2 { c4 d e } }",
         "Line 1: \\tuplet in lead, bar 1: a tuplet cannot be checked until the form reads."},
        {Mode::track, "{ \\tuplet 3/3 { c4 d e } }",
         "Line 1: \\tuplet 3/3 is not a valid ratio; both numbers must be positive and differ."},
        {Mode::track, "{ \\tuplet 3/2 { c4 R1 } }",
         "Line 1: A \\tuplet may hold notes, rests, chords, marks, grace notes, other tuplets and kept commands; end "
         "the bar with | before anything else."},
        {Mode::track, "{ \\repeat tremolo 4 { c16 r16 } }", "Line 1: A \\repeat tremolo holds notes and chords."},
        {Mode::track, "{ c4 d e \\riff }", "Line 1: \\riff must start at a bar line: the bar before it is not complete."},
        {Mode::track, "{ c4 << { c4 { d4 } } >> }", "Line 1: A { … } inside << >> must be one of its voices, not nested in another."},
        {Mode::track, "{ c2. << { c4 d } \\\\ { e2 } >> }",
         "Line 1: Voices must close within their bar: write one << { … } \\\\ { … } >> per bar."},
        {Mode::track, "{ << { c1 | d1 | } \\\\ { e1 | } >> }",
         "Line 1: The voices of a << >> hold different numbers of bars: close every voice at the same bar lines."},
        {Mode::form, "{ s1 << { s1 } >> }", "Line 1: Simultaneous music (<< >>) is not allowed in the form."},
        {Mode::figures, "\\figuremode { <6>4~ }",
         "Line 1: Bar 1: a figures track takes no ties or marks; a figure group is its figures and a duration."},
        {Mode::track, "{ \\voiceTwo c4 }", "Line 1: \\voiceTwo belongs inside a << { … } \\\\ { … } >>."},
        {Mode::track, "{ \\once c4 }", "Line 1: \\once goes before a kept command such as \\override or \\hide."},
        {Mode::track, "{ \\parenthesize r4 }",
         "Line 1: \\parenthesize cannot stand before a rest, a chord symbol or a drum hit (bar 1)."},
        {Mode::form, "{ \\key ef \\blues }",
         "Line 1: \\blues is not a ViruDaza key: a key uses one of ViruDaza's own modes (major, minor, dorian, … or "
         "an arabic.vd mode such as bayati)."},
        {Mode::form, "{ s2 \\mark \\default }",
         "Line 1: \\mark stands inside bar 1 of the form. Form commands stand at a bar line; a mark inside a bar "
         "belongs in a track's bar."},
        {Mode::form, "{ s1 s2 \\tempo 4 = 90 }",
         "Line 1: \\tempo stands inside bar 2 of the form. A tempo changes at a bar line, not in the middle of a "
         "bar."},
        {Mode::form, "{ s4-. }", "Line 1: A mark (-.) belongs on an event of a track, not in the form."},
        {Mode::track, "{ c4 d1*3/2 }",
         "Line 1: Fractional duration multipliers are only allowed in a cadenza bar (r1*3/2)."},
        {Mode::form, "{ \\slurDashed }", "\\slurDashed is not allowed in the Sketch dialect (line 1, bar 1)."},
        {Mode::track, "{ \\nosuch c4 }", "\\nosuch is not allowed in the Sketch dialect (line 1, bar 1)."},
        {Mode::track, "{ c4 \\incipit { c'4 } d e f }", "Line 1: \\incipit stands at the start of a notes track's first bar."},
        {Mode::track, "{ c1 | \\incipit { c'4 } d1 }", "Line 1: \\incipit stands at the start of a notes track's first bar."},
        {Mode::drums, "\\drummode { \\incipit { r4 } sn1 }",
         "Line 1: \\incipit stands at the start of a notes track's first bar."},
        {Mode::chords, "\\chordmode { \\incipit { r4 } c1 }",
         "Line 1: \\incipit stands at the start of a notes track's first bar."},
        {Mode::track, "{ \\incipit { << c4 >> } c1 }",
         "Line 1: \\incipit takes notes, chords, rests, clefs and keys; this is something else."},
        {Mode::figures, "\\figuremode { \\afterGrace <6>2 { <5>16 } <6>2 }",
         "Line 1: Bar 1: a figures track takes no grace notes."},
        {Mode::track, "{ \\afterGrace c2 { \\riff } c2 }",
         "Line 1: \\afterGrace takes notes, chords and rests; this is something else."},
        {Mode::track, "{ \\footnote #'(1 . 2) \"N\" { c4 d } e f }",
         "Line 1: \\footnote applies to the note, chord or rest that follows it."},
        {Mode::track, "{ \\footnote #'(1 . 2) \"N\" \\slurDashed c4 }",
         "Line 1: \\footnote applies to the note, chord or rest that follows it."},
        {Mode::form, "{ \\repeat tremolo 4 { s16 s16 } }",
         "Line 1: \\repeat tremolo belongs in a track's bar, not in the form or a chords track."},
        {Mode::chords, "\\chordmode { \\repeat tremolo 4 { c16 d16 } }",
         "Line 1: \\repeat tremolo belongs in a track's bar, not in the form or a chords track."},
        {Mode::track, "{ \\repeat tremolo 0 { c16 d16 } }", "Line 1: \\repeat tremolo count must be at least 1."},
        {Mode::track, "{ c4 #(set! x 1) }", "#( is not allowed in the Sketch dialect (line 1, bar 1)."},
    };
    for (const Refusal& refusal : cases) {
        auto r = walkMusic(std::string("x = ") + refusal.music, refusal.mode,
                           [](Walker& w) { w.phrases["riff"] = phraseOf("riff", {1}); });
        ASSERT_TRUE(r.error) << refusal.music;
        EXPECT_EQ(r.error->errorDescription(), refusal.description) << refusal.music;
        // The walker's scoped state is back to rest after every refusal.
        EXPECT_FALSE(r.walker.activeTuplet) << refusal.music;
        EXPECT_FALSE(r.walker.insideUnfold) << refusal.music;
        EXPECT_EQ(r.walker.voiceDepth, 0) << refusal.music;
        EXPECT_EQ(r.walker.depth, 0) << refusal.music;
    }
    // Scheme in music is refused where it stands.
    auto scheme = walkMusic("x = { c4 #(set! x 1) }", Mode::track);
    EXPECT_EQ(scheme.result.failurePosition, (VdPosition{1, 10}));
}

TEST(PhraseReading, MeasuresThenReadsCompleteBars) {
    const VdFile file = ASTParser::parseFile("riff = { c4 d e | f g a | }");
    const auto& music = *std::get<VdValue::Music>(
                             file.items[0].kind.get<VdTopLevelItem::Kind::Assignment>()->assignment.value.value)
                             .music;
    auto reading = SkeletonExtractor::extractResolving(music, "riff", file.comments);
    ASSERT_FALSE(reading.error);
    ASSERT_EQ(reading.result.bars.size(), 2u);
    EXPECT_TRUE(reading.result.bars[0].complete);
    EXPECT_TRUE(reading.result.bars[1].complete);
}

TEST(ScorePlan, ReadsStavesVoicesBracketsAndLyrics) {
    const VdFile file = ASTParser::parseFile(R"(\score { <<
      \new PianoStaff \with { instrumentName = "Piano" } <<
        \new Staff = "right" << \form \right >>
        \new Staff = "lefty" << \form \left >>
        \new StaffGroup << \new Staff << \form \other >> >>
      >>
      \new Staff << \new Voice = "sop" { \voiceOne \sop } \new Voice = "alto" { \voiceTwo \alto } >>
      \new Lyrics \lyricsto "sop" \words
      \new TabStaff { \tab }
    >> })");
    const ScorePlan plan = ScorePlan::read(file);
    EXPECT_TRUE(plan.hasScore);
    ASSERT_EQ(plan.contexts.size(), 5u);
    ASSERT_EQ(plan.groups.size(), 1u);
    EXPECT_EQ(plan.groups[0].members, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_EQ(plan.contexts[4].voiceOf, 3);
    ASSERT_EQ(plan.lyrics.size(), 1u);
    EXPECT_EQ(plan.lyrics[0].target, "sop");
    std::vector<std::string> messages;
    for (const auto& p : plan.problems) messages.push_back(p.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "The Staff is named \"lefty\" but plays left; the name must be the variable's.",
                  "A StaffGroup sits inside a PianoStaff; a PianoStaff holds two to four staves and no group.",
                  "The dialect plays Staff, ChordNames, DrumStaff, FiguredBass and Lyrics contexts only, not \\new "
                  "TabStaff."}));
}

TEST(SkeletonWalker, PhraseUsesAreCheckedAgainstTheForm) {
    auto r = walkMusic("lead = { \\riff }", Mode::track, [](Walker& w) {
        w.form = plainForm(4);
        w.phrases["riff"] = phraseOf("riff", {Fraction(3, 4)});
    });
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->errorDescription(),
              "Line 1: Bar 1 of riff lasts 3/4 of a whole note, but bar 1 is 4/4 and lasts 1/1.");
    EXPECT_EQ(r.result.failurePosition, (VdPosition{1, 10}));
}

namespace {

// One bar read: its texts, the verbatim reasons of each bar and the tuplet runs of each bar.
struct BarsRead {
    std::vector<std::string> bars;
    std::vector<std::vector<VerbatimReason>> reasons;
    std::vector<std::vector<TupletRun>> runs;
};

BarsRead walkedBars(const SkeletonExtractor::Result& result) {
    BarsRead read{barTexts(result), {}, {}};
    for (const ExtractedBar& bar : result.bars) {
        read.reasons.push_back(bar.verbatim);
        read.runs.push_back(bar.runs);
    }
    return read;
}

using Reasons = std::vector<std::vector<VerbatimReason>>;

} // namespace

TEST(SkeletonWalker, KeptMusicCommandsKeepTheirBarsAsWritten) {
    struct Case {
        Mode mode;
        const char* music;
        std::vector<std::string> bars;
        Reasons reasons;
    };
    const VerbatimReason grace = VerbatimReason::graceNote();
    const VerbatimReason tremolo = VerbatimReason::tremolo();
    const std::vector<Case> cases{
        // An incipit before the first bar is checked, not read into the bar.
        {Mode::track, "{ \\clef treble \\incipit { \\clef bass \\key f \\major \\time 3/4 c'2. } c1 }", {"1: - 1"},
         {{VerbatimReason::command("incipit")}}},
        // The main note of an after-grace is read; its grace notes keep the bar as written.
        {Mode::track, "{ \\afterGrace c2 { d16 e } c2 | d1 }", {"1: 2 2", "2: 1"}, {{grace}, {}}},
        {Mode::track, "{ \\afterGrace 3/4 c2 { d16 e } c2 }", {"1: 2 2"}, {{grace}}},
        // A staff change keeps its bar as written.
        {Mode::track, "{ c4 \\change Staff = \"down\" d e f | g1 }", {"1: 4 4 4 4", "2: 1"},
         {{VerbatimReason::command("change")}, {}}},
        // A tremolo sounds its notes for the count; an unbraced one too.
        {Mode::track, "{ \\repeat tremolo 4 { c16 d16 } c2 }", {"1: 16x4/1 16x4/1 2"}, {{tremolo}}},
        {Mode::track, "{ c2. \\repeat tremolo 8 c32 }", {"1: 2. 32x8/1"}, {{tremolo}}},
        {Mode::track, "{ \\repeat tremolo 4 { <c e>16 d16 } c2 }", {"1: 16x4/1 16x4/1 2"}, {{tremolo}}},
        // Footnotes that the model cannot hold keep the bar as written.
        {Mode::track, "{ \\footnote #'(1 . x) \"Note\" c4 d e f }", {"1: 4 4 4 4"}, {{VerbatimReason::footnote()}}},
        {Mode::track, "{ \\footnote #'(1 . 2) \"\" c4 d e f }", {"1: 4 4 4 4"}, {{VerbatimReason::footnote()}}},
        {Mode::track, "{ \\footnote #'(1 . 2) \"N\" s4 d e f }", {"1: 4 4 4 4"}, {{VerbatimReason::footnote()}}},
        {Mode::track, "{ \\footnote #'(1. . 2) \"N\" c4 d e f }", {"1: 4 4 4 4"}, {{VerbatimReason::footnote()}}},
    };
    for (const Case& c : cases) {
        auto r = walkMusic(std::string("lead = ") + c.music, c.mode);
        ASSERT_FALSE(r.error) << c.music << ": " << r.error->errorDescription();
        const BarsRead read = walkedBars(r.result);
        EXPECT_EQ(read.bars, c.bars) << c.music;
        EXPECT_EQ(read.reasons, c.reasons) << c.music;
    }

    auto r = walkMusic("lead = { c4 \\change Staff = \"down\" d e f }", Mode::track);
    EXPECT_EQ(r.result.staffChanges, (std::vector<std::pair<std::string, VdPosition>>{{"down", {1, 13}}}));
}

TEST(SkeletonWalker, FootnotesBecomeRemarks) {
    struct Case {
        const char* music;
        Remark remark;
    };
    const std::vector<Case> cases{
        {"{ \\footnote #'(1 . -2) \"Note\" c4 d e f }", {"Note", "1 . -2"}},
        {"{ \\footnote #'(+0.5 . 1.25) \\markup \\column { \"a\" \"b\" } <c e>4 d e f }", {"a\nb", "+0.5 . 1.25"}},
        {"{ \\footnote #'(2 . 3) \\markup { two words } r4 d e f }", {"two words", "2 . 3"}},
    };
    for (const Case& c : cases) {
        auto r = walkMusic(std::string("lead = ") + c.music, Mode::track);
        ASSERT_FALSE(r.error) << c.music << ": " << r.error->errorDescription();
        ASSERT_EQ(r.result.bars.size(), 1u) << c.music;
        EXPECT_TRUE(r.result.bars[0].verbatim.empty()) << c.music;
        EXPECT_EQ(r.result.bars[0].events[0].remark, c.remark) << c.music;
        EXPECT_FALSE(r.result.bars[0].events[1].remark) << c.music;
    }
}

TEST(SkeletonWalker, TupletsAcrossBarLines) {
    const TupletRatio triplet{3, 2};
    struct Case {
        const char* music;
        BarsRead expected;
    };
    const std::vector<Case> cases{
        // Crossing the bar line: no runs, and the bar the tuplet starts in is kept as written.
        {"{ c2. \\tuplet 3/2 { c4 d e } c2 }",
         {{"1? 2. 4x2/3 4x2/3", "2? 4x2/3 2"}, {{VerbatimReason::beatTuplet()}, {}}, {{}, {}}}},
        // After a full bar the tuplet's run is measured from the start of its own bar.
        {"{ c1 \\tuplet 3/2 { c4 d e } c2 }",
         {{"1: 1", "2: 4x2/3 4x2/3 4x2/3 2"}, {{}, {}}, {{}, {TupletRun{triplet, Fraction(0), Fraction(1, 2), false}}}}},
        // Split triplet groups that end on the bar line are joined runs.
        {"{ c2 \\tuplet 3/2 { c8 d e f g a } c1 }",
         {{"1: 2 8x2/3 8x2/3 8x2/3 8x2/3 8x2/3 8x2/3", "2: 1"},
          {{}, {}},
          {{TupletRun{triplet, Fraction(1, 2), Fraction(1, 4), true},
            TupletRun{triplet, Fraction(3, 4), Fraction(1, 4), false}},
           {}}}},
        // A third group past the bar line leaves the whole tuplet without runs.
        {"{ c2 \\tuplet 3/2 { c8 d e f g a b c d } c2. }",
         {{"1: 2 8x2/3 8x2/3 8x2/3 8x2/3 8x2/3 8x2/3", "2: 8x2/3 8x2/3 8x2/3 2."},
          {{VerbatimReason::beatTuplet()}, {}},
          {{}, {}}}},
    };
    for (const Case& c : cases) {
        auto r = walkMusic(std::string("lead = ") + c.music, Mode::track);
        ASSERT_FALSE(r.error) << c.music << ": " << r.error->errorDescription();
        const BarsRead read = walkedBars(r.result);
        EXPECT_EQ(read.bars, c.expected.bars) << c.music;
        EXPECT_EQ(read.reasons, c.expected.reasons) << c.music;
        EXPECT_EQ(read.runs, c.expected.runs) << c.music;
        EXPECT_TRUE(r.walker.pendingRuns.empty()) << c.music;
    }
}

TEST(SkeletonWalker, TransposedPhraseUses) {
    const auto setup = [](Walker& w) {
        w.phrases["riff"] = phraseOf("riff", {1});
        const Bar high(1, std::vector<Event>{Event::note(Pitch("a'''''"), Duration::whole())});
        w.phrases["high"] = PhraseInfo{"high", TrackKind::notes, {high}};
        w.phrases["beat"] = phraseOf("beat", {1}, TrackKind::drums);
        w.phraseNames = {"riff", "high", "beat"};
    };
    auto r = walkMusic("lead = { c1 | \\transpose c d \\riff\n \\transpose bf, c \\riff }", Mode::track, setup);
    ASSERT_FALSE(r.error) << r.error->errorDescription();
    ASSERT_EQ(r.result.items.size(), 2u);
    const UseRecord& first = std::get<ExtractedItem::Use>(r.result.items[0].value).record;
    EXPECT_EQ(first.name, "riff");
    EXPECT_EQ(first.first, 2);
    EXPECT_EQ(first.bars, 1);
    EXPECT_EQ(first.position, (VdPosition{1, 30}));
    ASSERT_TRUE(first.transposition);
    EXPECT_EQ(first.transposition->from, "c");
    EXPECT_EQ(first.transposition->to, "d");
    EXPECT_EQ(first.transposition->quarterTones, 4);
    const UseRecord& second = std::get<ExtractedItem::Use>(r.result.items[1].value).record;
    EXPECT_EQ(second.first, 3);
    EXPECT_EQ(second.transposition->quarterTones, 4);
    EXPECT_EQ(r.result.skeleton, std::vector<SkeletonItem>{SkeletonItem::bars(1, 3)});
    EXPECT_TRUE(r.result.bars[2].phraseUse);
    EXPECT_EQ(r.result.bars[2].endLine, 2);

    struct Refusal {
        Mode mode;
        const char* music;
        const char* description;
        VdPosition site;
    };
    const std::vector<Refusal> refusals{
        {Mode::drums, "{ \\transpose c d \\beat }", "Line 1: \\transpose of \\beat: a drums phrase has no pitch to transpose.",
         {1, 25}},
        {Mode::track, "{ \\transpose c c' \\high }",
         "Line 1: \\transpose c c' \\high would put a note of bar 1 outside the range of pitches a sketch can hold.",
         {1, 26}},
        {Mode::track, "{ c1 | \\transpose c h \\riff }",
         "Line 1: \\transpose c h: both operands must be English note names such as f or c'.", {1, 15}},
        {Mode::track, "{ c1 | \\transpose c d { c1 } }",
         "Line 1: \\transpose takes only a phrase use, \\transpose <from> <to> \\name (bar 2).", {1, 15}},
        {Mode::track, "{ c1 | \\transpose c d \\nosuch }",
         "\\nosuch is not allowed in the Sketch dialect (line 1, bar 2).", {1, 30}},
        {Mode::track, "\\transpose c d { c1 }", "\\transpose is not allowed in the Sketch dialect (line 1, bar 1). Music "
                                               "is stored at concert pitch; set a track's transposition with `% sketch: "
                                               "transposition=bf` above it.", {1, 8}},
        {Mode::track, "{ c4 \\transpose c d \\riff }",
         "Line 1: \\riff must start at a bar line: the bar before it is not complete.", {1, 28}},
        {Mode::form, "{ s1 \\transpose c d \\riff }",
         "Line 1: The form takes neither a phrase use nor \\repeat unfold; they belong in a track.", {1, 28}},
    };
    for (const Refusal& refusal : refusals) {
        auto read = walkMusic(std::string("lead = ") + refusal.music, refusal.mode, setup);
        ASSERT_TRUE(read.error) << refusal.music;
        EXPECT_EQ(read.error->errorDescription(), refusal.description) << refusal.music;
        EXPECT_EQ(read.result.failurePosition, refusal.site) << refusal.music;
    }
}

namespace {

// A context as variable[/voice name][#voice number][^first voice], a lyrics use as
// variable>target@context or variable>target (a Lyrics context).
std::vector<std::string> contextTexts(const ScorePlan& plan) {
    std::vector<std::string> out;
    for (const ScorePlan::Context& c : plan.contexts) {
        std::string text = c.variable.value_or("?");
        if (c.voice) text += "/" + *c.voice;
        if (c.voiceNumber) text += "#" + std::to_string(*c.voiceNumber);
        if (c.voiceOf) text += "^" + std::to_string(*c.voiceOf);
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> lyricsTexts(const ScorePlan& plan) {
    std::vector<std::string> out;
    for (const ScorePlan::LyricsUse& use : plan.lyrics) {
        std::string text = use.variable.value_or("-") + ">" + use.target;
        if (use.isAddLyrics) text += "@" + std::to_string(use.context.value_or(-1));
        out.push_back(text);
    }
    return out;
}

std::vector<std::string> problemTexts(const ScorePlan& plan) {
    std::vector<std::string> out;
    for (const ScorePlan::Problem& p : plan.problems) {
        out.push_back(std::to_string(p.position.line) + ": " + p.message);
    }
    return out;
}

} // namespace

TEST(ScorePlan, LyricsAndVoices) {
    struct Case {
        const char* score;
        std::vector<std::string> contexts;
        std::vector<std::string> lyrics;
        std::vector<std::string> problems;
    };
    const std::string inPlace =
        "Lyrics live in a variable: write words = \\lyricmode { … } and attach it with \\lyricsto or \\addlyrics "
        "\\words.";
    const std::vector<Case> cases{
        // Verses unwrap from the outside in and come out in source order.
        {"\\new Staff { \\melody } \\addlyrics \\one \\addlyrics \\two", {"melody"},
         {"one>melody@0", "two>melody@0"}, {}},
        {"\\new Staff << \\form \\melody >> \\addlyrics { la la }", {"melody"}, {"->melody@0"},
         {"1: " + inPlace}},
        {"\\new Staff \\new Voice = \"melody\" { \\melody } \\addlyrics \\words", {"melody/melody"},
         {"words>melody@0"}, {}},
        {"\\new Staff \\new Voice = \"tune\" { \\melody }", {"melody/tune"}, {},
         {"1: The Voice is named \"tune\" but the staff plays melody; the name must be the variable's."}},
        {"\\new DrumStaff \\new Voice { \\beat }", {"beat"}, {},
         {"1: A \\new Voice belongs in a notes Staff; a DrumStaff plays its variable directly."}},
        // Lyrics contexts.
        {"\\new Staff { \\melody }\n\\new Lyrics \\lyricsto \"melody\" \\words", {"melody"}, {"words>melody"}, {}},
        {"\\new Staff { \\melody }\n\\new Lyrics \\lyricsto \"melody\" { la }", {"melody"}, {"->melody"},
         {"2: " + inPlace}},
        {"\\new Staff { \\melody }\n\\new Lyrics { \\words }", {"melody"}, {},
         {"2: A Lyrics context is written \\new Lyrics \\lyricsto \"<track>\" \\<lyrics>."}},
        {"\\new Staff { \\melody }\n\\new Lyrics \\words", {"melody"}, {},
         {"2: A Lyrics context is written \\new Lyrics \\lyricsto \"<track>\" \\<lyrics>."}},
        // Staves with voices.
        {"\\new Staff = \"sop\" << \\form\n \\new Voice = \"sop\" { \\voiceOne \\sop }\n"
         " \\new Voice = \"alto\" { \\voiceTwo \\alto } >>",
         {"sop/sop#1", "alto/alto#2^0"}, {}, {}},
        {"\\new Staff = \"top\" << \\new Voice = \"sop\" { \\sop }\n \\new Voice { \\alto \\tenor } >>",
         {"sop/sop#1", "alto#2^0"}, {},
         {"1: The Staff is named \"top\" but its first voice plays sop; the name must be the first voice's "
          "variable.",
          "2: Each voice of a staff plays one track variable, written \\new Voice = \"<variable>\" { \\voiceOne "
          "\\<variable> }.",
          "2: The voice is named \"\" but plays alto; the name must be the variable's."}},
        {"\\new DrumStaff << \\new DrumVoice = \"up\" { \\up } \\new DrumVoice = \"down\" { \\down } >>",
         {"up/up#1", "down/down#2^0"}, {}, {}},
        {"\\new Staff << \\new Voice = \"a\" { \\a } \\new Voice = \"b\" { \\b } \\new Voice = \"c\" { \\c }"
         " \\new Voice = \"d\" { \\d } \\new Voice = \"e\" { \\e } >>",
         {"a/a#1", "b/b#2^0", "c/c#3^0", "d/d#4^0", "e/e#5^0"}, {},
         {"1: This Staff plays 5 voices; a staff holds at most 4 voices."}},
        // Not a staff with voices: a single voice, or another element beside the voices.
        {"\\new Staff << \\new Voice = \"melody\" { \\melody } >>", {"melody"}, {}, {}},
        {"\\new Staff << \\new Voice = \"a\" { \\a } \\new Voice = \"b\" { \\b } \\c >>", {"a"}, {},
         {"1: This Staff plays more than one variable (a, b, c); a staff plays one track."}},
        // A variable played twice.
        {"\\new Staff { \\melody }\n\\new Staff << \\new Voice = \"melody\" { \\melody } \\new Voice = \"x\" { \\x } >>",
         {"melody", "melody/melody#1", "x/x#2^1"}, {},
         {"2: melody is played more than once; a track has one staff."}},
    };
    for (const Case& c : cases) {
        const ScorePlan plan = ScorePlan::read(ASTParser::parseFile(std::string("\\score { <<\n") + c.score + "\n>> }"));
        // The score opens on line 1 and the cases start on line 2.
        std::vector<std::string> problems;
        for (std::string p : problemTexts(plan)) {
            const auto colon = p.find(':');
            problems.push_back(std::to_string(std::stoll(p.substr(0, colon)) - 1) + p.substr(colon));
        }
        EXPECT_EQ(contextTexts(plan), c.contexts) << c.score;
        EXPECT_EQ(lyricsTexts(plan), c.lyrics) << c.score;
        EXPECT_EQ(problems, c.problems) << c.score;
    }
}

TEST(SkeletonWalker, VoiceGroupsPadAndNoteShortVoices) {
    struct Case {
        const char* music;
        std::vector<std::string> bars;
        std::vector<Fraction> onsets;                               // of the extra voices of bar 1
        std::vector<std::pair<VdPosition, std::int64_t>> shortVoices;  // of bar 1
        std::vector<VerbatimReason> reasons;                        // of bar 1
    };
    const VerbatimReason voices = VerbatimReason::voices();
    const std::vector<Case> cases{
        {"{ << { c4 d e f } \\\\ { g2 a } >> }", {"1: 4 4 4 4"}, {Fraction(0)}, {}, {voices}},
        // The first voice is padded with a spacer up to the longest voice.
        {"{ << { c2 } \\\\ { g1 } >> }", {"1: 2 1x1/2"}, {Fraction(0)}, {{{1, 13}, 1}}, {voices}},
        {"{ c4 d << \\voiceOne { e4 f } \\voiceTwo \\\\ { g4 } >> }", {"1: 4 4 4 4"}, {Fraction(1, 2)}, {{{1, 50}, 2}},
         {voices}},
        {"{ << { c1 } >> }", {"1: 1"}, {}, {}, {voices}},
        // A kept command with no event after it in its voice keeps the bar as written.
        {"{ << { c1 \\stemUp } \\\\ { e1 } >> }", {"1: 1"}, {Fraction(0)}, {}, {voices, VerbatimReason::command("stemUp")}},
    };
    for (const Case& c : cases) {
        auto r = walkMusic(std::string("lead = ") + c.music, Mode::track);
        ASSERT_FALSE(r.error) << c.music << ": " << r.error->errorDescription();
        EXPECT_EQ(barTexts(r.result), c.bars) << c.music;
        std::vector<Fraction> onsets;
        for (const ExtractedVoice& voice : r.result.bars[0].voices) onsets.push_back(voice.onset);
        EXPECT_EQ(onsets, c.onsets) << c.music;
        EXPECT_EQ(r.result.bars[0].shortVoices, c.shortVoices) << c.music;
        EXPECT_EQ(r.result.bars[0].verbatim, c.reasons) << c.music;
        EXPECT_EQ(r.walker.voiceLead, Fraction(0)) << c.music;
    }
    // A kept command inside a further voice is anchored to that voice's next event.
    auto r = walkMusic("lead = { << { c2 d } \\\\ { e2 \\stemDown f } >> }", Mode::track);
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.result.bars[0].voices.size(), 1u);
    ASSERT_EQ(r.result.bars[0].voices[0].anchored.size(), 1u);
    EXPECT_EQ(r.result.bars[0].voices[0].anchored[0].name, "stemDown");
    EXPECT_EQ(r.result.bars[0].voices[0].anchored[0].eventIndex, 1);
}

} // namespace ondrel::sketch

#include "sketch/reader/kept_bars.hpp"
#include "sketch/reader/track_reading.hpp"
#include "sketch/reader/voice_directions_read.hpp"
#include "sketch/reader/voice_lift.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace ondrel::sketch {
namespace {

using Placement = SongBuilder::VoicePlacement;

// A parsed sketch fragment with the read context over it.
struct Sketch {
    std::string text;
    ParsedSource parsed;
    std::unique_ptr<BuildContext> context;

    explicit Sketch(std::string source) : text(std::move(source)) {
        parsed = ASTParser::parseSource(Tokenizer::tokenize(text));
        context = std::make_unique<BuildContext>(SpanIndex(text, parsed.tokens, parsed.spans));
    }

    // The layout source of a variable: its comments, and the "% sketch:" line right above it.
    SketchLayout::Source source(const std::string& name, std::optional<TrackKind> kind) const {
        const auto& items = parsed.file.items;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const auto* a = items[i].kind.get<VdTopLevelItem::Kind::Assignment>();
            if (!a || a->assignment.name != name) continue;
            SketchLayout::Source out{static_cast<std::int64_t>(i), a->assignment, {}, std::nullopt, kind};
            const std::int64_t from = items[i].position.line;
            const std::int64_t to = i + 1 < items.size() ? items[i + 1].position.line : 1 << 30;
            for (const DialectComment& comment : parsed.file.comments) {
                if (comment.position.line == from - 1) out.trackComment = comment;
                if (comment.position.line >= from && comment.position.line < to) out.comments.push_back(comment);
            }
            return out;
        }
        throw std::runtime_error("no variable " + name);
    }

    const std::vector<Finding>& findings() const { return context->findings; }
};

struct Options {
    Options(std::optional<Form> f = std::nullopt) : form(std::move(f)) {}  // NOLINT: braced from a form
    Options(std::optional<Form> f, Placement p) : form(std::move(f)), placement(p) {}

    std::optional<Form> form;
    std::optional<SongBuilder::Staff> staff;
    std::map<std::string, PhraseInfo> phrases;
    bool converting = false;
    std::set<std::string> groupNotesStaves;
    Placement placement = Placement::none;
};

SongBuilder::TrackReading readNamedTrack(Sketch& sketch, const std::string& name, std::optional<TrackKind> kind,
                               const Options& options = {}) {
    ConversionNotes notes;
    return SongBuilder::readTrack(sketch.source(name, kind), options.form, std::nullopt, options.staff, {},
                                  options.phrases, options.converting, options.groupNotesStaves, options.placement,
                                  notes, *sketch.context);
}

// ---- Track lines ----

TEST(TrackLines, ReadsRangeTranspositionAndFollowing) {
    ConversionNotes notes;
    TrackMetadata none = SongBuilder::readTrackLine(std::nullopt, 1, TrackKind::notes, false, "lead", notes);
    EXPECT_EQ(none, TrackMetadata{});

    TrackMetadata m = SongBuilder::readTrackLine("range=c'-a'' transposition=bf follows=scale color=red", 3,
                                                 TrackKind::notes, false, "lead", notes);
    ASSERT_TRUE(m.range);
    EXPECT_EQ(m.range->lowerBound, Pitch(0, 0, 4));
    EXPECT_EQ(m.range->upperBound, Pitch(5, 0, 5));
    EXPECT_EQ(m.transposition, Pitch(6, -2, 3));
    EXPECT_EQ(m.follows, TrackFollows::scale);
    EXPECT_FALSE(m.name);
    EXPECT_FALSE(m.sound);

    m = SongBuilder::readTrackLine("range=c'-c' transposition=bf,", 3, std::nullopt, false, "lead", notes);
    EXPECT_EQ(m.range->lowerBound, m.range->upperBound);
    EXPECT_EQ(m.transposition, Pitch(6, -2, 2));
    EXPECT_NO_THROW(SongBuilder::readTrackLine("tracks=1", 1, TrackKind::notes, false, "lead", notes));
    EXPECT_TRUE(notes.isEmpty());

    // The earlier format's scale and velocity go into the conversion notes.
    m = SongBuilder::readTrackLine("scale=major:7 velocity=+64", 2, TrackKind::notes, true, "lead", notes);
    EXPECT_EQ(notes.droppedScales.at("lead"), ScaleRef("major", 7));
    EXPECT_EQ(notes.velocities.at("lead"), 64);
    ConversionNotes inherit;
    SongBuilder::readTrackLine("scale=inherit", 2, TrackKind::notes, true, "lead", inherit);
    EXPECT_TRUE(inherit.isEmpty());
}

TEST(TrackLines, RefusesWithExactMessages) {
    struct Case {
        const char* text;
        std::optional<TrackKind> kind;
        bool earlier;
        const char* message;  // after "Line 4: "
    };
    const std::vector<Case> cases{
        {"track", TrackKind::notes, false,
         "A track's name and sound belong on its staff in the \\score (instrumentName, midiInstrument), not in a "
         "`% sketch: track` comment."},
        {"track name=Lead", TrackKind::notes, true,
         "A track's name and sound belong on its staff in the \\score (instrumentName, midiInstrument), not in a "
         "`% sketch: track` comment."},
        {"scale=inherit", TrackKind::notes, false,
         "A track plays the key in force: remove scale= from the `% sketch:` line (an earlier sketch converts with "
         "brennic)."},
        {"scale=major:", TrackKind::notes, true, "scale must be CODE:root, not \"major:\"."},
        {"scale=a:b:c", TrackKind::notes, true, "scale must be CODE:root, not \"a:b:c\"."},
        {"velocity=64", TrackKind::notes, false,
         "velocity is not a track setting: a track's loudness comes from the dynamics written in its bars (\\p, "
         "\\mf, \\<); an earlier sketch converts with brennic."},
        {"velocity=64.0", TrackKind::notes, true, "velocity must be a number from 1 to 127, not \"64.0\"."},
        {"velocity=0", TrackKind::notes, true, "velocity must be a number from 1 to 127, not \"0\"."},
        {"range=c'-g'", TrackKind::drums, false, "A drums track takes no range; remove it from the `% sketch:` line."},
        {"transposition=bf", TrackKind::figures, false,
         "A figures track takes no transposition; remove it from the `% sketch:` line."},
        {"transposition=bf", TrackKind::drums, false,
         "A drums track takes no transposition; remove it from the `% sketch:` line."},
        {"range=a''-c'", TrackKind::notes, false, "range must be two pitches such as c'-a'', not \"a''-c'\"."},
        {"range=c'-", TrackKind::notes, false, "range must be two pitches such as c'-a'', not \"c'-\"."},
        {"range=c-d-e", TrackKind::chords, false, "range must be two pitches such as c'-a'', not \"c-d-e\"."},
        {"transposition=c'", TrackKind::notes, false,
         "transposition must be a pitch below c', with , marks for lower octaves, such as bf or bf, not \"c'\"."},
        {"transposition=bf", TrackKind::chords, false,
         "A chords track takes no transposition; only a notes track can transpose."},
        {"follows=Chord", TrackKind::notes, false,
         "follows must be one of scale, chord, bass or pitch, not \"Chord\"."},
        {"follows=chord", TrackKind::chords, false,
         "A chords track has no binding; remove follows from the `% sketch:` line."},
        {"follows=bass", TrackKind::drums, false,
         "A drums track has no binding; remove follows from the `% sketch:` line."},
    };
    for (const Case& c : cases) {
        ConversionNotes notes;
        try {
            SongBuilder::readTrackLine(c.text, 4, c.kind, c.earlier, "lead", notes);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const DialectError& error) {
            EXPECT_EQ(error, DialectError::layout(4, c.message)) << c.text << "\n" << error.errorDescription();
        }
    }

    // A root out of range is the model's refusal; a velocity refused after a scale keeps the scale.
    ConversionNotes notes;
    EXPECT_THROW(
        try { SongBuilder::readTrackLine("scale=major:24", 4, TrackKind::notes, true, "lead", notes); } catch (
            const DialectError& error) {
            EXPECT_EQ(error, DialectError::model(ModelError::rootOutOfRange(24)));
            throw;
        },
        DialectError);
    EXPECT_THROW(SongBuilder::readTrackLine("scale=major:2 velocity=0", 4, TrackKind::notes, true, "lead", notes),
                 DialectError);
    EXPECT_EQ(notes.droppedScales.at("lead"), ScaleRef("major", 2));
    EXPECT_TRUE(notes.velocities.empty());
}

// ---- Bars and items ----

TEST(TrackItemList, LiteralRunsAroundUsesAndUnfolds) {
    UseRecord riff{"riff", std::nullopt, 5, 2, {}};
    UnfoldRecord unfold{2, 9, {UnfoldPartRecord::literal(1), UnfoldPartRecord::use(UseRecord{"hit", std::nullopt, 10, 1, {}})}, {}};
    auto items = SongBuilder::trackItems({ExtractedItem::unfold(unfold), ExtractedItem::use(riff)}, 20);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], TrackItem::literal(4));
    EXPECT_EQ(items[1], TrackItem::use(PhraseUse{"riff", 2, std::nullopt}));
    EXPECT_EQ(items[2], TrackItem::literal(2));
    EXPECT_EQ(items[3], TrackItem::unfold(2, {UnfoldPart::literal(1), UnfoldPart::use(PhraseUse{"hit", 1, std::nullopt})}));
    EXPECT_EQ(items[4], TrackItem::literal(8));
    EXPECT_TRUE(SongBuilder::trackItems({}, 20).empty());
    // A use that ends the track leaves no literal after it.
    EXPECT_EQ(SongBuilder::trackItems({ExtractedItem::use(UseRecord{"riff", std::nullopt, 1, 2, {}})}, 2).size(), 1u);
}

TEST(TrackReading, BarsKeepCommandTextsOrTheWrittenText) {
    Sketch s("lead = { c'4 \\stemUp d'4 e'2 \\stemNeutral | c'1 }\n");
    auto reading = readNamedTrack(s, "lead", TrackKind::notes, {plainForm(2)});
    ASSERT_TRUE(reading.track) << (s.findings().empty() ? "" : s.findings()[0].message);
    const Bar& first = reading.track->bars[0];
    EXPECT_EQ(first.events[1].commands, std::vector<std::string>{"\\stemUp"});
    EXPECT_EQ(first.trailingCommands, std::vector<std::string>{"\\stemNeutral"});
    EXPECT_FALSE(first.verbatim);

    // A command whose text would carry a comment keeps the whole bar as written.
    Sketch c("lead = { c'4 \\once % why\n \\stemUp d'4 e'2 | c'1 }\n");
    reading = readNamedTrack(c, "lead", TrackKind::notes, {plainForm(2)});
    ASSERT_TRUE(reading.track);
    ASSERT_TRUE(reading.track->bars[0].verbatim);
    EXPECT_EQ(reading.track->bars[0].verbatim->reason,
              VerbatimReason::command(reading.extraction->bars[0].anchored.front().name));
    EXPECT_TRUE(reading.track->bars[0].events[1].commands.empty());
}

TEST(TrackReading, EachKindReadsIntoBarsAndItems) {
    struct Case {
        TrackKind kind;
        const char* text;
        std::size_t bars;
    };
    const std::vector<Case> cases{
        {TrackKind::notes, "v = { c'1 | \\riff | e'1 }\n", 3},
        {TrackKind::chords, "v = \\chordmode { c1:m7 | g1/b | c1 }\n", 3},
        {TrackKind::drums, "v = \\drummode { bd4 sn bd sn | bd1 | hh1 }\n", 3},
        {TrackKind::figures, "v = \\figuremode { <6>1 | <6 4>1 | <5>1 }\n", 3},
    };
    for (const Case& c : cases) {
        Sketch s(c.text);
        Options options{plainForm(3)};
        if (c.kind == TrackKind::notes) {
            options.phrases["riff"] = PhraseInfo{"riff", TrackKind::notes, {Bar(1, {Event::note(Pitch(1, 0, 4), Duration::whole())})}};
        }
        auto reading = readNamedTrack(s, "v", c.kind, options);
        ASSERT_TRUE(reading.track) << c.text << (s.findings().empty() ? "" : s.findings()[0].message);
        EXPECT_EQ(reading.track->kind, c.kind);
        EXPECT_EQ(reading.track->bars.size(), c.bars) << c.text;
        ASSERT_TRUE(reading.extraction);
        EXPECT_EQ(reading.metadata, TrackMetadata{});
        if (c.kind == TrackKind::notes) {
            EXPECT_EQ(reading.track->items(), (std::vector<TrackItem>{TrackItem::literal(1),
                                                                      TrackItem::use(PhraseUse{"riff", 1, std::nullopt}),
                                                                      TrackItem::literal(1)}));
            // The used bar is the phrase's own.
            EXPECT_EQ(reading.track->bars[1].events, (std::vector<Event>{Event::note(Pitch(1, 0, 4), Duration::whole())}));
            EXPECT_EQ(reading.track->bars[1].number, 2);
        } else {
            EXPECT_TRUE(reading.track->items().empty());
        }
        EXPECT_TRUE(s.findings().empty()) << s.findings()[0].message;
    }
}

TEST(TrackReading, PhraseUseAtTheFirstBarKeepsTheTracksClef) {
    Sketch s("v = { \\clef bass \\riff | c1 }\n");
    Options options{plainForm(2)};
    const Event note = Event::note(Pitch(1, 0, 3), Duration::whole());
    options.phrases["riff"] = PhraseInfo{"riff", TrackKind::notes, {Bar(1, {Event::clef("treble"), note})}};
    auto reading = readNamedTrack(s, "v", TrackKind::notes, options);
    ASSERT_TRUE(reading.track) << s.findings()[0].message;
    EXPECT_EQ(reading.track->bars[0].events, (std::vector<Event>{Event::clef("bass"), note}));
}

TEST(TrackReading, StaffGivesNameAndSound) {
    Sketch s("% sketch: range=c'-a''\nmelody = { c'1 }\n");
    Options options{plainForm(1)};
    options.staff = SongBuilder::Staff{"melody", "Flute", "flute", {}};
    auto reading = readNamedTrack(s, "melody", TrackKind::notes, options);
    ASSERT_TRUE(reading.track);
    EXPECT_EQ(reading.track->metadata.name, "Flute");
    EXPECT_EQ(reading.track->metadata.sound, "flute");
    EXPECT_TRUE(reading.track->metadata.range);

    // A name equal to the one derived from the variable is left out; drums always play the kit.
    options.staff = SongBuilder::Staff{"melody", "Melody", "acoustic grand", {}};
    reading = readNamedTrack(s, "melody", TrackKind::drums, options);
    EXPECT_FALSE(reading.metadata);  // a drums track takes no range
    Sketch d("beat = \\drummode { bd1 }\n");
    options.staff = SongBuilder::Staff{"beat", "Beat", "acoustic grand", {}};
    reading = readNamedTrack(d, "beat", TrackKind::drums, options);
    ASSERT_TRUE(reading.track);
    EXPECT_FALSE(reading.track->metadata.name);
    EXPECT_EQ(reading.track->metadata.sound, "standard kit");
}

// ---- Findings of a track ----

struct ExpectedTrackFinding {
    std::string message;
    FindingCode code;
    Severity severity;
    std::int64_t line;
    std::optional<std::int64_t> bar;
};

TEST(TrackReading, FindingsWithExactTexts) {
    struct Case {
        std::string text;
        std::optional<TrackKind> kind;
        Options options;
        std::vector<ExpectedTrackFinding> expected;
        bool readsTrack = false;
    };
    Options withForm{plainForm(2)};
    Options laterVoice{plainForm(1)};
    laterVoice.placement = Placement::laterVoice;
    Options unknownSound{plainForm(1)};
    unknownSound.staff = SongBuilder::Staff{"lead", std::nullopt, "flooot", {3, 1}};
    Options inGroup{plainForm(1)};
    inGroup.groupNotesStaves = {"left"};
    const std::vector<Case> cases{
        {"lead = #(list 1)\n", TrackKind::notes, withForm,
         {{"#( is not allowed in the Sketch dialect (line 1).", FindingCode::disallowedCommand, Severity::error, 1,
           std::nullopt}}},
        {"% sketch: velocity=3\nlead = \"text\"\n", TrackKind::notes, withForm,
         {{"Line 2: lead must be a music block.", FindingCode::layout, Severity::error, 2, std::nullopt}}},
        {"lead = \\relative c' { c1 }\n", TrackKind::chords, withForm,
         {{"\\relative is not allowed in the Sketch dialect (line 1).", FindingCode::disallowedCommand,
           Severity::error, 1, std::nullopt}}},
        {"lead = \\relative c' { c4 d e f | g1 }\n", TrackKind::notes, withForm,
         {{"lead is written \\relative: it is read as absolute pitches, and the next write makes it absolute.",
           FindingCode::relativeConverted, Severity::info, 1, std::nullopt}},
         true},
        {"% sketch: range=c'-g'\nlead = { c'1 }\n", TrackKind::notes, laterVoice,
         {{"Line 1: lead is a voice of its staff, and a voice track takes its staff's settings; write them above "
           "the staff's first track.",
           FindingCode::layout, Severity::error, 1, std::nullopt}}},
        {"lead = { \\time 3/4 c'2. }\n", TrackKind::notes, withForm,
         {{"Line 1: \\key, \\time and \\tempo belong in form, not in lead.", FindingCode::layout, Severity::error, 1,
           std::nullopt}}},
        {"lead = { c'1 | d'1 | e'1 }\n", TrackKind::notes, withForm,
         {{"lead follows neither the form's repeats nor plain bars: it first differs at bar 3. Write its bars "
           "straight through, or repeat exactly what the form repeats.",
           FindingCode::skeletonMismatch, Severity::error, 1, 3}}},
        {"lead = { c'1 |\n d'2 }\n", TrackKind::notes, withForm,
         {{"Bar 2 of lead does not add up to the meter.", FindingCode::incompleteBar, Severity::error, 2, 2}}},
        {"% sketch: range=c'-a''\nlead = { c'1 \\clef bass \\clef treble }\n", TrackKind::drums, Options{plainForm(1)},
         {{"Line 1: A drums track takes no range; remove it from the `% sketch:` line.", FindingCode::layout,
           Severity::error, 1, std::nullopt}}},
        {"lead = { c'1 \\clef bass \\clef treble }\n", TrackKind::notes, Options{plainForm(1)},
         {{"lead: a \\clef after the last note changes nothing and is dropped; the next write leaves it out.",
           FindingCode::willBeDropped, Severity::warning, 1, std::nullopt}},
         true},
        {"lead = { c'1 }\n\n\\score { \\new Staff \\with { midiInstrument = \"flooot\" } { \\lead } }\n",
         TrackKind::notes, unknownSound,
         {{"lead: `flooot` is not a General MIDI name; ViruDaza plays it as a piano and Ondrel plays it by the "
           "library's fallback.",
           FindingCode::unknownSound, Severity::warning, 3, std::nullopt}},
         true},
        {"lead = { c'2 \\change Staff = \"right\" d'2 }\n", TrackKind::notes, inGroup,
         {{"Line 1: \\change Staff names \"right\" in bar 1 of lead, which is not a notes track of the group lead is "
           "in.",
           FindingCode::layout, Severity::error, 1, std::nullopt}}},
        {"lead = { c'1 }\n", std::nullopt, Options{plainForm(1)}, {}},
        // Without a form neither the skeleton nor the bar lengths are checked.
        {"lead = { c'1 | d'1 | e'2 }\n", TrackKind::notes, Options{}, {}, true},
    };
    for (const Case& c : cases) {
        Sketch s(c.text);
        auto reading = readNamedTrack(s, "lead", c.kind, c.options);
        EXPECT_EQ(reading.track.has_value(), c.readsTrack) << c.text;
        ASSERT_EQ(s.findings().size(), c.expected.size()) << c.text << (s.findings().empty() ? "" : s.findings()[0].message);
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const Finding& f = s.findings()[i];
            const ExpectedTrackFinding& e = c.expected[i];
            EXPECT_EQ(f.message, e.message) << c.text;
            EXPECT_EQ(f.code, e.code) << c.text;
            EXPECT_EQ(f.severity, e.severity) << c.text;
            EXPECT_EQ(f.line, e.line) << c.text;
            EXPECT_EQ(f.bar, e.bar) << c.text;
            EXPECT_EQ(f.track, "lead") << c.text;
            EXPECT_TRUE(f.range) << c.text;
            EXPECT_EQ(f.error.has_value(), e.severity == Severity::error) << c.text;
        }
    }
}

TEST(TrackReading, RelativeMusicComesOutAbsoluteAndAFailureIsReportedOnce) {
    Sketch s("lead = \\relative c' { c4 d e f | g1 }\n");
    auto reading = readNamedTrack(s, "lead", TrackKind::notes, {plainForm(2)});
    ASSERT_TRUE(reading.track);
    EXPECT_EQ(reading.track->bars[1].events[0].kind(), EventKind::note(Pitch(4, 0, 4)));

    // The same refusal already reported is not reported again; metadata survives a failed walk.
    Sketch t("% sketch: range=c'-a''\nlead = { c'1 | d'1 | e'1 }\n");
    readNamedTrack(t, "lead", TrackKind::notes, {plainForm(2)});
    reading = readNamedTrack(t, "lead", TrackKind::notes, {plainForm(2)});
    EXPECT_EQ(t.findings().size(), 1u);
    EXPECT_TRUE(reading.metadata);
    EXPECT_TRUE(reading.extraction);
    EXPECT_FALSE(reading.track);
}

// ---- Bar notes ----

TEST(BarNotes, KeptBarsUnknownInstrumentsAndShortVoices) {
    Sketch s("lead = { c'1 |\n"
             "  << { c'2 d'2 } \\\\ { e'4 } >> |\n"
             "  \\set Staff.midiInstrument = \"flooot\" c'1 |\n"
             "  \\set Staff.midiInstrument = \"flute\" c'1 }\n");
    auto reading = readNamedTrack(s, "lead", TrackKind::notes, {plainForm(4)});
    ASSERT_TRUE(reading.track);
    const auto& f = s.findings();
    ASSERT_EQ(f.size(), 5u) << f[0].message;
    EXPECT_EQ(f[0].message, "lead: bar 2 is kept as written (it holds simultaneous voices); the grid shows it "
                            "read-only.");
    EXPECT_EQ(f[0].code, FindingCode::verbatimBar);
    EXPECT_EQ(f[0].severity, Severity::info);
    EXPECT_EQ(f[0].bar, 2);
    EXPECT_EQ(f[0].line, 2);
    EXPECT_EQ(f[1].message, "lead: voice 2 of the << >> in bar 2 ends before the longest voice; a spacer s would "
                            "show the gap.");
    EXPECT_EQ(f[1].code, FindingCode::shortVoice);
    EXPECT_EQ(f[1].severity, Severity::warning);
    EXPECT_EQ(f[1].line, 2);
    EXPECT_EQ(f[2].message, "lead: bar 3 is kept as written (it holds \\set); the grid shows it read-only.");
    EXPECT_EQ(f[3].message, "lead: `flooot` is not a General MIDI name; ViruDaza plays it as a piano and Ondrel plays "
                            "it by the library's fallback.");
    EXPECT_EQ(f[3].code, FindingCode::unknownSound);
    EXPECT_EQ(f[3].severity, Severity::warning);
    EXPECT_EQ(f[3].bar, 3);
    ASSERT_TRUE(f[3].range);
    EXPECT_EQ(s.text.substr(static_cast<std::size_t>(f[3].range->lowerBound), 14), "midiInstrument");
    EXPECT_EQ(f[4].bar, 4);  // a known instrument: only the kept-bar note
    for (const Finding& finding : f) {
        EXPECT_EQ(finding.track, "lead");
        EXPECT_FALSE(finding.error);
    }

    // A bar read twice from one stretch of text is noted once; bars of phrase uses never.
    ExtractedBar kept = reading.extraction->bars[2];
    auto twice = SongBuilder::barNotes({kept, kept}, "phrase riff", std::nullopt, s.context->spans);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].message, "phrase riff: bar 3 is kept as written (it holds \\set); the grid shows it read-only.");
    EXPECT_FALSE(twice[0].track);
    kept.phraseUse = true;
    EXPECT_TRUE(SongBuilder::barNotes({kept}, "x", std::nullopt, s.context->spans).empty());
}

// ---- Bars kept as written ----

TEST(KeptBars, TextWithAbsolutePitchesVoicesAndInstrumentChanges) {
    Sketch s("lead = \\relative c' { c4 d8 \\set Staff.midiInstrument = \"flute\" e8 g2 | c1 }\n");
    auto reading = readNamedTrack(s, "lead", TrackKind::notes, {plainForm(2)});
    ASSERT_TRUE(reading.track);
    const auto& verbatim = reading.track->bars[0].verbatim;
    ASSERT_TRUE(verbatim);
    EXPECT_EQ(verbatim->text, "c'4 d'8 \\set Staff.midiInstrument = \"flute\" e'8 g'2");
    EXPECT_EQ(verbatim->reason, VerbatimReason::command("set"));
    ASSERT_EQ(verbatim->pitchRanges.size(), 4u);
    EXPECT_EQ(verbatim->pitchRanges[3], (HalfOpenRange{48, 50}));
    EXPECT_EQ(verbatim->instrumentChanges, (std::vector<InstrumentChange>{InstrumentChange{"flute", Fraction(3, 8)}}));

    Sketch v("lead = { << { c'4 d'2. } \\\\ { e'1 } >> | c'1 }\n");
    reading = readNamedTrack(v, "lead", TrackKind::notes, Options(plainForm(2), Placement::firstVoice));
    ASSERT_TRUE(reading.track);
    const auto& voices = reading.track->bars[0].verbatim;
    ASSERT_TRUE(voices);
    ASSERT_EQ(voices->voiceRanges.size(), 2u);
    auto slice = [&](HalfOpenRange r) {
        return voices->text.substr(static_cast<std::size_t>(r.lowerBound),
                                   static_cast<std::size_t>(r.upperBound - r.lowerBound));
    };
    EXPECT_EQ(slice(voices->voiceRanges[0]), "c'4 d'2.");
    EXPECT_EQ(slice(voices->voiceRanges[1]), "e'1");

    // Voices split at bar lines are rebuilt bar by bar.
    Sketch split("lead = { << { c'1 | d'1 } \\\\ { e'1 | f'1 } >> }\n");
    reading = readNamedTrack(split, "lead", TrackKind::notes, {plainForm(2)});
    ASSERT_TRUE(reading.track) << split.findings()[0].message;
    ASSERT_TRUE(reading.track->bars[1].verbatim);
    EXPECT_EQ(reading.track->bars[1].verbatim->text, "<< { d'1 } \\\\ { f'1 } >>");
    EXPECT_EQ(reading.track->bars[1].verbatim->voiceRanges.size(), 2u);

    // A bar made by expanding a multi-bar rest stands for the rest with one bar's rest.
    Sketch rest("lead = { \\set Staff.midiInstrument = \"flute\" R1*2 }\n");
    reading = readNamedTrack(rest, "lead", TrackKind::notes, {plainForm(2)});
    ASSERT_TRUE(reading.track) << rest.findings()[0].message;
    ASSERT_TRUE(reading.track->bars[0].verbatim);
    EXPECT_EQ(reading.track->bars[0].verbatim->text, "\\set Staff.midiInstrument = \"flute\" R1");

    // Chord symbols: a root and a bass name.
    Sketch h("ch = \\chordmode { c4:m7 \\set Staff.midiInstrument = \"flute\" g4/b c2 }\n");
    reading = readNamedTrack(h, "ch", TrackKind::chords, {plainForm(1)});
    ASSERT_TRUE(reading.track);
    ASSERT_TRUE(reading.track->bars[0].verbatim);
    EXPECT_EQ(reading.track->bars[0].verbatim->chordNameRanges.size(), 4u);
}

} // namespace
} // namespace ondrel::sketch

namespace ondrel::sketch {
namespace {

// ---- Voice lifting ----

struct Lifting {
    std::unique_ptr<Sketch> sketch;
    Track staff;
    SkeletonExtractor::Result extraction;
};

Lifting readStaff(const std::string& text, std::int64_t bars) {
    Lifting out{std::make_unique<Sketch>(text), {}, {}};
    auto reading = readNamedTrack(*out.sketch, "melody", TrackKind::notes, {plainForm(bars)});
    EXPECT_TRUE(reading.track) << (out.sketch->findings().empty() ? "" : out.sketch->findings()[0].message);
    if (reading.track) out.staff = *reading.track;
    if (reading.extraction) out.extraction = *reading.extraction;
    return out;
}

TEST(VoiceLift, LiftsVoicesIntoVoiceTracks) {
    Lifting l = readStaff("melody = { c'1 |\n"
                          "  << { c'2 d'2 } \\\\ { e'1 } >> |\n"
                          "  << { c'2 d'2 } \\\\ { r4 e'4 f'2 } \\\\ { g'4 } >> |\n"
                          "  c'1 }\n",
                          4);
    BuildContext& context = *l.sketch->context;
    ASSERT_EQ(context.findings.size(), 3u);  // two kept bars and one short voice
    auto lifted = VoiceLift::lift({l.staff}, {VoiceLift::Candidate{0, l.extraction}}, plainForm(4), {"melody"},
                                  context);
    ASSERT_EQ(lifted.tracks.size(), 3u);
    EXPECT_EQ(lifted.liftedVoices.at("melody"), (std::vector<std::string>{"melodyTwo", "melodyThree"}));
    const Track& melody = lifted.tracks[0];
    const Track& two = lifted.tracks[1];
    const Track& three = lifted.tracks[2];
    EXPECT_TRUE(two.isVoice);
    EXPECT_EQ(two.metadata, TrackMetadata{});
    EXPECT_FALSE(melody.bars[1].verbatim);
    EXPECT_TRUE(melody.bars[1].voices.empty());
    EXPECT_EQ(melody.bars[1].events.size(), 2u);

    auto texts = [](const Bar& bar) {
        std::string out;
        for (const Event& e : bar.events) {
            out += std::holds_alternative<EventKind::Spacer>(e.kind().value) ? "s"
                   : std::holds_alternative<EventKind::Rest>(e.kind().value) ? "r"
                                                                             : "n";
            out += e.duration->text() + " ";
        }
        return out;
    };
    EXPECT_EQ(texts(two.bars[0]), "s1 ");
    EXPECT_EQ(texts(two.bars[1]), "n1 ");
    EXPECT_EQ(texts(two.bars[2]), "r4 n4 n2 ");
    EXPECT_EQ(texts(three.bars[1]), "s1 ");          // a bar with fewer voices
    EXPECT_EQ(texts(three.bars[2]), "n4 s2 s4 ");    // padded to the bar's end
    EXPECT_EQ(two.bars[2].number, 3);

    // The kept-bar notes of the lifted bars are gone; the short-voice warning stays.
    ASSERT_EQ(context.findings.size(), 2u);
    EXPECT_EQ(context.findings[0].code, FindingCode::shortVoice);
    const Finding& info = context.findings[1];
    EXPECT_EQ(info.message, "melody holds << >> in 2 bars from bar 2: it is read into the voice tracks melodyTwo, "
                            "melodyThree, and the next write writes them so.");
    EXPECT_EQ(info.code, FindingCode::voicesRead);
    EXPECT_EQ(info.severity, Severity::info);
    EXPECT_EQ(info.line, 2);
    EXPECT_EQ(info.bar, 2);
    EXPECT_TRUE(info.range);
    EXPECT_EQ(info.track, "melody");
}

TEST(VoiceLift, WhatIsNotLifted) {
    const std::string oneBar = "melody = { c'1 |\n  << { c'2 d'2 } \\\\ { e'1 } >> }\n";
    // A taken voice name, a chords staff or a staff followed by a voice track: nothing lifted.
    {
        Lifting l = readStaff(oneBar, 2);
        const std::size_t before = l.sketch->context->findings.size();
        auto lifted = VoiceLift::lift({l.staff}, {VoiceLift::Candidate{0, l.extraction}}, plainForm(2),
                                      {"melodyTwo"}, *l.sketch->context);
        EXPECT_TRUE(lifted.liftedVoices.empty());
        EXPECT_TRUE(lifted.tracks[0].bars[1].verbatim);
        EXPECT_EQ(l.sketch->context->findings.size(), before);

        Track voice("melodyVoice", TrackKind::notes, true);
        lifted = VoiceLift::lift({l.staff, voice}, {VoiceLift::Candidate{0, l.extraction}}, plainForm(2), {},
                                 *l.sketch->context);
        EXPECT_TRUE(lifted.liftedVoices.empty());
        lifted = VoiceLift::lift({l.staff}, {VoiceLift::Candidate{0, l.extraction}}, std::nullopt, {},
                                 *l.sketch->context);
        EXPECT_TRUE(lifted.liftedVoices.empty());
    }
    // The voice commands must agree with the voices they stand in.
    struct Case {
        const char* text;
        bool liftable;
    };
    const std::vector<Case> cases{
        {"melody = { c'1 |\n << { \\voiceOne c'2 d'2 } \\\\ { \\voiceTwo e'1 } >> }\n", true},
        {"melody = { c'1 |\n << { \\voiceTwo c'2 d'2 } \\\\ { e'1 } >> }\n", false},
        {"melody = { c'1 |\n << \\oneVoice { c'2 d'2 } \\\\ { e'1 } >> }\n", false},
        {"melody = { c'1 |\n << { c'2 d'2 } \\\\ { e'2 \\oneVoice f'2 } >> }\n", false},
    };
    for (const Case& c : cases) {
        Lifting l = readStaff(c.text, 2);
        if (l.extraction.bars.size() != 2) continue;
        EXPECT_EQ(VoiceLift::canLift(l.staff.bars[1], l.extraction.bars[1], Fraction(1)), c.liftable) << c.text;
    }
}

TEST(VoiceLift, TiesIntoAnotherVoiceAreDropped) {
    Lifting l = readStaff("melody = { c'1 |\n  << { c'2 d'2 } \\\\ { e'2 f'2~ } >> | f'1 }\n", 3);
    auto lifted = VoiceLift::lift({l.staff}, {VoiceLift::Candidate{0, l.extraction}}, plainForm(3), {},
                                  *l.sketch->context);
    ASSERT_EQ(lifted.tracks.size(), 2u);
    EXPECT_FALSE(lifted.tracks[1].bars[1].events.back().isTied());
    const auto& findings = l.sketch->context->findings;
    ASSERT_EQ(findings.size(), 2u);
    EXPECT_EQ(findings[0].message, "melody: the tie in bar 2 of melodyTwo leads into another voice of the << >>, "
                                   "which ViruDaza does not join; it is dropped.");
    EXPECT_EQ(findings[0].code, FindingCode::voicesRead);
    EXPECT_EQ(findings[0].severity, Severity::warning);
    EXPECT_EQ(findings[0].line, 2);
    EXPECT_FALSE(findings[0].range);
    EXPECT_EQ(findings[1].message, "melody holds << >> in bar 2: it is read into the voice tracks melodyTwo, and the "
                                   "next write writes them so.");
}

TEST(VoiceLift, Spacers) {
    auto bases = [](const std::optional<std::vector<Event>>& events) {
        std::vector<std::int64_t> out;
        for (const Event& e : *events) out.push_back(e.duration->base);
        return out;
    };
    EXPECT_EQ(bases(VoiceLift::spacers(Fraction(3, 8))), (std::vector<std::int64_t>{4, 8}));
    EXPECT_TRUE(VoiceLift::spacers(Fraction(0))->empty());
    EXPECT_FALSE(VoiceLift::spacers(Fraction(-1, 4)));
    EXPECT_FALSE(VoiceLift::spacers(Fraction(1, 256)));
    EXPECT_FALSE(VoiceLift::spacers(Fraction(65)));
    EXPECT_EQ(VoiceLift::fillerBar(3, Fraction(3, 4), Meter(3, 4)).events[0].duration, Duration::filling(3, 4));
    EXPECT_EQ(VoiceLift::fillerBar(3, Fraction(1, 2), Meter(3, 4)).events[0].duration, Duration::half());
}

// ---- Voice directions read from the source ----

struct Staff2 {
    std::unique_ptr<Sketch> sketch;
    std::vector<Track> tracks;
    std::map<std::string, DirectionMap> written;
};

Staff2 readStaffOfTwo(const std::string& text, std::int64_t bars = 2) {
    Staff2 out{std::make_unique<Sketch>(text), {}, {}};
    for (const char* name : {"upper", "lower"}) {
        const Placement placement = std::string(name) == "upper" ? Placement::firstVoice : Placement::laterVoice;
        auto reading = readNamedTrack(*out.sketch, name, TrackKind::notes, Options(plainForm(bars), placement));
        EXPECT_TRUE(reading.track) << name << (out.sketch->findings().empty() ? "" : out.sketch->findings()[0].message);
        if (!reading.track) continue;
        out.written[name] = voiceDirectionsByEvent(*reading.extraction, *reading.track);
        out.tracks.push_back(*reading.track);
    }
    return out;
}

TEST(VoiceDirectionsRead, WrittenDirectionsByEvent) {
    Staff2 s = readStaffOfTwo("upper = { \\voiceOne \\voiceThree r4 c''2. | c''1 \\voiceTwo }\n"
                              "lower = { c'1 | c'1 }\n");
    EXPECT_EQ(s.written["upper"], (DirectionMap{{EventAddress{0, 0}, VoiceDirection::voiceThree}}));
    EXPECT_TRUE(s.written["lower"].empty());

    // A command inside a bar kept as written stays in its text.
    Staff2 k = readStaffOfTwo("upper = { c''1 | c''4 \\voiceTwo c''4 \\set Staff.midiInstrument = \"flute\" c''2 }\n"
                              "lower = { c'1 | c'1 }\n");
    ASSERT_TRUE(k.tracks[0].bars[1].verbatim);
    EXPECT_TRUE(k.written["upper"].empty());
}

TEST(VoiceDirectionsRead, StoredOnlyWhereTheyDifferFromTheInferred) {
    // The writer gives upper \oneVoice where lower rests in bar 2: written there, it is not stored.
    Staff2 s = readStaffOfTwo("upper = { \\voiceThree c''1 | \\oneVoice c''1 }\n"
                              "lower = { c'1 | s1 }\n");
    ASSERT_EQ(s.tracks.size(), 2u);
    EXPECT_EQ(s.written["upper"], (DirectionMap{{EventAddress{0, 0}, VoiceDirection::voiceThree},
                                                {EventAddress{1, 0}, VoiceDirection::oneVoice}}));
    auto tracks = recordVoiceDirections(s.written, s.tracks, plainForm(2));
    EXPECT_EQ(tracks[0].bars[0].events[0].voiceDirection, VoiceDirection::voiceThree);
    EXPECT_FALSE(tracks[0].bars[1].events[0].voiceDirection);
    // Without a form nothing is stored.
    EXPECT_EQ(recordVoiceDirections(s.written, s.tracks, std::nullopt), s.tracks);
    // A staff of one track is never touched.
    std::vector<Track> alone{s.tracks[0]};
    EXPECT_EQ(recordVoiceDirections({{"upper", s.written["upper"]}}, alone, plainForm(2)), alone);
}

TEST(VoiceDirectionsRead, RestatedOverridesAreRemoved) {
    // upper is written \oneVoice in bars 2 and 4, where lower rests; the writer restates the
    // \stemUp in force after the second one, and the reader removes it again.
    Staff2 s = readStaffOfTwo("upper = { c''1 | \\stemUp c''1 | c''1 | \\stemUp c''1 }\n"
                              "lower = { c'1 | s1 | c'1 | s1 }\n",
                              4);
    ASSERT_EQ(s.tracks.size(), 2u);
    EXPECT_EQ(s.tracks[0].bars[3].events[0].commands, std::vector<std::string>{"\\stemUp"});
    auto tracks = settleDirectionOverrides(s.tracks, plainForm(4));
    EXPECT_EQ(tracks[0].bars[1].events[0].commands, std::vector<std::string>{"\\stemUp"});
    EXPECT_TRUE(tracks[0].bars[3].events[0].commands.empty());
    EXPECT_EQ(settleDirectionOverrides(s.tracks, std::nullopt), s.tracks);
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/reader/song_builder.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "sketch/text/unicode_text.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

struct PhraseRun {
    SongBuilder::PhraseRead read;
    std::vector<Finding> findings;
    std::string text;

    // The text a finding's range covers.
    std::string rangeText(const Finding& finding) const {
        if (!finding.range) return "<none>";
        return text::sliceUtf16(text, static_cast<std::size_t>(finding.range->lowerBound),
                                static_cast<std::size_t>(finding.range->upperBound));
    }
};

// Reads the first assignment of the text as a phrase of the given kind.
PhraseRun readPhrase(const std::string& text, TrackKind kind = TrackKind::notes,
                     const std::set<std::string>& others = {}) {
    ParsedSource parsed = ASTParser::parseSource(Tokenizer::tokenize(text));
    BuildContext context(SpanIndex(text, parsed.tokens, parsed.spans));
    const auto* item = parsed.file.items.at(0).kind.get<VdTopLevelItem::Kind::Assignment>();
    SketchLayout::Source source{0, item->assignment, {}, std::nullopt, kind};
    SongBuilder::PhraseRead read = SongBuilder::readPhrase(source, others, context);
    return {std::move(read), std::move(context.findings), text};
}

TEST(PhraseVariables, Refusals) {
    struct Case {
        std::string text;
        TrackKind kind;
        std::string message;
        FindingCode code;
        std::int64_t line;
        std::optional<std::int64_t> bar;
        std::string range;  // the text under the finding's range
    };
    const std::string riff = "riff = { c'1 | }";
    const std::vector<Case> cases{
        {"sketchA = { c'1 | }", TrackKind::notes,
         "Line 1: The phrase name sketchA is not allowed: names beginning with sketch are reserved by the dialect.",
         FindingCode::invalidPhraseName, 1, std::nullopt, "sketchA = { c'1 | }"},
        {"riff = \"c d e\"", TrackKind::notes, "Line 1: Phrase riff must be a music block.", FindingCode::layout, 1,
         std::nullopt, "riff = \"c d e\""},
        {"riff = \\relative c' { c4 d e f | }", TrackKind::chords,
         "\\relative is not allowed in the Sketch dialect (line 1).", FindingCode::disallowedCommand, 1,
         std::nullopt, "\\relative c' { c4 d e f | }"},
        {"riff = \\relative x { c4 d e f | }", TrackKind::notes,
         "Line 1: \\relative needs a note name such as c', found 'x'.", FindingCode::layout, 1, std::nullopt,
         "\\relative x { c4 d e f | }"},
        {"riff = { c'1 | r1*4 | }", TrackKind::notes,
         "Line 1: Phrase riff holds a multi-bar event (r1*4); write one rest per bar.", FindingCode::layout, 1,
         std::nullopt, "r1*4"},
        {"riff = { r2*3 | }", TrackKind::notes,
         "Line 1: Phrase riff holds a multi-bar event (r1*4); write one rest per bar.", FindingCode::layout, 1,
         std::nullopt, "r2*3"},
        {"riff = { s1*2 | }", TrackKind::notes,
         "Line 1: Phrase riff holds a multi-bar event (s1*4); write one rest per bar.", FindingCode::layout, 1,
         std::nullopt, "s1*2"},
        {"riff = { R1*2 | }", TrackKind::notes,
         "Line 1: Phrase riff holds a multi-bar rest (R1*4); write one rest per bar, or use r1 | r1 |.",
         FindingCode::layout, 1, std::nullopt, "R1*2"},
        {"riff = {\n  c'1 |\n  \\clef bass c1 |\n}", TrackKind::notes,
         "Line 3: Phrase riff holds \\clef; a clef belongs to a track's own bar, so write that bar out in the track.",
         FindingCode::layout, 3, std::nullopt, "\\clef bass"},
        {"riff = { \\partial 4 c'4 | }", TrackKind::notes,
         "Line 1: Phrase riff holds \\partial; a pickup belongs in the form.", FindingCode::layout, 1, std::nullopt,
         "\\partial 4"},
        {"riff = { \\cadenzaOn c'1 \\cadenzaOff | }", TrackKind::notes,
         "Line 1: Phrase riff holds a cadenza command; a cadenza bar is written out in the track.",
         FindingCode::layout, 1, std::nullopt, "\\cadenzaOn"},
        {"riff = { \\transpose c d \\other }", TrackKind::notes,
         "Line 1: Phrase riff holds \\transpose; a phrase holds no use of another phrase.", FindingCode::layout, 1,
         std::nullopt, "\\transpose c d \\other"},
        {"riff = { \\repeat volta 2 { c'1 | } }", TrackKind::notes,
         "Line 1: Phrase riff holds \\repeat; a phrase holds whole bars only.", FindingCode::layout, 1, std::nullopt,
         "\\repeat volta 2 { c'1 | }"},
        {"riff = { c'1 | \\other }", TrackKind::notes,
         "Line 1: Phrase riff uses \\other; a phrase holds no other phrase.", FindingCode::layout, 1, std::nullopt,
         "\\other"},
        {"riff = {\n  \\key g \\major c'1 |\n}", TrackKind::notes,
         "Line 2: Phrase riff holds only bars; \\key, \\time and \\tempo belong in form.", FindingCode::layout, 2,
         std::nullopt, "\\key g \\major"},
        {"riff = { }", TrackKind::notes,
         "Line 1: Phrase riff holds bars only and at least one bar, each ending in |.", FindingCode::layout, 1,
         std::nullopt, "riff = { }"},
        {"riff = {\n  c'1 |\n  d'1\n}", TrackKind::notes,
         "Line 3: Phrase riff: bar 2 does not end in |; every bar of a phrase does.", FindingCode::layout, 3, 2,
         "d'1"},
        {riff, TrackKind::chords, "Phrase riff: bar 1 holds something a chords phrase cannot hold.",
         FindingCode::general, 1, std::nullopt, riff},
    };
    for (const Case& c : cases) {
        PhraseRun run = readPhrase(c.text, c.kind);
        EXPECT_FALSE(run.read.phrase) << c.text;
        ASSERT_EQ(run.findings.size(), 1u) << c.text;
        const Finding& f = run.findings[0];
        EXPECT_EQ(f.message, c.message) << c.text;
        EXPECT_EQ(f.code, c.code) << c.text;
        EXPECT_EQ(f.severity, Severity::error) << c.text;
        EXPECT_EQ(f.line, c.line) << c.text;
        EXPECT_EQ(f.bar, c.bar) << c.text;
        EXPECT_FALSE(f.track) << c.text;
        EXPECT_TRUE(f.error) << c.text;
        EXPECT_EQ(run.rangeText(f), c.range) << c.text;
    }
}

TEST(PhraseVariables, NameTakenByAnotherVariable) {
    PhraseRun run = readPhrase("melody = { c'1 | }", TrackKind::notes, {"melody", "words"});
    EXPECT_FALSE(run.read.phrase);
    ASSERT_EQ(run.findings.size(), 1u);
    EXPECT_EQ(run.findings[0].message,
              "Line 1: The phrase name melody is not allowed: another variable already has it.");
    EXPECT_EQ(run.findings[0].code, FindingCode::invalidPhraseName);
}

TEST(PhraseVariables, WalkRefusalKeepsTheExtraction) {
    PhraseRun run = readPhrase("riff = { c'4 \\tuplet 3/2 c'2 | }");
    EXPECT_FALSE(run.read.phrase);
    EXPECT_TRUE(run.read.extraction);
    ASSERT_EQ(run.findings.size(), 1u);
    EXPECT_EQ(run.findings[0].code, FindingCode::layout);
    EXPECT_EQ(run.findings[0].message, "Line 1: \\tuplet needs a braced list of notes.");
    EXPECT_EQ(run.rangeText(run.findings[0]), "\\tuplet 3/2 c'2");
}

TEST(PhraseVariables, ReadsBarsOfTheirOwnLength) {
    PhraseRun run = readPhrase("riff = { c'4 d' e' | f'2 g'4 | r4*1/2 }");
    ASSERT_EQ(run.findings.size(), 1u);  // the last bar lacks its |
    run = readPhrase("riff = { c'4 d' e' | f'2 g'4 | }");
    ASSERT_TRUE(run.read.phrase);
    EXPECT_TRUE(run.findings.empty());
    const Phrase& phrase = *run.read.phrase;
    EXPECT_EQ(phrase.name, "riff");
    EXPECT_EQ(phrase.kind, TrackKind::notes);
    ASSERT_EQ(phrase.bars.size(), 2u);
    EXPECT_EQ(phrase.bars[0].number, 1);
    EXPECT_EQ(phrase.bars[0].events.size(), 3u);
    EXPECT_EQ(phrase.bars[1].filledLength(), Fraction(3, 4));
    ASSERT_TRUE(run.read.extraction);
    EXPECT_TRUE(run.read.extraction->bars[1].complete);
}

TEST(PhraseVariables, ModesAndRelative) {
    PhraseRun chords = readPhrase("riff = \\chordmode { c1:m | g1 | }", TrackKind::chords);
    ASSERT_TRUE(chords.read.phrase) << (chords.findings.empty() ? "" : chords.findings[0].message);
    EXPECT_EQ(chords.read.phrase->kind, TrackKind::chords);
    EXPECT_EQ(chords.read.phrase->bars.size(), 2u);

    PhraseRun relative = readPhrase("riff = \\relative c' { c4 d e f | g1 | }");
    ASSERT_TRUE(relative.read.phrase);
    ASSERT_EQ(relative.findings.size(), 1u);
    const Finding& note = relative.findings[0];
    EXPECT_EQ(note.message, "Phrase riff is written \\relative: it is read as absolute pitches, and the next write "
                            "makes it absolute.");
    EXPECT_EQ(note.severity, Severity::info);
    EXPECT_EQ(note.code, FindingCode::relativeConverted);
    EXPECT_EQ(note.track, "riff");
    EXPECT_FALSE(note.error);
    EXPECT_EQ(relative.rangeText(note), "\\relative");
    PhraseRun absolute = readPhrase("riff = { c'4 d' e' f' | g'1 | }");
    ASSERT_TRUE(absolute.read.phrase);
    EXPECT_EQ(relative.read.phrase->bars, absolute.read.phrase->bars);
}

} // namespace
} // namespace ondrel::sketch

namespace ondrel::sketch {
namespace {

TEST(PhraseVariables, BarNotesAreLabelledWithThePhrase) {
    PhraseRun run = readPhrase("riff = {\n  c4 \\grace { c8. } d4 e f |\n  g1 |\n}");
    ASSERT_TRUE(run.read.phrase) << (run.findings.empty() ? "" : run.findings[0].message);
    EXPECT_TRUE(run.read.phrase->bars[0].verbatim);
    EXPECT_FALSE(run.read.phrase->bars[1].verbatim);
    ASSERT_EQ(run.findings.size(), 1u);
    const Finding& note = run.findings[0];
    EXPECT_EQ(note.message,
              "phrase riff: bar 1 is kept as written (it holds a grace note); the grid shows it read-only.");
    EXPECT_EQ(note.severity, Severity::info);
    EXPECT_EQ(note.code, FindingCode::verbatimBar);
    EXPECT_EQ(note.line, 2);
    EXPECT_EQ(note.bar, 1);
    EXPECT_FALSE(note.track);
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/reader/parse_result.hpp"
#include "sketch/reader/sketch_layout.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "test_texts.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

using Role = SketchLayout::Role;

struct LaidOut {
    SketchLayout layout;
    std::vector<Finding> findings;
};

LaidOut layOut(const std::string& text) {
    ParsedSource parsed = ASTParser::parseSource(Tokenizer::tokenize(text));
    BuildContext context(SpanIndex(text, parsed.tokens, parsed.spans));
    SketchLayout layout = SketchLayout::read(parsed.file, context);
    return {std::move(layout), std::move(context.findings)};
}

std::vector<std::string> trackNames(const SketchLayout& layout) {
    std::vector<std::string> out;
    for (const auto& s : layout.tracks) out.push_back(s.assignment.name);
    return out;
}

TEST(SketchLayout, WithoutScoreEveryUsableMusicAssignmentIsATrack) {
    LaidOut r = layOut(sketchHead +
                       "form = { s1 }\n"
                       "melody = { c'1 }\n"
                       "harmony = \\chordmode { c1 }\n"
                       "kit = \\drummode { bd1 }\n"
                       "bassline = \\figuremode { <6>1 }\n"
                       "words = \\lyricmode { la }\n"
                       "violin2 = { c1 }\n"
                       "sketchChordNames = \\chordmode { c1 }\n");
    EXPECT_EQ(r.layout.roles,
              (std::vector<Role>{Role::version, Role::language, Role::form, Role::track, Role::track, Role::track,
                                 Role::track, Role::lyrics, Role::unknown, Role::exceptionNames}));
    ASSERT_EQ(r.layout.tracks.size(), 4u);
    EXPECT_EQ(r.layout.tracks[0].kind, TrackKind::notes);
    EXPECT_EQ(r.layout.tracks[1].kind, TrackKind::chords);
    EXPECT_EQ(r.layout.tracks[2].kind, TrackKind::drums);
    EXPECT_EQ(r.layout.tracks[3].kind, TrackKind::figures);
    EXPECT_TRUE(r.layout.lyricsSources.count("words"));
    EXPECT_FALSE(r.layout.plan.hasScore);
    ASSERT_TRUE(r.layout.form);
    EXPECT_EQ(r.layout.form->index, 2);
}

TEST(SketchLayout, WithScoreRolesPhrasesTrackOrderAndTrackComments) {
    const std::string text = sketchHead +
                             "\\header { title = \"T\" }\n"             // 3
                             "form = { s1 }\n"                          // 4
                             "riff = { c'1 }\n"                         // 5
                             "% sketch: range=c-g''\n"                  // 6
                             "melody = { c'1 }\n"                       // 7
                             "% sketch: transposition=bf\n"             // 8
                             "\n"                                       // 9
                             "bass = { c1 }\n"                          // 10
                             "stray = { c1 }\n"                         // 11
                             "\\score { << \\new Staff = \"bass\" << \\form \\bass >> "
                             "\\new Staff = \"melody\" << \\form \\melody >> >> }\n";
    LaidOut r = layOut(text);
    EXPECT_EQ(r.layout.roles, (std::vector<Role>{Role::version, Role::language, Role::header, Role::form,
                                                 Role::phrase, Role::track, Role::track, Role::unknown, Role::score}));
    EXPECT_EQ(trackNames(r.layout), (std::vector<std::string>{"bass", "melody"}));
    ASSERT_EQ(r.layout.phrases.size(), 1u);
    EXPECT_EQ(r.layout.phrases[0].kind, TrackKind::notes);
    ASSERT_TRUE(r.layout.tracks[1].trackComment);
    EXPECT_EQ(r.layout.tracks[1].trackComment->position.line, 6);
    EXPECT_FALSE(r.layout.tracks[0].trackComment) << "a comment two lines above is no track comment";
    EXPECT_EQ(r.layout.headerLine, 3);
    EXPECT_EQ(r.layout.headerIndex, 2);
    EXPECT_EQ(r.layout.plan.contexts.size(), 2u);
    // The stray variable the score does not play is reported on its own.
    EXPECT_EQ(findingMessages(r.findings),
              (std::vector<std::string>{
                  "Line 11: stray is not played by the \\score: a track is a variable the \\score places in a Staff, "
                  "ChordNames, DrumStaff or FiguredBass context. Add its staff or remove the variable."}));
    EXPECT_EQ(r.findings[0].code, FindingCode::unknownVariable);
}

TEST(SketchLayout, SecondSingleItemsAreUnknown) {
    LaidOut r = layOut("\\version \"2.24.0\"\n\\version \"2.24.0\"\n\\header { }\n\\header { }\n"
                       "form = { s1 }\nform = { s1 }\n");
    EXPECT_EQ(r.layout.roles, (std::vector<Role>{Role::version, Role::unknown, Role::header,
                                                 Role::unknown, Role::form, Role::unknown}));
}

TEST(SketchLayout, ExceptionNamesAreNeverTracksAndUnattachedLyricsAreUnknown) {
    LaidOut r = layOut(sketchHead +
                       "form = { s1 }\nmelody = { c'1 }\nverse = \\lyricmode { la }\n"
                       "sketchChordNames = \\chordmode { c1 }\n"
                       "\\score { << \\new Staff = \"melody\" << \\form \\melody >> "
                       "\\new ChordNames = \"sketchChordNames\" << \\form \\sketchChordNames >> >> }\n");
    EXPECT_EQ(r.layout.roles, (std::vector<Role>{Role::version, Role::language, Role::form, Role::track,
                                                 Role::unknown, Role::exceptionNames, Role::score}));
    EXPECT_EQ(trackNames(r.layout), (std::vector<std::string>{"melody"}));
}

TEST(ScoreChecks, Findings) {
    struct Case {
        std::string name;
        std::string body;   // between the form and the score
        std::string score;  // inside \score { << ... >> }
        std::vector<std::string> messages;
        FindingCode code;
    };
    const std::string melodyStaff = "\\new Staff = \"melody\" << \\form \\melody >> ";
    const std::vector<Case> cases{
        {"unassigned", "melody = { c'1 }\n",
         melodyStaff + "\\new Staff \\with { midiInstrument = \"flute\" } { \\flute }",
         {"Line 5: The \\score plays flute, but no flute = … is assigned."}, FindingCode::unknownVariable},
        {"chords written as notes", "harmony = { c1 g1 }\n", "\\new ChordNames = \"harmony\" << \\form \\harmony >>",
         {"Line 4: harmony is played by a ChordNames but written as plain notes; a ChordNames takes \\chordmode."},
         FindingCode::layout},
        {"notes written as chords", "bass = \\chordmode { c1 }\n", "\\new Staff = \"bass\" << \\form \\bass >>",
         {"Line 4: bass is played by a Staff but written as \\chordmode; a Staff takes plain notes."},
         FindingCode::layout},
        {"relative on chords staff", "harmony = \\relative c' { c1 }\n",
         "\\new ChordNames = \"harmony\" << \\form \\harmony >>", {}, FindingCode::layout},
        {"unusable name", "violinTwo = { c1 }\nviolin2 = \\chordmode { c1 }\n",
         "\\new Staff = \"violinTwo\" << \\form \\violinTwo >> \\new Staff = \"violin2\" << \\form \\violin2 >>",
         {"\"violin2\" is not a usable track name: tracks are named with letters only (no digits, spaces or "
          "symbols)."},
         FindingCode::invalidTrackName},
        {"lyrics without voice", "melody = { c'1 }\nwords = \\lyricmode { la }\n",
         "\\new Staff { \\melody } \\new Lyrics \\lyricsto \"melody\" \\words",
         {"Line 6: \\lyricsto \"melody\" needs the staff to hold \\new Voice = \"melody\"; write it as \\new Staff = "
          "\"melody\" \\with { … } \\new Voice = \"melody\" << \\form \\melody >>."},
         FindingCode::lyricsTarget},
        {"lyrics with voice", "melody = { c'1 }\nwords = \\lyricmode { la }\n",
         "\\new Staff = \"melody\" \\new Voice = \"melody\" << \\form \\melody >> \\new Lyrics \\lyricsto \"melody\" "
         "\\words",
         {}, FindingCode::layout},
        {"lyrics on chords", "harmony = \\chordmode { c1 }\nwords = \\lyricmode { la }\n",
         "\\new ChordNames = \"harmony\" << \\form \\harmony >> \\new Lyrics \\lyricsto \"harmony\" \\words",
         {"Line 6: Lyrics attach to a notes track; harmony is a chords track."}, FindingCode::lyricsTarget},
        {"lyrics to nothing", "melody = { c'1 }\nwords = \\lyricmode { la }\n",
         melodyStaff + "\\new Lyrics \\lyricsto \"tune\" \\words",
         {"Line 6: These lyrics attach to \"tune\", but the song has no track of that name."},
         FindingCode::lyricsTarget},
        {"lyrics twice", "melody = { c'1 }\nalto = { c'1 }\nwords = \\lyricmode { la }\n",
         "\\new Staff = \"melody\" \\new Voice = \"melody\" << \\form \\melody >> \\new Lyrics \\lyricsto \"melody\" "
         "\\words \\new Staff = \"alto\" \\new Voice = \"alto\" << \\form \\alto >> \\new Lyrics \\lyricsto \"alto\" "
         "\\words",
         {"Line 7: words is attached more than once; a lyrics variable belongs to one track."}, FindingCode::layout},
        {"piano staff of one", "right = { c'1 }\n", "\\new PianoStaff << \\new Staff = \"right\" << \\form \\right >> >>",
         {"Line 5: A PianoStaff needs two or more staves."}, FindingCode::groupShape},
        {"piano staff of five", "one = { c1 }\ntwo = { c1 }\nthree = { c1 }\nfour = { c1 }\nfive = { c1 }\n",
         "\\new PianoStaff << \\new Staff = \"one\" << \\form \\one >> \\new Staff = \"two\" << \\form \\two >> "
         "\\new Staff = \"three\" << \\form \\three >> \\new Staff = \"four\" << \\form \\four >> "
         "\\new Staff = \"five\" << \\form \\five >> >>",
         {"Line 9: A PianoStaff holds two to four staves, not 5."}, FindingCode::groupShape},
        {"choir with chord names", "sop = { c'1 }\nharmony = \\chordmode { c1 }\n",
         "\\new ChoirStaff << \\new Staff = \"sop\" << \\form \\sop >> \\new ChordNames = \"harmony\" << \\form "
         "\\harmony >> \\new Staff = \"alto\" << \\form \\alto >> >>",
         {"Line 6: The \\score plays alto, but no alto = … is assigned.",
          "Line 6: A ChoirStaff cannot hold the ChordNames context harmony; groups hold staves."},
         FindingCode::unknownVariable},
        {"midi block", "melody = { c'1 }\n", melodyStaff + ">>\n\\midi { } <<",
         {"\\midi is not allowed in the Sketch dialect (line 6)."}, FindingCode::disallowedCommand},
    };
    for (const Case& c : cases) {
        LaidOut r = layOut(sketchHead + "form = { s1 }\n" + c.body + "\\score { << " + c.score + " >> }\n");
        EXPECT_EQ(findingMessages(r.findings), c.messages) << c.name;
        if (!c.messages.empty() && !r.findings.empty()) {
            EXPECT_EQ(r.findings[0].code, c.code) << c.name;
        }
        for (const Finding& f : r.findings) {
            EXPECT_EQ(f.severity, Severity::error) << c.name;
            EXPECT_TRUE(f.range) << c.name;
        }
    }
}

TEST(ScoreChecks, InvalidNameIsPlacedOnTheAssignmentWithTheTrack) {
    LaidOut r = layOut(sketchHead + "form = { s1 }\nviolin2 = { c1 }\n\\score { \\new Staff = \"violin2\" << \\form "
                              "\\violin2 >> }\n");
    ASSERT_EQ(r.findings.size(), 1u);
    EXPECT_EQ(r.findings[0].line, 4);
    EXPECT_EQ(r.findings[0].track, "violin2");
    EXPECT_EQ(r.findings[0].code, FindingCode::invalidTrackName);
    ASSERT_TRUE(r.findings[0].range);
    EXPECT_EQ(r.findings[0].range->lowerBound, static_cast<std::int64_t>(sketchHead.size() + 14));
}

TEST(ScoreChecks, BracketStavesMustBeAdjacent) {
    // bass is played first by a staff outside the bracket, so the bracket's staves stand at 2 and 0.
    const std::string text = sketchHead +
                             "form = { s1 }\nbass = { c1 }\nmid = { c1 }\nupper = { c1 }\n"
                             "\\score { << \\new Staff = \"bass\" << \\form \\bass >> "
                             "\\new Staff = \"mid\" << \\form \\mid >> "
                             "\\new PianoStaff << \\new Staff = \"upper\" << \\form \\upper >> "
                             "\\new Staff = \"bass\" << \\form \\bass >> >> >> }\n";
    LaidOut r = layOut(text);
    EXPECT_EQ(findingMessages(r.findings),
              (std::vector<std::string>{
                  "Line 7: bass is played more than once; a track has one staff.",
                  "Line 7: The staves of this PianoStaff (upper, bass) must be next to each other in the score."}));
    EXPECT_EQ(r.findings[1].code, FindingCode::groupShape);
}

TEST(SketchLayout, VariableAndPhraseRangesTakeTheLastSource) {
    const std::string text = sketchHead + "form = { s1 }\nriff = { c1 }\nriff = { d1 }\nmelody = { c'1 }\n"
                                    "words = \\lyricmode { la }\n";
    ParsedSource parsed = ASTParser::parseSource(Tokenizer::tokenize(text));
    BuildContext context(SpanIndex(text, parsed.tokens, parsed.spans));
    SketchLayout layout = SketchLayout::read(parsed.file, context);
    // Without a score every music assignment after the form is a track: no phrases here.
    EXPECT_TRUE(layout.phrases.empty());
    auto range = layout.variableRange("words", context.spans);
    ASSERT_TRUE(range);
    EXPECT_EQ(context.spans.line(range->lowerBound), 7);
    auto riff = layout.variableRange("riff", context.spans);
    ASSERT_TRUE(riff);
    EXPECT_EQ(context.spans.line(riff->lowerBound), 5);
    EXPECT_FALSE(layout.variableRange("nothing", context.spans));
}

} // namespace
} // namespace ondrel::sketch

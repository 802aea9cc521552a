// Reading whole sketches through the read entry: the fixtures, the findings of the layout,
// the form and the assembly, syntax errors, and every prefix of a valid sketch.

#include "sketch/validation/parse_sketch.hpp"
#include "sketch/reader/song_builder.hpp"
#include "sketch/text/unicode_text.hpp"
#include "test_texts.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace ondrel::sketch {
namespace {

std::string fixtureText(const std::string& name) {
    std::ifstream in(std::string(ONDREL_TEST_FIXTURES) + "/sketches/" + name);
    EXPECT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<const Finding*> errorsOf(const ParseResult& result) {
    std::vector<const Finding*> out;
    for (const Finding& f : result.findings) {
        if (f.severity == Severity::error) out.push_back(&f);
    }
    return out;
}

std::string describe(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings) out += "\n  " + std::to_string(f.line) + ": " + f.message;
    return out;
}

const std::string melodyScore = "\\score { \\new Staff = \"melody\" << \\form \\melody >> }\n";

// The text covered by a finding's range.
std::string rangeText(const ParseResult& result, const Finding& finding) {
    if (!finding.range) return "";
    return text::sliceUtf16(result.text, static_cast<std::size_t>(finding.range->lowerBound),
                            static_cast<std::size_t>(finding.range->upperBound));
}

TEST(SongReading, FindingsOfTheReadAndTheirPlaces) {
    struct Case {
        std::string name;
        std::string text;
        std::string message;
        FindingCode code;
        std::int64_t line;
        std::string rangeText;  // what the finding's range covers
    };
    const std::vector<Case> cases{
        {"empty file", "", "Line 1: The file is empty; expected \\version.", FindingCode::layout, 1, ""},
        {"blocks out of order",
         sketchHead + "melody = { c'1 }\nform = { s1 }\n" + melodyScore,
         "Line 3: melody is not played by the \\score: a track is a variable the \\score places in a Staff, ChordNames, "
         "DrumStaff or FiguredBass context. Add its staff or remove the variable.",
         FindingCode::unknownVariable, 3, "melody = { c'1 }"},
        {"score before the tracks", sketchHead + "form = { s1 }\n\\score { }\nmelody = { c'1 }\n",
         "Line 4: \\score is out of order; expected a track variable the \\score plays.", FindingCode::layout, 4,
         "\\score { }"},
        {"header field of the earlier format",
         sketchHead + "\\header {\n  title = \"T\"\n  sketchFormat = \"2\"\n}\nform = { s1 }\nmelody = { c'1 }\n" + melodyScore,
         "Line 5: This sketch was written by an earlier Ondrel; convert it with brennic.", FindingCode::layout, 5,
         "sketchFormat = \"2\""},
        {"form without bars", sketchHead + "form = { }\nmelody = { c'1 }\n" + melodyScore, "Line 1: The form has no bars.",
         FindingCode::layout, 1, "form = { }"},
        {"midi inside the score", sketchHead + "form = { s1 }\nmelody = { c'1 }\n\\score {\n  \\new Staff = \"melody\" << "
                                         "\\form \\melody >>\n  \\midi { }\n}\n",
         "\\midi is not allowed in the Sketch dialect (line 7).", FindingCode::disallowedCommand, 7, "\\midi"},
    };
    for (const Case& c : cases) {
        ParseResult r = parseSketch(c.text);
        auto errors = errorsOf(r);
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(errors[0]->message, c.message) << c.name << describe(r.findings);
        EXPECT_EQ(errors[0]->code, c.code) << c.name;
        EXPECT_EQ(errors[0]->line, c.line) << c.name;
        EXPECT_EQ(rangeText(r, *errors[0]), c.rangeText) << c.name;
        EXPECT_FALSE(r.song) << c.name;
    }
}

TEST(SongReading, UnknownItemsAfterAnOrderRefusalAreReportedOnTheirOwn) {
    ParseResult r = parseSketch("\\version \"2.24.0\"\n\\language \"italiano\"\nform = { s1 }\nmelody = { c'1 }\n"
                                "foo = { c4 }\n" +
                                melodyScore);
    ASSERT_EQ(r.findings.size(), 2u) << describe(r.findings);
    EXPECT_EQ(r.findings[0].message, "Line 2: \\language must be \"english\", not \"italiano\".");
    EXPECT_EQ(r.findings[0].code, FindingCode::layout);
    EXPECT_EQ(r.findings[1].message,
              "Line 5: foo is not played by the \\score: a track is a variable the \\score places in a Staff, "
              "ChordNames, DrumStaff or FiguredBass context. Add its staff or remove the variable.");
    EXPECT_EQ(r.findings[1].code, FindingCode::unknownVariable);
    EXPECT_EQ(rangeText(r, r.findings[1]), "foo = { c4 }");
    EXPECT_FALSE(r.song);
    EXPECT_TRUE(r.form) << "the form is read all the same";
}

TEST(SongReading, WithoutAHeaderTheHeaderIsEmptyAndAFailedHeaderIsNone) {
    ParseResult plain = parseSketch(sketchHead + "form = { s1 }\nmelody = { c'1 }\n" + melodyScore);
    ASSERT_TRUE(plain.header);
    EXPECT_EQ(*plain.header, SongHeader{});
    ParseResult failed =
        parseSketch(sketchHead + "\\header { sketchRoot = \"4\" }\nform = { s1 }\nmelody = { c'1 }\n" + melodyScore);
    EXPECT_FALSE(failed.header);
    ASSERT_TRUE(failed.form) << "the form is still read";
}

TEST(SongReading, SyntaxErrorsKeepWhatWasReadBeforeThem) {
    // The parser stops at the unclosed score: header and form were read, the one finding is
    // the syntax error, with an empty range at the end of the text.
    const std::string text = sketchHead + "\\header { title = \"T\" }\nform = { s1 }\nmelody = { c'1 }\n\\score { <<";
    ParseResult r = parseSketch(text);
    ASSERT_EQ(r.findings.size(), 1u) << describe(r.findings);
    EXPECT_EQ(r.findings[0].code, FindingCode::syntax);
    EXPECT_EQ(r.findings[0].severity, Severity::error);
    EXPECT_FALSE(r.song);
    ASSERT_TRUE(r.header);
    EXPECT_EQ(r.header->title, "T");
    EXPECT_TRUE(r.form);
    ASSERT_TRUE(r.findings[0].range);
    EXPECT_EQ(r.findings[0].range->upperBound, static_cast<std::int64_t>(text.size()));

    // A tokenizer error: one finding, no song.
    ParseResult unterminated = parseSketch(sketchHead + "\\header { title = \"T }\n");
    ASSERT_EQ(unterminated.findings.size(), 1u);
    EXPECT_EQ(unterminated.findings[0].code, FindingCode::syntax);
    EXPECT_EQ(unterminated.findings[0].line, 3);
    EXPECT_FALSE(unterminated.song);
}

// Reads the prefixes of text whose length is a multiple of step, and every prefix
// within the last 32 bytes, where a song first becomes possible.
void expectPrefixesReadWithoutCrashing(const std::string& text, std::size_t step) {
    ASSERT_FALSE(text.empty());
    for (std::size_t length = 0; length <= text.size(); ++length) {
        if (length % step != 0 && length + 32 < text.size()) continue;
        ParseResult r = parseSketch(text.substr(0, length));
        EXPECT_EQ(r.text.size(), length);
        if (length < text.size() && r.song) {
            // A prefix can only give a song when all that is missing is closing white space.
            EXPECT_EQ(text.find_first_not_of(" \n", length), std::string::npos) << length;
        }
        for (const Finding& f : r.findings) {
            if (!f.range) continue;
            EXPECT_LE(f.range->lowerBound, f.range->upperBound) << length;
            EXPECT_LE(f.range->upperBound, static_cast<std::int64_t>(length)) << length;
        }
    }
}

TEST(SongReading, EveryPrefixOfAValidSketchReadsWithoutCrashing) {
    // Every prefix of a short sketch with voices; every 7th of a longer lead sheet.
    expectPrefixesReadWithoutCrashing(fixtureText("voices_in_bars.vd"), 1);
    expectPrefixesReadWithoutCrashing(fixtureText("lead_sheet.vd"), 7);
}

TEST(SongReading, GroupsWithLiftedVoices) {
    std::vector<TrackGroup> groups{TrackGroup{TrackGroup::Kind::pianoStaff, "Piano", {"right", "left"}},
                                   TrackGroup{TrackGroup::Kind::choirStaff, std::nullopt, {"sop", "alto"}}};
    EXPECT_EQ(groupsWithLiftedVoices(groups, {}), groups);
    auto lifted = groupsWithLiftedVoices(groups, {{"right", {"rightTwo", "rightThree"}}, {"alto", {"altoTwo"}}});
    ASSERT_EQ(lifted.size(), 2u);
    EXPECT_EQ(lifted[0].members, (std::vector<std::string>{"right", "rightTwo", "rightThree", "left"}));
    EXPECT_EQ(lifted[0].name, "Piano");
    EXPECT_EQ(lifted[0].kind, TrackGroup::Kind::pianoStaff);
    EXPECT_EQ(lifted[1].members, (std::vector<std::string>{"sop", "alto", "altoTwo"}));
}

// Reads a fixture and expects a song with no error finding.
ParseResult readFixture(const std::string& name) {
    ParseResult r = parseSketch(fixtureText(name));
    EXPECT_TRUE(errorsOf(r).empty()) << name << describe(r.findings);
    EXPECT_TRUE(r.song) << name;
    return r;
}

std::vector<std::string> variables(const Song& song) {
    std::vector<std::string> out;
    for (const Track& t : song.tracks) out.push_back(t.variableName + (t.isVoice ? "*" : ""));
    return out;
}

const Track& trackNamed(const Song& song, const std::string& name) {
    for (const Track& t : song.tracks) {
        if (t.variableName == name) return t;
    }
    ADD_FAILURE() << "no track " << name;
    return song.tracks.front();
}

TEST(SketchFixtures, LeadSheet) {
    ParseResult r = readFixture("lead_sheet.vd");
    ASSERT_TRUE(r.song);
    const Song& song = *r.song;
    EXPECT_EQ(song.header.title, "Harbour Lights");
    EXPECT_EQ(song.header.extras.front(), (HeaderExtra{"composer", "\"M. Okafor\""}));  // kept as written
    ASSERT_EQ(song.form.sections.size(), 2u);
    EXPECT_EQ(song.form.sections[0].label, "Verse");
    EXPECT_EQ(song.form.sections[0].bars, (BarRange{1, 5}));
    EXPECT_EQ(song.form.sections[0].key, Key(14, "major"));
    EXPECT_EQ(song.form.sections[0].tempo.bpm, 100);
    EXPECT_EQ(song.form.sections[1].label, "Chorus");
    EXPECT_EQ(song.form.sections[1].bars, (BarRange{6, 9}));
    EXPECT_EQ(song.form.barCount(), 9);
    // The verse is played twice with two endings: 3 + 1 + 3 + 1 + 4 bars.
    EXPECT_EQ(song.form.playback().bars.size(), 12u);
    EXPECT_EQ(variables(song), (std::vector<std::string>{"harmony", "melody", "kit"}));
    const Track& melody = trackNamed(song, "melody");
    EXPECT_EQ(melody.kind, TrackKind::notes);
    EXPECT_EQ(melody.bars.size(), 9u);
    EXPECT_EQ(melody.bars[0].events.size(), 4u);
    EXPECT_EQ(melody.metadata.sound, "flute");
    ASSERT_TRUE(melody.metadata.range);
    EXPECT_EQ(melody.metadata.range->lowerBound, Pitch(1, 0, 4));  // d'
    EXPECT_EQ(melody.metadata.range->upperBound, Pitch(2, 0, 5));  // e
    EXPECT_EQ(r.trackMetadata.at("melody"), melody.metadata);
    EXPECT_EQ(trackNamed(song, "harmony").kind, TrackKind::chords);
    EXPECT_EQ(trackNamed(song, "kit").kind, TrackKind::drums);
    EXPECT_EQ(r.writtenKeys, (std::map<std::int64_t, Key>{{0, Key(14, "major")}}));
    ASSERT_EQ(song.lyrics.size(), 1u);
    EXPECT_EQ(song.lyrics[0].variableName, "verse");
    EXPECT_EQ(song.lyrics[0].track, "melody");
    ASSERT_EQ(song.keptBlocks.size(), 1u);
    EXPECT_EQ(song.keptBlocks[0].blockName(), "paper");
    EXPECT_EQ(song.keptBlocks[0].anchor, KeptBlock::Anchor::afterHeader);
}

TEST(SketchFixtures, PianoPieceWithAVoicedStaff) {
    ParseResult r = readFixture("piano_piece.vd");
    ASSERT_TRUE(r.song);
    const Song& song = *r.song;
    EXPECT_EQ(song.form.pickup, Duration::quarter());
    ASSERT_EQ(song.form.sections.size(), 2u);
    EXPECT_EQ(song.form.sections[0].meter, Meter(3, 4));
    EXPECT_EQ(song.form.sections[1].key, Key(18, "minor"));
    EXPECT_EQ(song.form.sections[1].tempo.text, "Calmer");
    EXPECT_EQ(song.form.sections[1].tempo.bpm, 72);
    ASSERT_EQ(song.form.tempoMarks.size(), 1u);
    EXPECT_EQ(song.form.tempoMarks[0].beforeBar, 8);
    EXPECT_EQ(variables(song), (std::vector<std::string>{"right", "left", "leftTwo*"}));
    ASSERT_EQ(song.groups.size(), 1u);
    EXPECT_EQ(song.groups[0].kind, TrackGroup::Kind::pianoStaff);
    EXPECT_EQ(song.groups[0].name, "Piano");
    EXPECT_EQ(song.groups[0].members, (std::vector<std::string>{"right", "left", "leftTwo"}));
    EXPECT_EQ(trackNamed(song, "left").metadata.sound, "acoustic grand");
    EXPECT_EQ(trackNamed(song, "leftTwo").metadata.sound, "acoustic grand") << "a voice track takes its staff's settings";
    EXPECT_EQ(song.header.extras.size(), 1u);
}

TEST(SketchFixtures, BandWithPhrasesUsesUnfoldsAndChordExceptions) {
    ParseResult r = readFixture("band_with_phrases.vd");
    ASSERT_TRUE(r.song);
    const Song& song = *r.song;
    ASSERT_EQ(song.phrases.size(), 2u);
    EXPECT_EQ(song.phrases[0].name, "riff");
    EXPECT_EQ(song.phrases[0].bars.size(), 2u);
    EXPECT_EQ(song.phrases[1].name, "groove");
    EXPECT_EQ(song.phrases[1].kind, TrackKind::drums);
    EXPECT_EQ(variables(song), (std::vector<std::string>{"harmony", "guitar", "bass", "beat"}));
    const Track& guitar = trackNamed(song, "guitar");
    EXPECT_EQ(guitar.bars.size(), 8u);
    EXPECT_EQ(guitar.usedPhraseNames(), (std::vector<std::string>{"riff"}));
    EXPECT_EQ(guitar.placedUses().size(), 3u);
    ASSERT_TRUE(guitar.metadata.transposition);
    EXPECT_EQ(*guitar.metadata.transposition, Pitch(0, 0, 2));  // c,
    EXPECT_EQ(guitar.metadata.follows, TrackFollows::chord);
    // The transposed use sounds a whole tone higher than the phrase.
    EXPECT_NE(guitar.bars[2].events[0], guitar.bars[0].events[0]);
    EXPECT_EQ(trackNamed(song, "beat").bars.size(), 8u);
    EXPECT_EQ(trackNamed(song, "beat").usedPhraseNames(), (std::vector<std::string>{"groove"}));
    ASSERT_EQ(song.groups.size(), 1u);
    EXPECT_EQ(song.groups[0].kind, TrackGroup::Kind::staffGroup);
    EXPECT_EQ(song.groups[0].members, (std::vector<std::string>{"guitar", "bass"}));
    ASSERT_EQ(song.keptBlocks.size(), 1u);
    EXPECT_EQ(song.keptBlocks[0].anchor, KeptBlock::Anchor::beforeScore);
}

TEST(SketchFixtures, ChoirWithLyricsAndFiguredBass) {
    ParseResult r = readFixture("choir.vd");
    ASSERT_TRUE(r.song);
    const Song& song = *r.song;
    EXPECT_EQ(variables(song), (std::vector<std::string>{"soprano", "alto", "tenor", "bass", "continuo"}));
    ASSERT_EQ(song.form.sections.size(), 2u);
    EXPECT_EQ(song.form.sections[1].meter, Meter(2, 4));
    EXPECT_EQ(song.form.sections[1].bars, (BarRange{5, 6}));
    EXPECT_FALSE(song.form.sections[1].label);
    EXPECT_EQ(trackNamed(song, "continuo").kind, TrackKind::figures);
    ASSERT_EQ(song.groups.size(), 1u);
    EXPECT_EQ(song.groups[0].kind, TrackGroup::Kind::choirStaff);
    EXPECT_EQ(song.groups[0].members.size(), 4u);
    ASSERT_EQ(song.lyrics.size(), 1u);
    EXPECT_EQ(song.lyrics[0].track, "soprano");
    EXPECT_EQ(trackNamed(song, "soprano").metadata.sound, "choir aahs");
}

TEST(SketchFixtures, VoicesInBarsAreLiftedUnlessAskedNotTo) {
    ParseResult r = readFixture("voices_in_bars.vd");
    ASSERT_TRUE(r.song);
    EXPECT_EQ(variables(*r.song), (std::vector<std::string>{"melody", "melodyTwo*"}));
    const Finding* note = nullptr;
    for (const Finding& f : r.findings) {
        if (f.code == FindingCode::voicesRead) note = &f;
    }
    ASSERT_TRUE(note);
    EXPECT_EQ(note->message, "melody holds << >> in 2 bars from bar 2: it is read into the voice tracks melodyTwo, "
                             "and the next write writes them so.");
    EXPECT_EQ(note->severity, Severity::info);
    EXPECT_EQ(note->bar, 2);

    ParseResult kept = parseSketch(fixtureText("voices_in_bars.vd"), ReadOptions::noVoiceLift());
    ASSERT_TRUE(kept.song) << describe(kept.findings);
    EXPECT_EQ(variables(*kept.song), (std::vector<std::string>{"melody"}));
    EXPECT_TRUE(kept.song->tracks[0].bars[1].isVerbatim());
}

TEST(SketchFixtures, Minimal) {
    ParseResult r = readFixture("minimal.vd");
    ASSERT_TRUE(r.song);
    ASSERT_EQ(r.song->tracks.size(), 1u);
    EXPECT_EQ(r.song->tracks[0].bars.size(), 1u);
    EXPECT_EQ(r.song->form.sections[0].tempo, Tempo::standard());
    EXPECT_TRUE(r.findings.empty()) << describe(r.findings);
}

TEST(SongReading, AssemblyFindings) {
    struct Case {
        std::string name;
        std::string text;
        ReadOptions options;
        std::string message;
        FindingCode code;
        std::int64_t line;
        std::string rangeText;
    };
    const std::string earlierHeader =
        "\\header {\n  sketchFormat = \"2\"\n  sketchScale = \"major\"\n  sketchRoot = \"0\"\n}\n";
    const std::vector<Case> cases{
        {"unused generated key mode",
         sketchHead + earlierHeader + "modeA = #`((0 . 0))\nform = { \\key c \\major s1 }\nmelody = { c'1 }\n" + melodyScore,
         ReadOptions::earlierFormat(), "Line 8: Unused generated key mode modeA: no \\key uses it.",
         FindingCode::layout, 8, "modeA = #`((0 . 0))"},
        {"duplicate track", sketchHead + "form = { s1 }\nmelody = { c'1 }\nmelody = { d'1 }\n" + melodyScore, ReadOptions(),
         "Track melody appears more than once.", FindingCode::duplicateTrack, 5, "melody = { d'1 }"},
    };
    for (const Case& c : cases) {
        ParseResult r = parseSketch(c.text, c.options);
        auto errors = errorsOf(r);
        ASSERT_FALSE(errors.empty()) << c.name;
        EXPECT_EQ(errors[0]->message, c.message) << c.name << describe(r.findings);
        EXPECT_EQ(errors[0]->code, c.code) << c.name;
        EXPECT_EQ(errors[0]->line, c.line) << c.name;
        EXPECT_EQ(rangeText(r, *errors[0]), c.rangeText) << c.name;
        EXPECT_FALSE(r.song) << c.name;
    }
}

TEST(SongReading, TrackSettingsAreKeptWhenTheTrackFails) {
    ParseResult r = parseSketch(sketchHead + "form = { s1 }\n% sketch: range=c-c''\nmelody = { c'2 }\n" + melodyScore);
    EXPECT_FALSE(r.song);
    ASSERT_TRUE(r.trackMetadata.count("melody")) << describe(r.findings);
    EXPECT_TRUE(r.trackMetadata.at("melody").range);
}

} // namespace
} // namespace ondrel::sketch

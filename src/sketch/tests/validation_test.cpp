#include "sketch/values/drum_hit.hpp"
#include "sketch/validation/parse_sketch.hpp"
#include "sketch/validation/validator.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/writer/chord_name_exceptions.hpp"
#include "sketch/writer/score_block.hpp"
#include "sketch/writer/tablature.hpp"
#include "test_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

// A sketch with a form of `bars` whole bars in `key`, the given variables and a \score
// block playing each "Context name" staff.
std::string sketchWithStaves(const std::string& body, const std::vector<std::string>& staves, int bars = 1,
                   const std::string& key = "c \\major") {
    std::string text = sketchHeadAndBlank + "form = {\n  \\key " + key + " \\time 4/4 \\tempo 4 = 120\n  s1*" +
                       std::to_string(bars) + " |\n}\n\n" + body + "\n\\score {\n  <<\n";
    for (const std::string& staff : staves) {
        const auto blank = staff.find(' ');
        const std::string name = staff.substr(blank + 1);
        text += "    \\new " + staff.substr(0, blank) + " = \"" + name + "\" << \\form \\" + name + " >>\n";
    }
    return text + "  >>\n}\n";
}

std::string withoutKey(std::string text) {
    const std::string key = "\\key c \\major ";
    return text.erase(text.find(key), key.size());
}

std::string generatedScore(const Song& song) {
    return text::joined(scoreBlock(song, chordNameExceptionLines(song).has_value(), 0, false, TabPlan::none()), "\n");
}

// The text with its first \score block replaced (the test texts are ASCII, so UTF-16
// offsets are byte offsets).
std::string replacingScore(const ParseResult& result, const std::string& block) {
    const IntRange range = result.sourceMap.scores.front().range;
    return result.text.substr(0, static_cast<std::size_t>(range.lowerBound)) + block +
           result.text.substr(static_cast<std::size_t>(range.upperBound));
}

// Reads the text again with the \score block the writer generates, so that only the
// finding under test remains.
ParseResult readWithGeneratedScore(const std::string& text) {
    ParseResult first = parseSketch(text);
    if (!first.song || first.sourceMap.scores.empty()) return first;
    return parseSketch(replacingScore(first, generatedScore(*first.song)));
}

std::string textAt(const ParseResult& result, const std::optional<IntRange>& range) {
    if (!range) return "<none>";
    return result.text.substr(static_cast<std::size_t>(range->lowerBound),
                              static_cast<std::size_t>(range->count()));
}

struct ExpectedFinding {
    FindingCode code;
    Severity severity;
    std::optional<std::int64_t> bar;
    std::string at;  // the text under the finding's range
    std::string message;
};

struct ValidationCase {
    std::string name;
    std::string text;
    std::vector<ExpectedFinding> findings;
};

void expectFindings(const ParseResult& result, const std::vector<ExpectedFinding>& expected) {
    ASSERT_TRUE(result.song) << (result.findings.empty() ? "" : result.findings.front().message);
    const std::vector<Finding> found = Validator::validate(result);
    ASSERT_EQ(found.size(), expected.size()) << (found.empty() ? "" : found.front().message);
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].code, expected[i].code);
        EXPECT_EQ(found[i].severity, expected[i].severity);
        EXPECT_EQ(found[i].bar, expected[i].bar);
        EXPECT_EQ(textAt(result, found[i].range), expected[i].at);
        EXPECT_EQ(found[i].message, expected[i].message);
        EXPECT_EQ(found[i].line, result.sourceMap.lineTable.line(found[i].range->lowerBound));
        EXPECT_FALSE(found[i].error);
    }
}

TEST(Validation, FindingsOfSmallSketches) {
    const std::vector<ValidationCase> cases{
        {"note outside the scale; chords are not scale-tested",
         sketchWithStaves("melody = {\n  c'4 d' fs' <c' fs'> |\n}\n", {"Staff melody"}),
         {{FindingCode::outOfScale, Severity::info, 1, "fs'",
           "melody: F\u266F 4 in bar 1 is not in the scale (substitute \u00B7 Lydian's degree 4)."}}},
        {"without any key the notes are tested against C major",
         withoutKey(sketchWithStaves("melody = {\n  c'2 fs' |\n}\n", {"Staff melody"})),
         {{FindingCode::outOfScale, Severity::info, 1, "fs'",
           "melody: F\u266F 4 in bar 1 is not in the scale (substitute \u00B7 Lydian's degree 4)."}}},
        {"a chord tone outside the scale is left alone, the same pitch over another chord is not",
         sketchWithStaves("melody = {\n  fs'1 | fs'1 |\n}\n\nharmony = \\chordmode {\n  d1:7 | c1 |\n}\n",
                {"Staff melody", "ChordNames harmony"}, 2),
         {{FindingCode::outOfScale, Severity::info, 2, "fs'",
           "melody: F\u266F 4 in bar 2 is not in the scale (substitute \u00B7 Lydian's degree 4 \u00B7 clashes "
           "with G)."}}},
        {"range bounds are inside; every chord pitch is tested",
         sketchWithStaves("% sketch: range=c'-c''\nmelody = {\n  c'4 <e' d''> c'' b |\n}\n", {"Staff melody"}),
         {{FindingCode::outOfRange, Severity::warning, 1, "d''",
           "melody: D 5 in bar 1 is outside the track's range."},
          {FindingCode::outOfRange, Severity::warning, 1, "b",
           "melody: B 3 in bar 1 is outside the track's range."}}},
        {"an unreadable chord quality",
         sketchWithStaves("harmony = \\chordmode {\n  c2:foo g2:7 |\n}\n", {"ChordNames harmony"}),
         {{FindingCode::unplayableChordQuality, Severity::info, 1, "foo",
           "harmony: the chord quality \"foo\" in bar 1 is not one the app can play; it plays a triad."}}},
        {"three unknown drum names in one event",
         sketchWithStaves("beat = \\drummode {\n  <xx yy sn zz>4 hh bd sn |\n}\n", {"DrumStaff beat"}),
         {{FindingCode::unknownDrumName, Severity::warning, 1, "xx",
           "beat: xx in bar 1 is not a drum name the app knows; it is kept as written and plays silently."},
          {FindingCode::unknownDrumName, Severity::warning, 1, "yy",
           "beat: yy in bar 1 is not a drum name the app knows; it is kept as written and plays silently."},
          {FindingCode::unknownDrumName, Severity::warning, 1, "zz",
           "beat: zz in bar 1 is not a drum name the app knows; it is kept as written and plays silently."}}},
        {"span closers without openers and openers never closed, ordered by place",
         sketchWithStaves("melody = {\n  c'4 d'^) e'\\startTrillSpan f'( |\n  g'1\\stopTrillSpan |\n  c'4\\( d' e' f' |\n}\n",
                {"Staff melody"}, 3),
         {{FindingCode::unbalancedMark, Severity::warning, 1, "^)",
           "melody: the slur closer ^) in bar 1 has no opener."},
          {FindingCode::unbalancedMark, Severity::warning, 1, "(",
           "melody: the slur opened by ( in bar 1 is never closed."},
          {FindingCode::unbalancedMark, Severity::warning, 3, "\\(",
           "melody: the phrasing slur opened by \\( in bar 3 is never closed."}}},
        {"a slur left open in one track is not closed by the next track",
         sketchWithStaves("melody = {\n  c'1( |\n}\n\nbass = {\n  c1) |\n}\n", {"Staff melody", "Staff bass"}),
         {{FindingCode::unbalancedMark, Severity::warning, 1, "(",
           "melody: the slur opened by ( in bar 1 is never closed."},
          {FindingCode::unbalancedMark, Severity::warning, 1, ")", "bass: the slur closer ) in bar 1 has no opener."}}},
        {"hairpins: a dynamic ends one, a new hairpin replaces one, the last stays open",
         sketchWithStaves("melody = {\n  c'4\\< d' e'\\p f' | c'4\\< d'\\> e' f'\\endcresc | c'4\\< d' e' f' |\n}\n",
                {"Staff melody"}, 3),
         {{FindingCode::unbalancedMark, Severity::warning, 3, "\\<",
           "melody: the hairpin in bar 3 is never ended by \\! or a dynamic."}}},
        {"a chord pitch tied to an event that does not hold it",
         sketchWithStaves("melody = {\n  <c' e'~ g'>2 <c' g'>2 | <c' e'~ g'>2 \\clef bass <c' e' g'>2 |\n}\n",
                {"Staff melody"}, 2),
         {{FindingCode::general, Severity::warning, 1, "e'",
           "melody: the e' tied in bar 1 is not held by the next event, so the tie goes to nothing."}}},
        {"a phrase variable nobody uses",
         sketchWithStaves("spare = {\n  c'1 |\n}\n\nmelody = {\n  c'1 |\n}\n", {"Staff melody"}),
         {{FindingCode::unusedPhrase, Severity::info, std::nullopt, "spare = {\n  c'1 |\n}",
           "The phrase spare is not used by any track; it is kept."}}},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectFindings(readWithGeneratedScore(c.text), c.findings);
    }
}

std::string twoSectionSketch(const std::string& include, const std::string& first, const std::string& second) {
    return "\\version \"2.24.0\"\n" + include + "\\language \"english\"\n\nform = {\n  \\key " + first +
           " \\time 4/4 \\tempo 4 = 120\n  \\sectionLabel \"A\" s1 |\n  \\sectionLabel \"B\" \\key " + second +
           " s1 |\n}\n\nmelody = {\n  c'1 | d'1 |\n}\n\n\\score {\n  <<\n    \\new Staff = \"melody\" << \\form "
           "\\melody >>\n  >>\n}\n";
}

TEST(Validation, RavorKeysNeedTheirInclude) {
    const std::string bayati = "\\key uses \\bayati, which needs \\include \"arabic.vd\" before \\language.";
    const std::string huzam = "\\key uses \\huzam, which needs \\include \"arabic.vd\" before \\language.";
    const std::string newer = "\\huzam is defined by ViruDaza 2.26's arabic.vd; ViruDaza 2.24 does not know it.";
    expectFindings(readWithGeneratedScore(twoSectionSketch("", "c \\bayati", "d \\huzam")),
                   {{FindingCode::missingArabicInclude, Severity::error, 1, "\\key c \\bayati", bayati},
                    {FindingCode::missingArabicInclude, Severity::error, 2, "\\key d \\huzam", huzam},
                    {FindingCode::keyNeedsNewerViruDaza, Severity::warning, 2, "\\key d \\huzam", newer}});
    // The include counts wherever it stands; the newer mode is reported all the same.
    expectFindings(readWithGeneratedScore(twoSectionSketch("\\include \"arabic.vd\"\n", "c \\bayati", "d \\huzam")),
                   {{FindingCode::keyNeedsNewerViruDaza, Severity::warning, 2, "\\key d \\huzam", newer}});
    expectFindings(readWithGeneratedScore(twoSectionSketch("", "c \\major", "d \\minor")), {});
}

TEST(Validation, ResultWithoutSongGetsOnlyKeyFindings) {
    // The key of the first section still reaches the result when a track fails to read.
    ParseResult result = parseSketch(twoSectionSketch("", "c \\hijaz_kar", "d \\major") + "\nbroken = { c'1 \\foo |\n}\n");
    ASSERT_FALSE(result.song);
    ASSERT_TRUE(result.form);
    const std::vector<Finding> found = Validator::validate(result);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].message, "\\key uses \\hijaz_kar, which needs \\include \"arabic.vd\" before \\language.");
    result.form.reset();
    EXPECT_TRUE(Validator::validate(result).empty());
}

TEST(Validation, ScoreBlockComparedWithTheGeneratedOne) {
    const std::string text = sketchWithStaves("melody = {\n  c'1 |\n}\n\nharmony = \\chordmode {\n  c1 |\n}\n",
                                    {"Staff melody", "ChordNames harmony"});
    const ParseResult first = parseSketch(text);
    ASSERT_TRUE(first.song);
    const std::string generated = generatedScore(*first.song);
    auto scoreFindings = [](const std::string& withScore) {
        const ParseResult result = parseSketch(withScore);
        EXPECT_TRUE(result.song);
        return result.song ? Validator::scoreBlockFindings(*result.song, result) : std::vector<Finding>{};
    };

    EXPECT_TRUE(scoreFindings(replacingScore(first, generated)).empty());
    // Comments, other spacing and line breaks change nothing.
    std::string spaced = generated;
    spaced.replace(spaced.find("<<"), 2, "<< % the staves\n\n   ");
    spaced.replace(spaced.find("\\form"), 5, "\\form  %{ shared %}\n\t");
    EXPECT_TRUE(scoreFindings(replacingScore(first, spaced)).empty()) << spaced;

    // The hand-written block of the sketch misses the staff names the writer gives.
    const std::vector<Finding> differs = scoreFindings(text);
    ASSERT_EQ(differs.size(), 1u);
    EXPECT_EQ(differs[0].code, FindingCode::handEditedScore);
    EXPECT_EQ(differs[0].severity, Severity::warning);
    EXPECT_EQ(differs[0].message,
              "This \\score block differs from the generated one, which plays each track as the song does (a "
              "chords staff with the form) and groups them as the song does; the next grid edit will regenerate it.");
    EXPECT_FALSE(differs[0].bar);
    EXPECT_FALSE(differs[0].track);
    EXPECT_EQ(differs[0].line, first.sourceMap.scores.front().line);
    EXPECT_EQ(differs[0].range, first.sourceMap.scores.front().range);

    // A change of content that the song does not hold.
    std::string changed = generated;
    changed.replace(changed.find("##t"), 3, "##f");
    EXPECT_EQ(scoreFindings(replacingScore(first, changed)).size(), 1u);
    // A block that does not tokenize differs from any generated one.
    ParseResult broken = parseSketch(replacingScore(first, generated));
    ASSERT_TRUE(broken.song);
    const IntRange block = broken.sourceMap.scores.front().range;
    broken.text.replace(static_cast<std::size_t>(block.lowerBound) + 7, 1, "\"");
    EXPECT_FALSE(Validator::scoreTokens(broken.text.substr(static_cast<std::size_t>(block.lowerBound),
                                                           static_cast<std::size_t>(block.count()))));
    EXPECT_EQ(Validator::scoreBlockFindings(*broken.song, broken).size(), 1u);
}

TEST(Validation, ScoreWithoutTheLiftedVoicesIsNotHandEdited) {
    const std::string text =
        sketchWithStaves("melody = {\n  << { a'2 d'' } \\\\ { fs'2 fs' } >> |\n}\n", {"Staff melody"});
    const ParseResult lifted = parseSketch(text);
    ASSERT_TRUE(lifted.song);
    ASSERT_EQ(lifted.song->tracks.size(), 2u);
    // The block written before the lift: one staff, no voices.
    Song single = *lifted.song;
    single.tracks.pop_back();
    const ParseResult result = parseSketch(replacingScore(lifted, generatedScore(single)));
    ASSERT_TRUE(result.song);
    EXPECT_EQ(result.song->tracks.size(), 2u);
    EXPECT_TRUE(Validator::scoreBlockFindings(*result.song, result).empty());
}

TEST(Validation, PhraseUsesAreReportedOncePerUseAndNotForRepeatedPasses) {
    const std::string text = sketchWithStaves(
        "verse = {\n  fs'1 | fs'1 |\n}\n\nmelody = {\n  \\verse | \\repeat unfold 2 { \\verse } | c'1 |\n}\n",
        {"Staff melody"}, 7);
    const ParseResult result = readWithGeneratedScore(text);
    const std::string notInScale = " is not in the scale (substitute \u00B7 Lydian's degree 4).";
    expectFindings(result,
                   {{FindingCode::outOfScale, Severity::info, 1, "\\verse",
                     "melody: F\u266F 4 in bar 1 of verse (used at bar 1)" + notInScale},
                    {FindingCode::outOfScale, Severity::info, 3, "\\repeat unfold 2 { \\verse }",
                     "melody: F\u266F 4 in bar 1 of verse (used at bar 3)" + notInScale}});

    const Song& song = *result.song;
    const Validator::CheckedTable table = Validator::checkedTable(song, result.sourceMap);
    const std::vector<Validator::CheckedBar>& bars = table.at("melody");
    ASSERT_EQ(bars.size(), 7u);
    std::vector<bool> repeated;
    for (const auto& bar : bars) repeated.push_back(bar.repeated);
    EXPECT_EQ(repeated, (std::vector<bool>{false, false, false, false, true, true, false}));
    EXPECT_EQ(bars[5].place, "bar 2 of verse (used at bar 3)");
    EXPECT_TRUE(bars[5].inUse);
    EXPECT_EQ(bars[6].place, "bar 7");
    EXPECT_FALSE(bars[6].inUse);
}

TEST(Validation, VoiceBarsLineUpWithTheStaffVoiceMap) {
    EventMap mapped;
    mapped.index = 0;
    mapped.pitches = {IntRange{10, 12}};
    Validator::CheckedBar owner{Bar(1, {}), BarMap{}, "bar 1", false, false};
    owner.map.voices = {{mapped}};
    Track voice("melodyTwo", Track::Kind::notes, true, {},
                {Bar(1, {Event::rest(Duration::quarter()), Event::note(Pitch(4, 0, 4), Duration::quarter())})});

    const auto checked = Validator::voiceCheckedBar(owner, 0, voice);
    ASSERT_TRUE(checked);
    ASSERT_EQ(checked->map.events.size(), 1u);
    EXPECT_EQ(checked->map.events[0].index, 1) << "one leading rest more than the map covers";
    EXPECT_TRUE(checked->map.voices.empty());
    EXPECT_EQ(checked->place, "bar 1");

    EXPECT_FALSE(Validator::voiceCheckedBar(owner, 1, voice)) << "no second voice list";
    owner.inUse = true;
    EXPECT_FALSE(Validator::voiceCheckedBar(owner, 0, voice));

    Song song;
    song.tracks = {voice};
    EXPECT_TRUE(Validator::voiceCheckedBars(voice, 0, song, {}).empty()) << "a voice track standing first";
}

TEST(Validation, RepeatsCollapseByRangeCodeAndMessageWithoutNumerals) {
    auto finding = [](std::optional<IntRange> range, FindingCode code, const std::string& message) {
        return Finding(1, 1, message, Severity::info, code, range);
    };
    const IntRange r{4, 7};
    const std::vector<Finding> kept = Validator::collapseRepeats({
        finding(r, FindingCode::outOfScale, "F 4 in bar 1"),
        finding(r, FindingCode::outOfScale, "F 5 in bar 12"),
        finding(r, FindingCode::outOfRange, "F 5 in bar 12"),
        finding(IntRange{4, 8}, FindingCode::outOfScale, "F 4 in bar 1"),
        finding(std::nullopt, FindingCode::outOfScale, "F 4 in bar 1"),
        finding(std::nullopt, FindingCode::outOfScale, "F 4 in bar 1"),
    });
    std::vector<std::string> messages;
    for (const Finding& f : kept) messages.push_back(f.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"F 4 in bar 1", "F 5 in bar 12", "F 4 in bar 1", "F 4 in bar 1", "F 4 in bar 1"}));
}

TEST(Validation, SpanTokensInGraceMusicOfKeptBars) {
    // The grace notes keep the bar as written; its slur is found in the text. A parenthesis
    // inside a quoted string is no slur.
    const std::string text =
        sketchWithStaves("melody = {\n  \\grace { c''16( d''^\"(\" } e'4 f' g' a' |\n}\n", {"Staff melody"});
    const ParseResult result = readWithGeneratedScore(text);
    ASSERT_TRUE(result.song);
    ASSERT_TRUE(result.song->tracks[0].bars[0].verbatim);
    expectFindings(result, {{FindingCode::unbalancedMark, Severity::warning, 1, "(",
                             "melody: the slur opened by ( in bar 1 is never closed."}});

    const std::u16string units = u"\\afterGrace 3/4 c'2 { d'16( e') } f'";
    EXPECT_EQ(Validator::argumentEnd(16, units), 19u);
    EXPECT_EQ(Validator::argumentEnd(20, units), 33u);
    EXPECT_EQ(Validator::argumentEnd(0, u"{ a { b }"), 9u) << "an open brace runs to the end";
    EXPECT_EQ(Validator::argumentEnd(9, u"{ a { b }"), 9u);
}

TEST(Validation, GraceMusicLeftOpenInAKeptBarRunsToTheEndOfTheText) {
    // The brace inside the string is counted, so the grace music of the first bar never
    // closes: it runs on past the bar, and the slur opened in it there is found.
    const std::string text = "\\grace { c''16^\"{\" d'' } e'1 | f''1( |";
    const std::int64_t barEnd = static_cast<std::int64_t>(text.find(" |"));
    Validator::CheckedBar checked;
    checked.bar = Bar(1, {}, {}, Verbatim{text.substr(0, static_cast<std::size_t>(barEnd)), VerbatimReason::graceNote(),
                                          {}, {}, {}, {}});
    checked.map.textRange = IntRange{0, barEnd};
    checked.place = "bar 1";
    const std::int64_t slur = static_cast<std::int64_t>(text.find('('));
    EXPECT_EQ(Validator::spanMarks(checked, text),
              (std::vector<Validator::SpanMark>{{"(", IntRange{slur, slur + 1}}}));
}

TEST(Validation, ParseEntryOrdersValidatorFindingsByLineAfterTheRead) {
    const ParseResult result = parseSketch(sketchWithStaves("melody = {\n  c'1 | c'1\\clef bass |\n}\n", {"Staff melody"}, 2));
    ASSERT_TRUE(result.song);
    std::vector<FindingCode> codes;
    for (const Finding& f : result.findings) codes.push_back(f.code);
    // The read's finding on the track's line, then the validator's score finding below it.
    EXPECT_EQ(codes, (std::vector<FindingCode>{FindingCode::willBeDropped, FindingCode::handEditedScore}));
}

TEST(Validation, DrumNameTableHoldsFortyFiveDrums) {
    const auto& notes = DrumHit::midiNotes();
    EXPECT_EQ(notes.size(), 45u);
    EXPECT_EQ(notes.at("bd"), 36);
    EXPECT_EQ(notes.at("tri"), 81);
    EXPECT_TRUE(std::none_of(notes.begin(), notes.end(), [](const auto& entry) { return entry.second == 40; }));
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/reader/parse_result.hpp"
#include "sketch/sourcemap/validator.hpp"
#include "sketch/text/joined.hpp"
#include "sketch/writer/chord_name_exceptions.hpp"
#include "sketch/writer/score_block.hpp"
#include "sketch/writer/tablature.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

const std::string kHead = "\\version \"2.24.0\"\n\\language \"english\"\n\n";

// A sketch with a form of `bars` whole bars in `key`, the given variables and a \score
// block playing each "Context name" staff.
std::string sketch(const std::string& body, const std::vector<std::string>& staves, int bars = 1,
                   const std::string& key = "c \\major") {
    std::string text = kHead + "form = {\n  \\key " + key + " \\time 4/4 \\tempo 4 = 120\n  s1*" +
                       std::to_string(bars) + " |\n}\n\n" + body + "\n\\score {\n  <<\n";
    for (const std::string& staff : staves) {
        const auto blank = staff.find(' ');
        const std::string name = staff.substr(blank + 1);
        text += "    \\new " + staff.substr(0, blank) + " = \"" + name + "\" << \\form \\" + name + " >>\n";
    }
    return text + "  >>\n}\n";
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

struct Expected {
    FindingCode code;
    Severity severity;
    std::optional<std::int64_t> bar;
    std::string at;  // the text under the finding's range
    std::string message;
};

struct Case {
    std::string name;
    std::string text;
    std::vector<Expected> findings;
};

void expectFindings(const ParseResult& result, const std::vector<Expected>& expected) {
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
    const std::vector<Case> cases{
        {"note outside the scale; chords are not scale-tested",
         sketch("melody = {\n  c'4 d' fs' <c' fs'> |\n}\n", {"Staff melody"}),
         {{FindingCode::outOfScale, Severity::info, 1, "fs'",
           "melody: F\u266F 4 in bar 1 is not in the scale (substitute \u00B7 Lydian's degree 4)."}}},
        {"a chord tone outside the scale is left alone, the same pitch over another chord is not",
         sketch("melody = {\n  fs'1 | fs'1 |\n}\n\nharmony = \\chordmode {\n  d1:7 | c1 |\n}\n",
                {"Staff melody", "ChordNames harmony"}, 2),
         {{FindingCode::outOfScale, Severity::info, 2, "fs'",
           "melody: F\u266F 4 in bar 2 is not in the scale (substitute \u00B7 Lydian's degree 4 \u00B7 clashes "
           "with G)."}}},
        {"range bounds are inside; every chord pitch is tested",
         sketch("% sketch: range=c'-c''\nmelody = {\n  c'4 <e' d''> c'' b |\n}\n", {"Staff melody"}),
         {{FindingCode::outOfRange, Severity::warning, 1, "d''",
           "melody: D 5 in bar 1 is outside the track's range."},
          {FindingCode::outOfRange, Severity::warning, 1, "b",
           "melody: B 3 in bar 1 is outside the track's range."}}},
        {"an unreadable chord quality",
         sketch("harmony = \\chordmode {\n  c2:foo g2:7 |\n}\n", {"ChordNames harmony"}),
         {{FindingCode::unplayableChordQuality, Severity::info, 1, ":foo",
           "harmony: the chord quality \"foo\" in bar 1 is not one the app can play; it plays a triad."}}},
        {"three unknown drum names in one event",
         sketch("beat = \\drummode {\n  <xx yy sn zz>4 hh bd sn |\n}\n", {"DrumStaff beat"}),
         {{FindingCode::unknownDrumName, Severity::warning, 1, "xx",
           "beat: xx in bar 1 is not a drum name the app knows; it is kept as written and plays silently."},
          {FindingCode::unknownDrumName, Severity::warning, 1, "yy",
           "beat: yy in bar 1 is not a drum name the app knows; it is kept as written and plays silently."},
          {FindingCode::unknownDrumName, Severity::warning, 1, "zz",
           "beat: zz in bar 1 is not a drum name the app knows; it is kept as written and plays silently."}}},
        {"span closers without openers and openers never closed, ordered by place",
         sketch("melody = {\n  c'4 d'^) e'\\startTrillSpan f'( |\n  g'1\\stopTrillSpan |\n  c'4\\( d' e' f' |\n}\n",
                {"Staff melody"}, 3),
         {{FindingCode::unbalancedMark, Severity::warning, 1, "^)",
           "melody: the slur closer ^) in bar 1 has no opener."},
          {FindingCode::unbalancedMark, Severity::warning, 1, "(",
           "melody: the slur opened by ( in bar 1 is never closed."},
          {FindingCode::unbalancedMark, Severity::warning, 3, "\\(",
           "melody: the phrasing slur opened by \\( in bar 3 is never closed."}}},
        {"hairpins: a dynamic ends one, a new hairpin replaces one, the last stays open",
         sketch("melody = {\n  c'4\\< d' e'\\p f' | c'4\\< d'\\> e' f'\\endcresc | c'4\\< d' e' f' |\n}\n",
                {"Staff melody"}, 3),
         {{FindingCode::unbalancedMark, Severity::warning, 3, "\\<",
           "melody: the hairpin in bar 3 is never ended by \\! or a dynamic."}}},
        {"a chord pitch tied to an event that does not hold it",
         sketch("melody = {\n  <c' e'~ g'>2 <c' g'>2 | <c' e'~ g'>2 \\clef bass <c' e' g'>2 |\n}\n",
                {"Staff melody"}, 2),
         {{FindingCode::general, Severity::warning, 1, "e'",
           "melody: the e' tied in bar 1 is not held by the next event, so the tie goes to nothing."}}},
        {"a phrase variable nobody uses",
         sketch("spare = {\n  c'1 |\n}\n\nmelody = {\n  c'1 |\n}\n", {"Staff melody"}),
         {{FindingCode::unusedPhrase, Severity::info, std::nullopt, "spare = {\n  c'1 |\n}",
           "The phrase spare is not used by any track; it is kept."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFindings(readWithGeneratedScore(c.text), c.findings);
    }
}

} // namespace
} // namespace ondrel::sketch

#include "sketch/validation/parse_sketch.hpp"
#include "sketch/validation/validator.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "test_texts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

using Strings = std::vector<std::string>;

const std::string kForm = "form = {\n  \\key c \\major \\time 4/4 \\tempo 4 = 120\n  s1*2 |\n}\n\n";
const std::string kScore = "\\score {\n  <<\n    \\new Staff = \"melody\" \\with { instrumentName = \"Melody\" } << "
                           "\\form \\melody >>\n  >>\n  \\layout { \\context { \\Score skipBars = ##t } }\n}\n";

TEST(UserComments, NormalizedAndWithoutTheLinesTheWriterRegenerates) {
    const std::string text = "% Arranged   for\tthe band\n"
                             "%{ two\n   lines %}\n"
                             "% sketch: range=c'-c''\n"
                             "%sketch: range=c'-c''\n"
                             "% PHRASES: verse\n"
                             "%PHRASES: verse\n"
                             "% Sketch: not data\n"
                             "% phrases: not data\n"
                             "% 1-4 / 9\u201312\n"
                             "% 12\n"
                             "% bar 12\n"
                             "melody = { c'1 } % at the end\n"
                             "% Arranged for the band\n";
    EXPECT_EQ(userComments(text), (Strings{"% Arranged for the band", "%{ two lines %}", "% Sketch: not data",
                                         "% phrases: not data", "% bar 12", "% at the end",
                                         "% Arranged for the band"}));
    EXPECT_TRUE(userComments("").empty());
}

// A sketch read from text holding what the writer does not write back.
TEST(RewriteLosses, ListsWhatTheWriterWouldNotKeep) {
    const std::string text = "% Arranged   for the\n%   school band\n" + sketchHeadAndBlank + kForm +
                             "% sketch: range=c-c'''\n"
                             "melody = \\relative c' {\n"
                             "  % 1-2\n"
                             "  c4 d e f | % the high part\n"
                             "  g1 \\clef bass |\n"
                             "}\n\n"
                             "\\score {\n  <<\n    \\new Staff = \"melody\" << \\form \\melody >> % our staff\n  >>\n}\n";
    const ParseResult result = parseSketch(text);
    ASSERT_TRUE(result.song);
    EXPECT_EQ(Validator::rewriteChanges(result),
              (Strings{"% Arranged for the", "% school band", "% the high part", "% our staff",
                     "hand-edited \\score block", "\\relative track melody (written with absolute pitches)",
                     "\\clef bass"}));

    // Hand layout alone loses nothing: the same music spread over other lines.
    const ParseResult spread = parseSketch(sketchHeadAndBlank + kForm + "melody = {\n  c'4\n  d'   e' f' |\n\n  g'1 |\n}\n\n" + kScore);
    ASSERT_TRUE(spread.song);
    EXPECT_NE(writeSketch(*spread.song), spread.text);
    EXPECT_TRUE(Validator::rewriteChanges(spread).empty());

    // A command the dialect does not know is refused by the read: without a song nothing
    // is rewritten, so nothing is listed.
    const ParseResult unknown = parseSketch(sketchHeadAndBlank + kForm + "melody = {\n  c'1 \\wobble | c'1 |\n}\n\n" + kScore);
    ASSERT_FALSE(unknown.song);
    EXPECT_TRUE(Validator::rewriteChanges(unknown).empty());
}

TEST(RewriteLosses, ItemsFromFindings) {
    const std::string music = "melody = {\n  c'1 | c'1 |\n}\n\n";
    ParseResult result = parseSketch(sketchHeadAndBlank + kForm + music + kScore);
    ASSERT_TRUE(result.song);
    const std::string commands = "\\override  Stem.color = #red\n      \\once \\hide Stem";
    const auto start = static_cast<std::int64_t>(result.text.size());
    result.text += "\n" + commands + " \"a  b\"\n";
    const IntRange range{start + 1, start + 1 + static_cast<std::int64_t>(commands.size())};
    auto finding = [](FindingCode code, Severity severity, std::optional<std::string> track,
                      std::optional<std::int64_t> bar = std::nullopt, std::optional<IntRange> at = std::nullopt) {
        return Finding(1, bar, "m", severity, code, at, std::move(track));
    };
    result.findings = {
        finding(FindingCode::willBeDropped, Severity::warning, "melody", 4, range),
        finding(FindingCode::relativeConverted, Severity::info, "melody"),
        finding(FindingCode::voicesRead, Severity::info, "piano"),
        finding(FindingCode::handEditedScore, Severity::warning, std::nullopt),
        finding(FindingCode::relativeConverted, Severity::info, "melody"),
        finding(FindingCode::voicesRead, Severity::warning, "organ"),
        finding(FindingCode::relativeConverted, Severity::info, std::nullopt),
        finding(FindingCode::willBeDropped, Severity::warning, std::nullopt, 4, range),
        finding(FindingCode::willBeDropped, Severity::warning, "melody", std::nullopt,
                IntRange{range.lowerBound, range.upperBound + 7}),
        finding(FindingCode::willBeDropped, Severity::warning, "melody", 2,
                IntRange{range.lowerBound, static_cast<std::int64_t>(result.text.size()) + 1}),
        finding(FindingCode::willBeDropped, Severity::warning, "melody", 2),
        finding(FindingCode::handEditedScore, Severity::warning, std::nullopt),
    };
    EXPECT_EQ(Validator::rewriteChanges(result),
              (Strings{"hand-edited \\score block", "\\relative track melody (written with absolute pitches)",
                     "\\relative track  (written with absolute pitches)", "<< >> in piano (written as voice tracks)",
                     "\\override Stem.color = #red \\once \\hide Stem (bar 4 of melody)",
                     "\\override Stem.color = #red \\once \\hide Stem (bar 4)",
                     "\\override Stem.color = #red \\once \\hide Stem \"a  b\""}));

    // Text that is exactly what the writer writes loses nothing, whatever the findings say.
    result.text = writeSketch(*result.song);
    EXPECT_TRUE(Validator::rewriteChanges(result).empty());
    result.song.reset();
    result.text += "% a comment\n";
    EXPECT_TRUE(Validator::rewriteChanges(result).empty()) << "no song, nothing to rewrite";
}

std::vector<std::filesystem::path> vdFixtures() {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(ONDREL_TEST_FIXTURES) / "sketches")) {
        if (entry.path().extension() == ".vd") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// What each fixture file itself would lose: the hand-written ones carry score blocks without
// the staff names the writer gives, an older leading comment, or voices written << >>.
TEST(RewriteLosses, RoundTripFixtures) {
    const std::map<std::string, Strings> asWritten{
        {"band_with_phrases.vd", {"hand-edited \\score block"}},
        {"choir.vd", {}},
        {"lead_sheet.vd", {"% Ondrel sketch: ViruDaza that Ondrel reads and writes."}},
        {"minimal.vd", {}},
        {"piano_piece.vd", {}},
        {"voices_in_bars.vd", {"hand-edited \\score block", "<< >> in melody (written as voice tracks)"}},
    };
    const auto fixtures = vdFixtures();
    ASSERT_EQ(fixtures.size(), asWritten.size());
    for (const auto& path : fixtures) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const ParseResult read = parseSketch(readFile(path));
        ASSERT_TRUE(read.song);
        ASSERT_TRUE(asWritten.contains(name)) << "a new fixture: add what it lists";
        EXPECT_EQ(Validator::rewriteChanges(read), asWritten.at(name));

        // The text the writer makes of it reads back without a hand-edited score and loses
        // nothing when written again.
        const ParseResult rewritten = parseSketch(writeSketch(*read.song));
        ASSERT_TRUE(rewritten.song);
        EXPECT_TRUE(std::none_of(rewritten.findings.begin(), rewritten.findings.end(), [](const Finding& f) {
            return f.code == FindingCode::handEditedScore;
        }));
        EXPECT_TRUE(Validator::rewriteChanges(rewritten).empty());
    }
}

} // namespace
} // namespace ondrel::sketch

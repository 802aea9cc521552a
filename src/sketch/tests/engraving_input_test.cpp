#include "sketch/writer/engraving_input.hpp"

#include "sketch/writer/sketch_writer.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Song smallSong(bool dotted = false) {
    Form form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, 1}}},
              {SkeletonItem::bars(1, 1)});
    Event note = Event::note(Pitch("c'"), Duration::whole());
    if (dotted) {
        note.tieLine = CurveLine::dotted;
    }
    return Song::make({}, form, {Track("melody", Track::Kind::notes, false, {}, {Bar(1, {note})})}, {}, {}, {}, {});
}

ParseResult resultOf(std::string text, std::optional<Song> song, std::vector<Finding> findings = {}) {
    ParseResult result(std::move(text));
    result.song = std::move(song);
    result.findings = std::move(findings);
    return result;
}

Finding finding(Severity severity, FindingCode code) { return Finding(1, std::nullopt, "m", severity, code); }

} // namespace

TEST(EngravingInput, SourceKeepsTheTextAndAddsTheEditionNote) {
    const auto warned = resultOf("text", smallSong(), {finding(Severity::warning, FindingCode::general)});
    EXPECT_EQ(engravingSource(warned, true), "text");
    const auto dotted = resultOf("text", smallSong(true));
    EXPECT_EQ(engravingSource(dotted, true),
              "text\n\\header { ondrelEditionNote = \"Editorial additions: dashed slurs and ties.\" }\n");
    EXPECT_EQ(engravingSource(dotted, false), "text");
    EXPECT_EQ(engravingSource(resultOf("text", smallSong(), {finding(Severity::error, FindingCode::general)}), true),
              std::nullopt);
    EXPECT_EQ(engravingSource(resultOf("text", std::nullopt), true), std::nullopt);
    EXPECT_EQ(textWithMovementScores(dotted), std::nullopt);
}

TEST(EngravingInput, EngravingTextWritesAfreshUnlessTheTextMustBeKept) {
    const auto fresh = resultOf("  % my own layout\n", smallSong());
    EXPECT_FALSE(needsTextKept(fresh));
    EXPECT_EQ(engravingText(fresh, false, 20, EngravingSettings::Remarks::foot, false),
              writeEngravingSketch(smallSong(), false, 20, EngravingSettings::Remarks::foot, false));

    const std::string score = "\\score {\n  { c'1 }\n}";
    const std::string text = "x = 1\n" + score;
    auto kept = resultOf(text, smallSong(), {finding(Severity::info, FindingCode::handEditedScore)});
    kept.sourceMap.scores = {ScoreMap{IntRange{6, 6 + static_cast<std::int64_t>(score.size())}, 2},
                             ScoreMap{IntRange{0, 400}, 1}};
    EXPECT_TRUE(needsTextKept(kept));
    const auto print = engravingText(kept, false, 20, EngravingSettings::Remarks::foot, false);
    ASSERT_TRUE(print);
    EXPECT_EQ(*print, text + "\n\n\\paper {\n  indent = 11.6\\mm\n  short-indent = 11.6\\mm\n}\n");
    const auto web = engravingText(kept, true, 20, EngravingSettings::Remarks::foot, false);
    ASSERT_TRUE(web);
    EXPECT_TRUE(web->starts_with("x = 1\n\\score {\n  { c'1 }\n  \\layout {\n    \\context {\n"));
    EXPECT_NE(web->find("  paper-width = 215.9\\mm\n"), std::string::npos);
    EXPECT_TRUE(web->ends_with("}\n\\header { tagline = ##f }\n"));
}

} // namespace ondrel::sketch

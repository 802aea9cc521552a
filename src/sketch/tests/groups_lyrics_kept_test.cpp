#include "sketch/reader/song_builder.hpp"
#include "sketch/syntax/ast_parser.hpp"
#include "sketch/syntax/tokenizer.hpp"
#include "sketch/text/unicode_text.hpp"
#include "test_texts.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {
namespace {

struct BuildRead {
    std::string text;
    ParsedSource parsed;
    SketchLayout layout;
    BuildContext context;

    explicit BuildRead(std::string text_)
        : text(std::move(text_)), parsed(ASTParser::parseSource(Tokenizer::tokenize(text))),
          layout(SketchLayout::classify(parsed.file)), context(SpanIndex(text, parsed.tokens, parsed.spans)) {}

    std::string rangeText(const Finding& finding) const {
        if (!finding.range) return "<none>";
        return text::sliceUtf16(text, static_cast<std::size_t>(finding.range->lowerBound),
                                static_cast<std::size_t>(finding.range->upperBound));
    }
};

TEST(TrackGroups, KeepsGroupsWhoseStavesAllWereBuilt) {
    BuildRead read(sketchHead + "form = { s1 }\nright = { c'1 }\nleft = { c1 }\nsop = { c''1 }\nalto = { c'1 }\n"
                     "\\score { <<\n"
                     "  \\new PianoStaff \\with { instrumentName = \"Piano\" } <<\n"
                     "    \\new Staff = \"right\" << \\form \\right >>\n"
                     "    \\new Staff = \"left\" << \\form \\left >>\n"
                     "  >>\n"
                     "  \\new ChoirStaff << \\new Staff << \\form \\sop >> \\new Staff << \\form \\alto >> >>\n"
                     ">> }\n");
    EXPECT_EQ(SongBuilder::trackGroups(read.layout, {"right", "left", "sop", "alto"}),
              (std::vector<TrackGroup>{TrackGroup{TrackGroup::Kind::pianoStaff, "Piano", {"right", "left"}},
                                       TrackGroup{TrackGroup::Kind::choirStaff, std::nullopt, {"sop", "alto"}}}));
    // A member that was not built leaves its group out; the others keep their order.
    EXPECT_EQ(SongBuilder::trackGroups(read.layout, {"right", "sop", "alto"}),
              (std::vector<TrackGroup>{TrackGroup{TrackGroup::Kind::choirStaff, std::nullopt, {"sop", "alto"}}}));
    EXPECT_TRUE(read.context.findings.empty());
}

TEST(Lyrics, EachVariableOnceAtItsFirstTarget) {
    BuildRead read(sketchHead + "form = { s1 }\nmelody = { c'1 }\nbass = { c1 }\n"
                     "words = \\lyricmode { la la }\n"
                     "other = { c1 }\n"
                     "\\score { <<\n"
                     "  \\new Staff { \\melody } \\addlyrics \\words\n"
                     "  \\new Staff { \\bass }\n"
                     "  \\new Lyrics \\lyricsto \"bass\" \\words\n"
                     "  \\new Lyrics \\lyricsto \"bass\" \\missing\n"
                     ">> }\n");
    const std::vector<Lyrics> lyrics = SongBuilder::lyrics(read.layout, read.context);
    ASSERT_EQ(lyrics.size(), 1u);
    EXPECT_EQ(lyrics[0].variableName, "words");
    EXPECT_EQ(lyrics[0].track, "melody");
    EXPECT_NE(lyrics[0].body.find("la la"), std::string::npos) << lyrics[0].body;
    ASSERT_EQ(read.context.findings.size(), 1u);
    const Finding& f = read.context.findings[0];
    EXPECT_EQ(f.message, "words holds the lyrics of melody: kept as written, and the grid does not show lyrics.");
    EXPECT_EQ(f.severity, Severity::info);
    EXPECT_EQ(f.code, FindingCode::lyricsKept);
    EXPECT_EQ(f.line, 6);
    EXPECT_FALSE(f.bar);
    EXPECT_EQ(f.track, "melody");
    EXPECT_FALSE(f.error);
    EXPECT_EQ(read.rangeText(f), "words = \\lyricmode { la la }");
}

TEST(Lyrics, OnlyLyricmodeValuesAreRead) {
    BuildRead read(sketchHead + "form = { s1 }\nmelody = { c'1 }\nwords = { c1 }\n"
                     "\\score { << \\new Staff { \\melody } \\addlyrics \\words >> }\n");
    EXPECT_TRUE(SongBuilder::lyrics(read.layout, read.context).empty());
    EXPECT_TRUE(read.context.findings.empty());
}

TEST(KeptBlocks, AnchoredByWhereTheyStand) {
    const std::string paper = "\\paper {\n  % the margins\n  left-margin  = 20\n}";
    BuildRead read(sketchHead + paper + "\nform = { s1 }\nmelody = { c'1 }\n\\layout { }\n"
                             "\\score { << \\new Staff { \\melody } >> }\n");
    const std::vector<KeptBlock> blocks = SongBuilder::keptBlocks(read.parsed.file.items, read.layout, read.context);
    EXPECT_EQ(blocks, (std::vector<KeptBlock>{KeptBlock{KeptBlock::Anchor::afterHeader, paper},
                                              KeptBlock{KeptBlock::Anchor::beforeScore, "\\layout { }"}}));
    ASSERT_EQ(read.context.findings.size(), 2u);
    const Finding& first = read.context.findings[0];
    EXPECT_EQ(first.message, "The \\paper block is kept as written, and written back after the header.");
    EXPECT_EQ(first.severity, Severity::info);
    EXPECT_EQ(first.code, FindingCode::keptBlock);
    EXPECT_EQ(first.line, 3);
    EXPECT_FALSE(first.track);
    EXPECT_FALSE(first.error);
    EXPECT_EQ(read.rangeText(first), paper);
    EXPECT_EQ(read.context.findings[1].message,
              "The \\layout block is kept as written, and written back before the score.");
    EXPECT_EQ(read.context.findings[1].line, 9);

    // Without a form no block stands at or after it (such a sketch gives no song anyway).
    BuildRead formless(sketchHead + "\\paper { }\nmelody = { c'1 }\n\\score { << \\new Staff { \\melody } >> }\n");
    EXPECT_EQ(SongBuilder::keptBlocks(formless.parsed.file.items, formless.layout, formless.context),
              (std::vector<KeptBlock>{KeptBlock{KeptBlock::Anchor::afterHeader, "\\paper { }"}}));
}

} // namespace
} // namespace ondrel::sketch

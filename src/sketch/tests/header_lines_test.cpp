#include "sketch/writer/header_lines.hpp"

#include "sketch/writer/key_writer.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Song songInKey(std::optional<Key> key) {
    Song song;
    song.form = Form({Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::move(key), BarRange{1, 1}}},
                     {SkeletonItem::bars(1, 1)});
    return song;
}

} // namespace

TEST(HeaderLines, RavorSectionKeyIncludesTheArabicNames) {
    Song song = songInKey(Key(0, "rast"));
    song.header.title = "Samai \"Rast\"";
    song.header.extras = {HeaderExtra{"composer", "\"Anon.\""}};
    const std::vector<std::string> expected{
        sketchLeadingComment(),
        "\\version \"2.24.0\"",
        "\\include \"arabic.vd\"",
        "\\language \"english\"  % after arabic.vd, which switches to italiano",
        "",
        "\\header {",
        "  title = \"Samai \\\"Rast\\\"\"",
        "  composer = \"Anon.\"",
        "}",
    };
    EXPECT_EQ(headerLines(song), expected);
    EXPECT_TRUE(sketchLeadingComment().starts_with("% Ondrel sketch: ViruDaza that Ondrel reads and writes (rules: "));
    EXPECT_TRUE(sketchLeadingComment().ends_with("/sketch-format)."));
}

TEST(HeaderLines, HeaderBlockOnlyWithTitleOrFields) {
    Song song = songInKey(Key(0, "major"));
    // A ravor key inside a track is not a section key.
    song.tracks = {Track("melody", Track::Kind::notes, false, {}, {Bar(1, {Event::clef("treble")})})};
    EXPECT_EQ(headerLines(song),
              (std::vector<std::string>{sketchLeadingComment(), "\\version \"2.24.0\"", "\\language \"english\""}));
    song.header.title = "";
    song.header.extras = {HeaderExtra{"tagline", "##f"}};
    const auto lines = headerLines(song);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[5], "  title = \"\"");
    EXPECT_EQ(lines[6], "  tagline = ##f");
}

TEST(HeaderLines, KeptBlocksByAnchorAndWeb) {
    Song song = songInKey(std::nullopt);
    song.keptBlocks = {KeptBlock{KeptBlock::Anchor::afterHeader, "\\paper {\n  indent = 0\\mm\n}"},
                       KeptBlock{KeptBlock::Anchor::beforeScore, "\\layout { }\n"}};
    std::vector<std::string> lines;
    appendKeptBlocks(song, KeptBlock::Anchor::afterHeader, false, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"\\paper {", "  indent = 0\\mm", "}", ""}));
    lines.clear();
    appendKeptBlocks(song, KeptBlock::Anchor::beforeScore, false, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"\\layout { }", "", ""}));
    lines.clear();
    song.keptBlocks = {KeptBlock{KeptBlock::Anchor::afterHeader, "\\paper {\n  line-width = 100\\mm\n  indent = 0\n}"}};
    appendKeptBlocks(song, KeptBlock::Anchor::afterHeader, true, lines);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  line-width = 100\\mm"), 0);
}

TEST(HeaderLines, KeySpelling) {
    EXPECT_EQ(pitchClassName(9), "fqf");
    EXPECT_EQ(pitchClassName(23), "cqf");
    EXPECT_EQ(pitchClassName(25), "cqs");
    EXPECT_EQ(pitchClassName(-23), "cqs");
    EXPECT_EQ(KeyWriter::tonicName(6, "blues"), "ds");
    EXPECT_EQ(KeyWriter::tonicName(6, "minor"), "ef");
    EXPECT_EQ(KeyWriter::keyCommand(4, "major"), "\\key d \\major");
    EXPECT_TRUE(usesRavorKey(songInKey(Key(14, "hijaz"))));
    EXPECT_FALSE(usesRavorKey(songInKey(Key(14, "minor"))));
    EXPECT_TRUE(hasQuarterToneKeyTonic(songInKey(Key(13, "rast"))));
    EXPECT_FALSE(hasQuarterToneKeyTonic(songInKey(Key(14, "rast"))));
}

} // namespace ondrel::sketch

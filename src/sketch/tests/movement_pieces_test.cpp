#include "sketch/writer/movement_pieces.hpp"

#include "sketch/model/movement_numbering.hpp"
#include "sketch/writer/sketch_writer.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

// Two movements of two bars each; the second restarts the bar numbers.
Song twoMovements() {
    Form form({Section{"Allegro", Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{1, 2}},
               Section{"Adagio", Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{3, 4}}},
              {SkeletonItem::sectionLabel("Allegro"), SkeletonItem::bars(1, 2), SkeletonItem::sectionLabel("Adagio"),
               SkeletonItem::bars(3, 4)},
              std::nullopt, {}, {}, {FormCommand{3, barNumberCommand(false)}});
    return Song::make({}, form,
                      {Track("melody", Track::Kind::notes, false, {}, wholeNotes(4)),
                       Track("bass", Track::Kind::notes, false, {}, wholeNotes(4))},
                      {}, {Lyrics{"verse", " la la ", "melody"}}, {}, {});
}

} // namespace

TEST(MovementPieces, LyricsLinesKeepTheBodyLayout) {
    EXPECT_EQ(lyricsLines("verse", " Twin -- kle twin -- kle "),
              (std::vector<std::string>{"verse = \\lyricmode { Twin -- kle twin -- kle }"}));
    EXPECT_EQ(lyricsLines("verse", "\n  a b\n"),
              (std::vector<std::string>{"verse = \\lyricmode {", "  a b", "}"}));
}

TEST(MovementPieces, SplitSuffixesEveryName) {
    const Song song = twoMovements();
    const auto pieces = MovementSplit::pieces(song, std::nullopt);
    ASSERT_TRUE(pieces);
    ASSERT_EQ(pieces->size(), 2u);
    const auto& second = (*pieces)[1];
    EXPECT_EQ(second.suffix, "MovementTwo");
    ASSERT_EQ(second.song.tracks.size(), 2u);
    EXPECT_EQ(second.song.tracks[0].variableName, "melodyMovementTwo");
    EXPECT_EQ(second.song.tracks[0].metadata.name, "Melody");
    ASSERT_EQ(second.song.lyrics.size(), 1u);
    EXPECT_EQ(second.song.lyrics[0].variableName, "verseMovementTwo");
    EXPECT_EQ(second.song.lyrics[0].track, "melodyMovementTwo");
    EXPECT_TRUE(second.song.phrases.empty());

    // Without a bar-number setting nothing splits.
    Song plain = song;
    plain.form.commands.clear();
    EXPECT_EQ(MovementSplit::pieces(plain, std::nullopt), std::nullopt);
    // A keep set that names no printed track gives no pieces.
    EXPECT_EQ(MovementSplit::pieces(song, std::set<std::string>{"nobody"}), std::nullopt);
    const auto bassOnly = MovementSplit::pieces(song, std::set<std::string>{"bass"});
    ASSERT_TRUE(bassOnly);
    EXPECT_EQ((*bassOnly)[0].song.tracks.size(), 1u);
    EXPECT_TRUE((*bassOnly)[0].song.lyrics.empty());
}

TEST(MovementPieces, HeaderAndScoreLines) {
    MovementSplit::Piece piece{Movement{}, Song{}, "MovementOne"};
    EXPECT_TRUE(piece.headerLines().empty());
    piece.movement.headerFields = {HeaderExtra{"piece", "\"Other\""}, HeaderExtra{"opus", "\"Op. 3\""}};
    EXPECT_EQ(piece.headerLines(),
              (std::vector<std::string>{"  \\header {", "    piece = \"Other\"", "    opus = \"Op. 3\"", "  }"}));
    piece.movement.label = "Allegro";
    const std::vector<std::string> score{"\\score {", "  <<", "    \\new Staff = \"melody\" << \\form \\melody >>",
                                         "      \\form", "      \\formal", "  >>", "}"};
    const std::vector<std::string> expected{"\\score {",
                                            "  <<",
                                            "    \\new Staff = \"melody\" << \\formMovementOne \\melody >>",
                                            "      \\formMovementOne",
                                            "      \\formal",
                                            "  >>",
                                            "  \\header {",
                                            "    piece = \"Allegro\"",
                                            "    opus = \"Op. 3\"",
                                            "  }",
                                            "}"};
    EXPECT_EQ(piece.scoreLines(score), expected);
    EXPECT_EQ(piece.scoreLines({"no closing"}), (std::vector<std::string>{"no closing"}));
}

TEST(MovementPieces, EngravingTextHasOneScorePerMovement) {
    Song song = twoMovements();
    song.form.commands.insert(song.form.commands.begin(), FormCommand{3, "\\pageBreak"});
    song.tracks[0].bars[0].events[0].remark = Remark{"Check", "0 . 3"};
    const auto hidden = writeEngravingSketch(song, false, 20, EngravingSettings::Remarks::hidden, false);
    EXPECT_NE(hidden.find("formMovementOne = {"), std::string::npos);
    EXPECT_NE(hidden.find("formMovementTwo = {"), std::string::npos);
    EXPECT_EQ(hidden.find("\\footnote"), std::string::npos);
    EXPECT_EQ(hidden.find("% sketch:"), std::string::npos);
    EXPECT_EQ(hidden.find("Comments"), std::string::npos);
    // Only the second score follows a page break.
    const auto firstScore = hidden.find("\\score {");
    const auto breakAt = hidden.find("}\n\n\\pageBreak\n\n\\score {");
    EXPECT_NE(breakAt, std::string::npos);
    EXPECT_LT(firstScore, breakAt);
    EXPECT_EQ(hidden.find("\\pageBreak"), hidden.rfind("\\pageBreak"));
    const auto foot = writeEngravingSketch(song, false, 20, EngravingSettings::Remarks::foot, false);
    EXPECT_NE(foot.find("\\footnote"), std::string::npos);
    const auto page = writeEngravingSketch(song, false, 20, EngravingSettings::Remarks::commentsPage, false);
    EXPECT_NE(page.find("\\wordwrap-string \"1 \u00B7 Melody \u00B7 Check\""), std::string::npos);
    // The web form is one piece.
    const auto web = writeEngravingSketch(song, true, 20, EngravingSettings::Remarks::foot, false);
    EXPECT_EQ(web.find("Movement"), std::string::npos);

    const auto movementText = MovementSplit::movementText(song, false);
    ASSERT_TRUE(movementText);
    EXPECT_TRUE(movementText->starts_with("formMovementOne = {"));
    EXPECT_FALSE(movementText->ends_with("\n"));
    EXPECT_NE(movementText->find("}\n\\pageBreak\n\n\\score {"), std::string::npos);
}

} // namespace ondrel::sketch

#include "sketch/writer/movement_pieces.hpp"

#include "sketch/model/movement_numbering.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

std::vector<Bar> wholeNotes(std::int64_t count) {
    std::vector<Bar> bars;
    for (std::int64_t n = 1; n <= count; ++n) {
        bars.emplace_back(n, std::vector<Event>{Event::note(Pitch("c'"), Duration::whole())});
    }
    return bars;
}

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

} // namespace ondrel::sketch

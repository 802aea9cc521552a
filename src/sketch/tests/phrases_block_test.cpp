#include "sketch/writer/phrases_block.hpp"
#include "song_builders.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(PhrasesBlock, PhrasesUnderTheCommentLine) {
    EXPECT_TRUE(phrasesBlock(Song{}).empty());
    Song song;
    auto riff = wholeNotes(5);
    riff[0].events.insert(riff[0].events.begin(), Event::clef("bass"));
    riff[3].verbatim = Verbatim{"c'1", VerbatimReason::tremolo(), {}, {}, {}, {}};
    song.phrases = {Phrase{"riff", Track::Kind::notes, riff},
                    Phrase{"fill", Track::Kind::drums,
                           {Bar(1, {Event::drums({DrumHit{"sn"}}, Duration::whole())})}},
                    Phrase{"changes", Track::Kind::chords, {Bar(1, {Event::spacer(Duration::whole())})}}};
    const auto lines = phrasesBlock(song);
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "% PHRASES: whole bars, used by name in the tracks.");
    EXPECT_EQ(lines[1], "riff = {");
    EXPECT_EQ(lines[2], "  \\clef bass");
    EXPECT_EQ(lines[3], "  c'1 | c'1 | c'1 |");
    EXPECT_EQ(lines[4], "  c'1 |");
    EXPECT_EQ(lines[5], "  c'1 |");
    EXPECT_EQ(lines[6], "}");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], "fill = \\drummode {");
    EXPECT_EQ(lines[10], "}");
    EXPECT_EQ(lines[11], "");
    EXPECT_EQ(lines[12], "changes = \\chordmode {");
    EXPECT_EQ(lines.back(), "}");
}

} // namespace ondrel::sketch

#include "sketch/model/lyrics.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

using LyricToken = MusicXMLLyrics::Token;

std::vector<std::pair<LyricToken, int>> lyricTokens(std::string_view text) { return MusicXMLLyrics::tokenize(text); }

} // namespace

TEST(LyricTokens, WordsHyphensExtendersAndSkipsWithTheirOffsets) {
    EXPECT_EQ(lyricTokens("Hap -- py birth -- day"),
              (std::vector<std::pair<LyricToken, int>>{{LyricToken::syllable("Hap"), 0},
                                                  {LyricToken::hyphen(), 4},
                                                  {LyricToken::syllable("py"), 7},
                                                  {LyricToken::syllable("birth"), 10},
                                                  {LyricToken::hyphen(), 16},
                                                  {LyricToken::syllable("day"), 19}}));
    EXPECT_EQ(MusicXMLLyrics::tokens("{ A __ _ B}"),
              (std::vector<LyricToken>{LyricToken::syllable("A"), LyricToken::extender(), LyricToken::skip(), LyricToken::syllable("B")}));
    EXPECT_TRUE(lyricTokens("").empty());
    EXPECT_TRUE(lyricTokens(" \n\t{ }").empty());
}

TEST(LyricTokens, OffsetsCountGraphemeClusters) {
    // "é" written as e + combining acute is one character; CR LF is one character.
    EXPECT_EQ(lyricTokens("ke\xCC\x81t\r\nla"),
              (std::vector<std::pair<LyricToken, int>>{{LyricToken::syllable("ke\xCC\x81t"), 0}, {LyricToken::syllable("la"), 4}}));
    // A non-breaking space is white space.
    EXPECT_EQ(lyricTokens("a\xC2\xA0" "b").size(), 2U);
}

TEST(LyricTokens, QuotedStringsAreSyllables) {
    EXPECT_EQ(MusicXMLLyrics::tokens("\"--\" \"a b\" \"\""),
              (std::vector<LyricToken>{LyricToken::syllable("--"), LyricToken::syllable("a b"), LyricToken::syllable("")}));
    EXPECT_EQ(MusicXMLLyrics::tokens(R"("say \"hi\"" x)"),
              (std::vector<LyricToken>{LyricToken::syllable(R"(say "hi")"), LyricToken::syllable("x")}));
    EXPECT_EQ(MusicXMLLyrics::tokens("\"open to the end"), std::vector<LyricToken>{LyricToken::syllable("open to the end")});
    EXPECT_EQ(MusicXMLLyrics::tokens("\"ends in \\"), std::vector<LyricToken>{LyricToken::syllable("ends in \\")});
}

TEST(LyricTokens, CommentsAndCommandsGiveNoTokens) {
    EXPECT_EQ(MusicXMLLyrics::tokens("\\set stanza = \"1.\" la % rest of line\nlo"),
              (std::vector<LyricToken>{LyricToken::syllable("la"), LyricToken::syllable("lo")}));
    EXPECT_EQ(MusicXMLLyrics::tokens("\\set stanza = #1. la"), std::vector<LyricToken>{LyricToken::syllable("la")});
    EXPECT_EQ(MusicXMLLyrics::tokens("\\override LyricText.font-size = #-1 la"),
              std::vector<LyricToken>{LyricToken::syllable("la")});
    EXPECT_EQ(MusicXMLLyrics::tokens("a %{ hidden -- words %} b"),
              (std::vector<LyricToken>{LyricToken::syllable("a"), LyricToken::syllable("b")}));
    EXPECT_EQ(MusicXMLLyrics::tokens("a %{ never closed b"), std::vector<LyricToken>{LyricToken::syllable("a")});
    // Any other command is passed over by its name alone; its arguments read as text.
    EXPECT_EQ(MusicXMLLyrics::tokens("\\markup bold la"),
              (std::vector<LyricToken>{LyricToken::syllable("bold"), LyricToken::syllable("la")}));
    // A setting with no "=" ends the reading.
    EXPECT_EQ(MusicXMLLyrics::tokens("la \\set stanza lo"), std::vector<LyricToken>{LyricToken::syllable("la")});
}

} // namespace ondrel::sketch

#include "sketch/musicxml/lyrics.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

using Token = MusicXMLLyrics::Token;

std::vector<std::pair<Token, int>> read(std::string_view text) { return MusicXMLLyrics::tokenize(text); }

} // namespace

TEST(LyricTokens, WordsHyphensExtendersAndSkipsWithTheirOffsets) {
    EXPECT_EQ(read("Hap -- py birth -- day"),
              (std::vector<std::pair<Token, int>>{{Token::syllable("Hap"), 0},
                                                  {Token::hyphen(), 4},
                                                  {Token::syllable("py"), 7},
                                                  {Token::syllable("birth"), 10},
                                                  {Token::hyphen(), 16},
                                                  {Token::syllable("day"), 19}}));
    EXPECT_EQ(MusicXMLLyrics::tokens("{ A __ _ B}"),
              (std::vector<Token>{Token::syllable("A"), Token::extender(), Token::skip(), Token::syllable("B")}));
    EXPECT_TRUE(read("").empty());
    EXPECT_TRUE(read(" \n\t{ }").empty());
}

TEST(LyricTokens, OffsetsCountGraphemeClusters) {
    // "é" written as e + combining acute is one character; CR LF is one character.
    EXPECT_EQ(read("ke\xCC\x81t\r\nla"),
              (std::vector<std::pair<Token, int>>{{Token::syllable("ke\xCC\x81t"), 0}, {Token::syllable("la"), 4}}));
    // A non-breaking space is white space.
    EXPECT_EQ(read("a\xC2\xA0" "b").size(), 2U);
}

TEST(LyricTokens, QuotedStringsAreSyllables) {
    EXPECT_EQ(MusicXMLLyrics::tokens("\"--\" \"a b\" \"\""),
              (std::vector<Token>{Token::syllable("--"), Token::syllable("a b"), Token::syllable("")}));
    EXPECT_EQ(MusicXMLLyrics::tokens(R"("say \"hi\"" x)"),
              (std::vector<Token>{Token::syllable(R"(say "hi")"), Token::syllable("x")}));
    EXPECT_EQ(MusicXMLLyrics::tokens("\"open to the end"), std::vector<Token>{Token::syllable("open to the end")});
    EXPECT_EQ(MusicXMLLyrics::tokens("\"ends in \\"), std::vector<Token>{Token::syllable("ends in \\")});
}

TEST(LyricTokens, CommentsAndCommandsGiveNoTokens) {
    EXPECT_EQ(MusicXMLLyrics::tokens("\\set stanza = \"1.\" la % rest of line\nlo"),
              (std::vector<Token>{Token::syllable("la"), Token::syllable("lo")}));
    EXPECT_EQ(MusicXMLLyrics::tokens("\\set stanza = #1. la"), std::vector<Token>{Token::syllable("la")});
    EXPECT_EQ(MusicXMLLyrics::tokens("\\override LyricText.font-size = #-1 la"),
              std::vector<Token>{Token::syllable("la")});
    EXPECT_EQ(MusicXMLLyrics::tokens("a %{ hidden -- words %} b"),
              (std::vector<Token>{Token::syllable("a"), Token::syllable("b")}));
    EXPECT_EQ(MusicXMLLyrics::tokens("a %{ never closed b"), std::vector<Token>{Token::syllable("a")});
    // Any other command is passed over by its name alone; its arguments read as text.
    EXPECT_EQ(MusicXMLLyrics::tokens("\\markup bold la"),
              (std::vector<Token>{Token::syllable("bold"), Token::syllable("la")}));
    // A setting with no "=" ends the reading.
    EXPECT_EQ(MusicXMLLyrics::tokens("la \\set stanza lo"), std::vector<Token>{Token::syllable("la")});
}

} // namespace ondrel::sketch

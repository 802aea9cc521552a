#include "sketch/model/mark_words.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(MarkWords, WordsOfSingleMarks) {
    const std::pair<const char*, const char*> cases[] = {
        {"-.", "staccato"},
        {"--", "tenuto"},
        {"^-", "tenuto"},
        {"->", "accent"},
        {"_!", "staccatissimo"},
        {"(", "slur begins"},
        {"^(", "slur begins"},
        {"\\)", "phrasing slur ends"},
        {"\\<", "crescendo begins"},
        {"\\>", "decrescendo begins"},
        {"\\cresc", "crescendo"},
        {"\\decresc", "decrescendo"},
        {"\\mf", "mezzo forte"},
        {"-\\mf", "mezzo forte"},
        {"^\\mf", "mezzo forte"},
        {":16", "tremolo, note value 16"},
        {":12", ":12"},
        {":", ":"},
        {"-3", "finger 3"},
        {"-x", "-x"},
        {"^\"dolce\"", "text \"dolce\""},
        {"\\markup { \\italic x }", "text"},
        {"^\\markup x", "text"},
        {"\\sustainOn", "sustain on"},
        {"\\laissezVibrer", "laissez vibrer"},
        {"\\trill", "trill"},
        {"\\f2", "\\f2"},
        {"\\a.b", "\\a.b"},
        {"~", "tie"},
        {"-\\parenthesize -.", "staccato, editorial"},
        {"-\\tweak stencil ##f -.", "staccato, hidden"},
        {"-\\tweak color #red -.", "staccato"},
    };
    for (const auto& [mark, words] : cases) {
        EXPECT_EQ(MarkWords::words(std::string_view(mark)), words) << mark;
    }
}

TEST(MarkWords, JoinsMarksAndFurtherTexts) {
    EXPECT_EQ(MarkWords::words(std::vector<std::string>{}), "");
    EXPECT_EQ(MarkWords::words(std::vector<std::string>{"-.", "("}), "staccato, slur begins");
    EXPECT_EQ(MarkWords::withPhrase({}), "");
    EXPECT_EQ(MarkWords::words({}, {"grace notes", "a remark"}), "with grace notes, a remark");
    EXPECT_EQ(MarkWords::words({}, {}), "");
    EXPECT_EQ(MarkWords::words({"-."}, {}), "staccato");
    EXPECT_EQ(MarkWords::words({"-."}, {"a remark"}), "staccato, with a remark");
    EXPECT_EQ(MarkWords::spelledOut(""), "");
    EXPECT_EQ(MarkWords::spelledOut("fermata"), "fermata");
    EXPECT_EQ(MarkWords::shorthandWords().size(), 21U);
    EXPECT_EQ(MarkWords::commandWords().size(), 26U);
}

} // namespace ondrel::sketch

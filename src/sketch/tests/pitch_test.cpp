#include "sketch/pitch/pitch.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

TEST(NoteNameParse, ReadsLettersSuffixesAndMarks) {
    struct Case { const char* text; std::int64_t letter, accidental, marks; };
    const Case cases[] = {
        {"c", 0, 0, 0},     {"c'", 0, 0, 1},   {"c,,,", 0, 0, -3}, {"b'''''", 6, 0, 5},
        {"ff", 3, -2, 0},   {"fff", 3, -4, 0}, {"fx", 3, 4, 0},    {"ess", 2, 4, 0},
        {"es", 2, 2, 0},    {"eqs'", 2, 1, 1}, {"cx", 0, 4, 0},    {"btqf,,", 6, -3, -2},
        {"atqs", 5, 3, 0},  {"dqf", 1, -1, 0},
    };
    for (const auto& c : cases) {
        const auto parsed = NoteName::parse(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, (NoteName::Components{c.letter, c.accidental, c.marks})) << c.text;
    }
}

TEST(NoteNameParse, RefusesWhatIsNoNoteName) {
    for (const char* text : {"", "c ", " c", "c',", "c,'", "cis", "C", "h'", "cs'x", "r4",
                             "c\xCC\x81", "cq", "ct"}) {
        EXPECT_FALSE(NoteName::parse(text).has_value()) << text;
    }
}

TEST(PitchNoteName, ThrowsWithTheWholeText) {
    EXPECT_EQ(Pitch("c'"), Pitch(0, 0, 4));
    EXPECT_EQ(Pitch("c,,,").slot(), 0);
    try {
        Pitch bad("h'");
        FAIL();
    } catch (const NoteName::Error& e) {
        EXPECT_EQ(e.message(), "Not an English note name: h'");
        EXPECT_EQ(e.token(), "h'");
    }
    try {
        Pitch bad{std::string_view()};
        FAIL();
    } catch (const NoteName::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Not an English note name: ");
    }
}

TEST(Pitch, SlotsRangeAndOrder) {
    const Pitch top("b'''''");
    EXPECT_EQ(top.slot(), 214);
    EXPECT_TRUE(top.isInRange());
    EXPECT_FALSE(top.transposed(Interval(0, 1)).has_value());
    EXPECT_FALSE(Pitch(0, -1, 0).isInRange());
    EXPECT_EQ(Pitch(0, -1, 0).pitchClassSlot(), 23);

    const Pitch c4(0, 0, 4);
    const Pitch bs3(6, 2, 3);
    EXPECT_TRUE(c4.isEnharmonic(bs3));
    EXPECT_NE(c4, bs3);
    EXPECT_LT(c4, bs3);
    EXPECT_GT(bs3, c4);
    EXPECT_LE(c4, c4);
    EXPECT_TRUE(c4.lies(bs3, c4));
    EXPECT_FALSE(Pitch(1, 0, 4).lies(c4, bs3));
}

TEST(Pitch, DefaultSpellingOfEverySlot) {
    const char* names[] = {"c", "cqs", "cs", "dqf", "d", "dqs", "ds", "eqf",
                           "e", "fqf", "f",   "fqs", "fs", "gqf", "g", "gqs",
                           "gs", "aqf", "a",  "aqs", "bf", "bqf", "b", "cqf'"};
    for (std::int64_t s = 0; s < 24; ++s) {
        const Pitch p(72 + s);
        EXPECT_EQ(p.noteText(), names[s]) << s;
        EXPECT_EQ(p.slot(), 72 + s);
    }
    EXPECT_EQ(Pitch(95), Pitch(0, -1, 4));
    EXPECT_EQ(Pitch(-1).slot(), -1);
    EXPECT_EQ(Pitch::slot(23, 4), 95);
    EXPECT_EQ(Pitch::slot(4, 3), 76);
}

TEST(Pitch, SpellingWithALetter) {
    EXPECT_EQ(Pitch::fromSlot(96, 6), Pitch(6, 2, 3));
    EXPECT_EQ(Pitch::fromSlot(95, 6), Pitch(6, 1, 3));
    EXPECT_EQ(Pitch::fromSlot(2, 1), Pitch(1, -2, 0));
    EXPECT_FALSE(Pitch::fromSlot(96, 4).has_value());
    EXPECT_FALSE(Pitch::fromSlot(96, 7).has_value());
    EXPECT_FALSE(Pitch::fromSlot(96, -1).has_value());
    EXPECT_FALSE(Pitch::fromLetter(0, 5, 4).has_value());
    EXPECT_FALSE(Pitch::fromLetter(7, 0, 4).has_value());
    EXPECT_EQ(Pitch::fromComponents({3, 2, 1}), Pitch(3, 2, 4));
}

TEST(Pitch, AllSpellingsNaturalFirst) {
    const auto all = Pitch::spellings(96);
    ASSERT_EQ(all.size(), 3U);
    EXPECT_EQ(all[0], Pitch(0, 0, 4));
    EXPECT_EQ(all[1], Pitch(6, 2, 3));
    EXPECT_EQ(all[2], Pitch(1, -4, 4));

    // Slot 7: the half-flat first, then at equal size the upward alteration.
    EXPECT_EQ(Pitch::spellings(7),
              (std::vector<Pitch>{Pitch(2, -1, 0), Pitch(1, 3, 0), Pitch(3, -3, 0)}));
}

TEST(Pitch, NamesAndRespelling) {
    EXPECT_EQ(Pitch(3, 2, 4).noteText(), "fs'");
    EXPECT_EQ(Pitch(6, -2, 1).noteText(), "bf,,");
    EXPECT_EQ(Pitch(3, 7, 4).noteText(), "c");
    EXPECT_EQ(Pitch::vdName(9, 0, 0), std::nullopt);
    EXPECT_EQ(Pitch::vdName(3, 4, 0), "fss");
    EXPECT_EQ(Pitch("fx").noteText(), "fss");
    EXPECT_EQ(Pitch(6, 2, 3).defaultSpelledName(), "c'");
    const char* flats[] = {"df'", "ef'", "gf'", "af'"};
    const std::int64_t slots[] = {2, 6, 12, 16};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Pitch(96 + slots[i]).flatSpelledName(), flats[i]);
    }
    EXPECT_EQ(Pitch(96 + 1).flatSpelledName(), "cqs'");
    EXPECT_EQ(Pitch(0, 0, 4).enharmonicAlternatives(),
              (std::vector<Pitch>{Pitch(6, 2, 3), Pitch(1, -4, 4)}));
}

TEST(Pitch, TranspositionAndIntervals) {
    const Pitch c4(0, 0, 4);
    const Pitch e4(2, 0, 4);
    EXPECT_EQ(c4.transposed(Interval(c4, e4)), e4);
    EXPECT_EQ(c4.transposed(Interval(1, 2)), Pitch(1, -2, 4));
    EXPECT_EQ(Pitch(6, 0, 3).transposed(Interval(1, 4)), Pitch(0, 2, 4));
    EXPECT_EQ(c4.transposed(Interval::octave(false)), Pitch(0, 0, 3));
    EXPECT_EQ(e4.transposed(-Interval(c4, e4)), c4);
    EXPECT_FALSE(c4.transposed(Interval(1, 9)).has_value()); // d with +5
    EXPECT_FALSE(Pitch(0, 0, 0).transposed(Interval(-1, -2)).has_value());
    EXPECT_TRUE(Interval(c4, c4).isUnison());
    EXPECT_EQ(Interval::octave(true), Interval(7, 24));
}

} // namespace ondrel::sketch

#include "sketch/writer/form_block.hpp"

#include <gtest/gtest.h>

namespace ondrel::sketch {

namespace {

Section timedSection(std::int64_t first, std::int64_t last, Meter meter, Tempo tempo = Tempo::standard(),
                std::optional<Key> key = std::nullopt) {
    return Section{std::nullopt, std::move(meter), std::move(tempo), std::move(key), BarRange{first, last}};
}

using Strings = std::vector<std::string>;

} // namespace

TEST(FormBlock, BarStringsWithPickupSectionChangesAndBreaks) {
    const Tempo tempo{Duration::quarter(), 96, std::nullopt};
    const std::vector<Section> sections{timedSection(1, 4, Meter(3, 4), tempo, Key(4, "major")),
                                        timedSection(5, 8, Meter(4, 4), tempo, Key(4, "major"))};
    Form form(sections, {SkeletonItem::bars(1, 8)}, Duration::quarter());
    EXPECT_EQ(formBarLines(1, 4, sections, form, {}), (Strings{"s4 |", "s4*3*3 |"}));
    EXPECT_EQ(formBarLines(5, 8, sections, form, {}), (Strings{"\\key d \\major", "\\time 4/4", "s1*4 |"}));
    EXPECT_EQ(formBarLines(1, 4, sections, form, {2, 5}), (Strings{"s4 |", "s4*3 |", "\\break", "s4*3*2 |"}));
    EXPECT_EQ(formBarLines(5, 8, sections, form, {2, 5}),
              (Strings{"\\key d \\major", "\\time 4/4", "s1 |", "\\break", "s1*3 |"}));
    // A range that starts inside a section writes no section change.
    EXPECT_EQ(formBarLines(6, 8, sections, form, {}), (Strings{"s1*3 |"}));
}

TEST(FormBlock, OwnLengthsCadenzasAndThePickupBar) {
    const std::vector<Section> sections{timedSection(1, 6, Meter(4, 4))};
    Form form(sections, {SkeletonItem::bars(1, 6)}, std::nullopt, {{3, Fraction(7, 4)}},
              {{2, Fraction(3, 8)}, {4, Fraction(5, 8)}, {5, Fraction(1, 3)}});
    // Bar 5's own length has no duration, so it joins the plain run after it.
    EXPECT_EQ(formBarLines(1, 6, sections, form, {}),
              (Strings{"s1 |", "\\partial 4. s4. |", "\\cadenzaOn s1*7/4 \\cadenzaOff \\bar \"|\"",
                       "\\partial 8*5 s8*5 |", "s1*2 |"}));
    Form pickup(sections, {SkeletonItem::bars(1, 6)}, Duration::eighth(), {{1, Fraction(2)}}, {{1, Fraction(1, 4)}});
    EXPECT_EQ(formBarLines(1, 2, sections, pickup, {}), (Strings{"s8 |", "s1 |"}));
}

TEST(FormBlock, TextsOfTempoSpacerAndCadenza) {
    const Tempo plain{Duration::quarter(), 120, std::nullopt};
    const Tempo worded{Duration::quarter(), 120, "Allegro \"vivo\""};
    EXPECT_EQ(tempoCommand(plain, std::nullopt), "\\tempo 4 = 120");
    EXPECT_EQ(tempoCommand(worded, std::nullopt), "\\tempo \"Allegro \\\"vivo\\\"\" 4 = 120");
    EXPECT_EQ(tempoCommand(worded, plain), "\\tempo \"Allegro \\\"vivo\\\"\"");
    EXPECT_EQ(tempoCommand(worded, Tempo{Duration::quarter(), 100, std::nullopt}),
              "\\tempo \"Allegro \\\"vivo\\\"\" 4 = 120");
    EXPECT_EQ(spacerBarText(2, 2, 1), "s1");
    EXPECT_EQ(spacerBarText(2, 1, 1), "s\\breve");
    EXPECT_EQ(spacerBarText(4, 2, 1), "s2*4");
    EXPECT_EQ(spacerBarText(3, 4, 8), "s4*3*8");
    EXPECT_EQ(spacerBarText(6, 8, 1), "s8*6");
    EXPECT_EQ(spacerBarText(4, 4, 8), "s1*8");
    EXPECT_EQ(cadenzaBarText(2, 1), "\\cadenzaOn s1*2 \\cadenzaOff \\bar \"|\"");
    EXPECT_EQ(ownLengthDuration(Fraction(1, 4)), Duration::quarter());
    EXPECT_EQ(ownLengthDuration(Fraction(7, 16)), (Duration{4, 2, {}}));
    EXPECT_EQ(ownLengthDuration(Fraction(1, 3)), std::nullopt);
}

} // namespace ondrel::sketch

#include "sketch/pitch/scale_values.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace ondrel::sketch {

namespace {
template <typename F>
std::string valueErrorOf(F&& f) {
    try {
        f();
    } catch (const ScaleValueError& e) {
        return e.message();
    }
    return "(no error)";
}
} // namespace

TEST(ScaleValues, HomeNotes) {
    struct Case { const char* text; std::int64_t slot; };
    for (const Case& c : {Case{"D", 4}, Case{"Eb", 6}, Case{"Ed", 7}, Case{"G+", 15}, Case{"Cb", 22},
                          Case{"B+", 23}, Case{"C", 0}, Case{"F#", 12}}) {
        EXPECT_EQ(parseHomeNote(c.text), c.slot) << c.text;
    }
    for (const char* bad : {"c", "Cx", "C##", "", "H", "C\u0301"}) {
        EXPECT_EQ(valueErrorOf([&] { parseHomeNote(bad); }),
                  "bad home note '" + std::string(bad) + "' (letter A..G + optional b # d +)");
    }
}

TEST(ScaleValues, FractionLiterals) {
    EXPECT_EQ(fractionFromLiteral("3/2"), (Fraction{3, 2}));
    EXPECT_EQ(fractionFromLiteral(" -6/4\n"), (Fraction{-3, 2}));
    EXPECT_EQ(fractionFromLiteral("+5"), (Fraction{5, 1}));
    EXPECT_EQ(fractionFromLiteral("0/7"), (Fraction{0, 1}));
    for (const char* bad : {"1/2/3", "3/", "/2", "1.5", "", "--1", "99999999999999999999", "1/ 2"}) {
        EXPECT_EQ(valueErrorOf([&] { fractionFromLiteral(bad); }),
                  "Invalid literal for Fraction: '" + std::string(bad) + "'");
    }
    EXPECT_EQ(valueErrorOf([] { fractionFromLiteral("-5/0"); }), "Fraction(5, 0)");
}

TEST(ScaleValues, Cents) {
    EXPECT_DOUBLE_EQ(parseCents("701.955"), 701.955);
    EXPECT_NEAR(parseCents("3/2"), 701.955, 0.001);
    EXPECT_DOUBLE_EQ(parseCents("2"), 1200.0);
    EXPECT_DOUBLE_EQ(parseCents("1"), 0.0);
    EXPECT_DOUBLE_EQ(parseCents("100"), 1200.0 * std::log2(100.0));
    EXPECT_DOUBLE_EQ(parseCents("+1.5"), 1.5);
    EXPECT_EQ(valueErrorOf([] { parseCents("0/1"); }), "ratio must be positive");
    EXPECT_EQ(valueErrorOf([] { parseCents("-3/2"); }), "ratio must be positive");
    for (const char* bad : {"1.2.3", "1.5 ", " 1.5", "1.0e999", "x.5", "+-1.0"}) {
        EXPECT_EQ(valueErrorOf([&] { parseCents(bad); }),
                  "could not convert string to float: '" + std::string(bad) + "'");
    }
}

TEST(ScaleValues, DecimalTextRoundsExactlyInAnyLocale) {
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // a comma locale, where present, must change nothing
    struct Case { double value; int digits; bool plus; const char* text; };
    const Case cases[] = {
        {2.675, 2, false, "2.67"},  {150.5, 2, false, "150.50"}, {0.125, 2, false, "0.12"},
        {0.375, 2, false, "0.38"},  {7, 4, true, "+7.0000"},      {-0.004, 2, false, "-0.00"},
        {-0.0, 0, false, "-0"},     {0.0, 4, true, "+0.0000"},    {2.5, 0, false, "2"},
        {3.5, 0, false, "4"},       {1e-300, 3, false, "0.000"},  {123456789.123, 9, false, "123456789.122999996"},
        {5e-324, 9, false, "0.000000000"}, {1e20, 1, false, "100000000000000000000.0"},
        {1.5, 12, false, "1.5"},    {std::ldexp(1.0, 93), 2, false, "9.903520314283042e+27"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decimalText(c.value, c.digits, c.plus), c.text) << c.value << " " << c.digits;
    }
    EXPECT_EQ(decimalText(std::numeric_limits<double>::quiet_NaN(), 2, true), "+nan");
    EXPECT_EQ(decimalText(-std::numeric_limits<double>::quiet_NaN(), 2, false), "nan");
    EXPECT_EQ(decimalText(std::numeric_limits<double>::infinity(), 2, true), "+inf");
    EXPECT_EQ(decimalText(-std::numeric_limits<double>::infinity(), 2, true), "-inf");
    std::setlocale(LC_ALL, "C");
}

TEST(ScaleValues, SignedText) {
    EXPECT_EQ(signedText(0), "+0");
    EXPECT_EQ(signedText(3), "+3");
    EXPECT_EQ(signedText(-2), "-2");
    EXPECT_EQ(signedText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

} // namespace ondrel::sketch

// Exact fractions with infinities and the undefined value.

#include <gtest/gtest.h>

#include <cmath>

#include "engraver/rational.hpp"

using kestrun::rational::Rational;

namespace {

const Rational RATIONAL_INF = Rational::infinity(1);
const Rational RATIONAL_NEG_INF = Rational::infinity(-1);
const Rational RATIONAL_NAN = Rational(0, 0);

struct Fields {
    std::uint64_t num;
    std::uint64_t den;
    std::int32_t sign;
};
void expect_fields(const Rational& r, Fields f, const char* what) {
    EXPECT_EQ(r.num, f.num) << what;
    EXPECT_EQ(r.den, f.den) << what;
    EXPECT_EQ(r.sign, f.sign) << what;
}

} // namespace

TEST(KestrunRational, ConstructionNormalises) {
    expect_fields(Rational(6, -4), {3, 2, -1}, "6/-4");
    expect_fields(Rational(0, 5), {0, 1, 0}, "0/5");
    expect_fields(Rational(5, 0), {1, 1, 2}, "5/0");
    expect_fields(Rational(-5, 0), {1, 1, -2}, "-5/0");
    expect_fields(RATIONAL_NAN, {0, 0, 1}, "0/0");
    expect_fields(Rational(INT64_MIN, 1), {std::uint64_t{1} << 63, 1, -1}, "most negative");
}

TEST(KestrunRational, DisplayForms) {
    struct Case {
        Rational r;
        const char* text;
    };
    for (const Case& c : {Case{Rational(0), "0"}, Case{Rational(5), "5"}, Case{Rational(-5), "-5"},
                          Case{Rational(3, 4), "3/4"}, Case{Rational(-3, 4), "-3/4"}, Case{RATIONAL_INF, "infinity"},
                          Case{RATIONAL_NEG_INF, "-infinity"}, Case{RATIONAL_NAN, "nan"}, Case{-RATIONAL_NAN, "-nan"}})
        EXPECT_EQ(c.r.to_string(), c.text);
}

TEST(KestrunRational, ArithmeticWithInfinitiesAndTheUndefinedValue) {
    struct Case {
        Rational got;
        const char* expected;
    };
    const Case cases[] = {
        {RATIONAL_INF + RATIONAL_NEG_INF, "nan"},          {RATIONAL_INF + Rational(5), "infinity"}, {Rational(0) + RATIONAL_NEG_INF, "-infinity"},
        {RATIONAL_NAN + Rational(1), "nan"},    {Rational(1, 3) + Rational(1, 6), "1/2"},
        {Rational(1, 2) - Rational(3, 4), "-1/4"},
        {RATIONAL_INF * Rational(0), "0"},        {RATIONAL_NEG_INF * Rational(-3), "infinity"},
        {Rational(2, 3) * Rational(3, 2), "1"},
        {Rational(1) / Rational(0), "infinity"}, {Rational(-1) / Rational(0), "-infinity"},
        {Rational(0) / Rational(0), "nan"},      {Rational(5) / RATIONAL_INF, "0"}, {RATIONAL_INF / RATIONAL_INF, "0"},
        {RATIONAL_INF / Rational(0), "infinity"},
        {RATIONAL_INF * Rational(-1, 2), "-infinity"}, {Rational(1, 2) * RATIONAL_NEG_INF, "-infinity"},
        {RATIONAL_NEG_INF * RATIONAL_NEG_INF, "infinity"}, {RATIONAL_NEG_INF / Rational(-2), "infinity"},
        {Rational(-1, 2) / Rational(0), "-infinity"},  {Rational(0) * RATIONAL_INF, "0"},
        {Rational(3, 4) * Rational(2, 3), "1/2"},      {Rational(-1, 2) * Rational(1, 3), "-1/6"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.to_string(), c.expected);
    EXPECT_EQ((Rational(2, 3) * Rational(3, 2)).den, 1u);
}

TEST(KestrunRational, RemainderKeepsTheSignOfTheValue) {
    struct Case {
        Rational x, d;
        const char* expected;
    };
    const Case cases[] = {
        {Rational(7, 4), Rational(1, 2), "1/4"},  {Rational(-7, 4), Rational(1, 2), "-1/4"},
        {Rational(7, 4), Rational(-1, 2), "1/4"}, {Rational(3), Rational(3, 4), "0"},
        {Rational(7, 4), RATIONAL_INF, "7/4"},             {Rational(5), Rational(0), "nan"},
        {RATIONAL_INF, Rational(3), "nan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.x.mod_rat(c.d).to_string(), c.expected) << c.x.to_string() << " mod " << c.d.to_string();
}

TEST(KestrunRational, OrderingAndEquality) {
    const Rational ascending[] = {RATIONAL_NEG_INF, Rational(-1, 2), Rational(-1, 3), Rational(0), Rational(1, 3),
                                  Rational(1, 2), RATIONAL_INF};
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) EXPECT_LT(ascending[i], ascending[i + 1]) << i;
    // Infinities compare by sign alone, whatever their fields hold.
    EXPECT_EQ(RATIONAL_INF, Rational::raw(7, 3, 2));
    // The undefined value has sign +1 and zero cross products.
    EXPECT_EQ(RATIONAL_NAN, Rational(5, 7));
    EXPECT_EQ(RATIONAL_NAN, RATIONAL_NAN);
}

TEST(KestrunRational, ConversionToDouble) {
    EXPECT_EQ(Rational(3, 4).to_double(), 0.75);
    EXPECT_EQ(RATIONAL_NEG_INF.to_double(), -INFINITY);
    EXPECT_TRUE(std::isnan(RATIONAL_NAN.to_double()));
}

TEST(KestrunRational, ResultsBeyondSixtyFourBitsAreUndefined) {
    struct Case {
        Rational got;
        const char* expected;
    };
    const std::uint64_t p = 4294967311u; // a prime above 2^32
    const Case cases[] = {
        // Intermediates beyond 64 bits that reduce into range stay exact.
        {Rational(INT64_MAX, 3) * Rational(3, INT64_MAX), "1"},
        {Rational(1, INT64_MAX) + Rational(1, INT64_MAX), "2/9223372036854775807"},
        {Rational(INT64_MAX, 2) - Rational(INT64_MAX - 2, 2), "1"},
        {Rational(INT64_MAX) / Rational(1, 2) / Rational(4), "9223372036854775807/2"},
        // Results whose reduced parts need more than 64 bits are undefined.
        {Rational(INT64_MAX, 3) + Rational(INT64_MAX, 5), "nan"},
        {Rational(1, static_cast<std::int64_t>(p)) * Rational(1, static_cast<std::int64_t>(p)), "nan"},
        {Rational(INT64_MAX) * Rational(4), "nan"},
        {Rational(1, INT64_MAX) / Rational(INT64_MAX), "nan"},
        // An infinity stays an infinity.
        {RATIONAL_INF * Rational(INT64_MAX) * Rational(INT64_MAX), "infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.to_string(), c.expected);
    // Ordering of values whose cross products exceed 64 bits.
    EXPECT_LT(Rational(INT64_MAX - 1, INT64_MAX), Rational(INT64_MAX, INT64_MAX - 1));
    EXPECT_LT(Rational(-(INT64_MAX - 1), 3), Rational(-(INT64_MAX - 2), 3));
}

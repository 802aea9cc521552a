#include "sketch/values/duration.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/model/meter.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/model/tuplet.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_set>

namespace ondrel::sketch {
namespace {

std::string meterError(std::int64_t n, std::int64_t d, std::optional<std::vector<std::int64_t>> groups) {
    try {
        Meter meter(n, d, std::move(groups));
        return "ok " + meter.description();
    } catch (const ModelError& error) {
        return error.message();
    }
}

TEST(Fraction, ReducesWithPositiveDenominator) {
    EXPECT_EQ(Fraction(0, 5).text(), "0/1");
    EXPECT_EQ(Fraction(3, -6).text(), "-1/2");
    EXPECT_EQ(Fraction(-4, -8).text(), "1/2");
    EXPECT_EQ(Fraction(6, 4).text(), "3/2");
    EXPECT_EQ(Fraction(3).text(), "3/1");
    EXPECT_EQ(Fraction::zero().text(), "0/1");
}

TEST(Fraction, ArithmeticAndOrder) {
    EXPECT_EQ(Fraction(1, 2) + Fraction(1, 3), Fraction(5, 6));
    EXPECT_EQ(Fraction(1, 4) - Fraction(1, 4), Fraction::zero());
    EXPECT_EQ(Fraction(2, 3) * Fraction(3, 4), Fraction(1, 2));
    EXPECT_TRUE(Fraction(1, 3) < Fraction(1, 2));
    EXPECT_TRUE(Fraction(2, 4) == Fraction(1, 2));
    EXPECT_TRUE(Fraction(-1, 2) <= Fraction(0));
    EXPECT_EQ(std::hash<Fraction>{}(Fraction(2, 4)), std::hash<Fraction>{}(Fraction(1, 2)));
}

TEST(Fraction, OverflowIsRefusedNotWrapped) {
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    EXPECT_THROW(Fraction(big) + Fraction(1), ModelError);
    EXPECT_THROW(Fraction(big) * Fraction(2), ModelError);
    EXPECT_THROW(Fraction(std::numeric_limits<std::int64_t>::min(), -1), ModelError);
    // Large values that reduce back into range are fine: the intermediate is 128-bit.
    EXPECT_EQ(Fraction(big, 3) * Fraction(3, big), Fraction(1));
    EXPECT_TRUE(Fraction(big, big - 1) < Fraction(big - 1, big - 2));
    try {
        (void)(Fraction(big) + Fraction(big));
    } catch (const ModelError& error) {
        EXPECT_EQ(error.message(), "Invalid duration: a length that does not fit in 64 bits.");
    }
}

TEST(Fraction, ZeroDenominatorIsACallersFault) {
#ifdef NDEBUG
    EXPECT_THROW(Fraction(1, 0), ModelError);
#else
    EXPECT_DEATH(Fraction(1, 0), "");
#endif
}

TEST(Duration, CheckingConstructor) {
    EXPECT_FALSE(Duration::make(3));
    EXPECT_FALSE(Duration::make(256));
    EXPECT_FALSE(Duration::make(4, 9));
    EXPECT_FALSE(Duration::make(4, -1));
    EXPECT_FALSE(Duration::make(4, 0, std::vector<std::int64_t>{2, 0}));
    ASSERT_TRUE(Duration::make(0, 8));
}

TEST(Duration, TextAndLength) {
    struct Case {
        Duration duration;
        const char* text;
        Fraction length;
    };
    const Case cases[] = {
        {Duration::breve(), "\\breve", Fraction(2)},
        {Duration{0, 1, {}}, "\\breve.", Fraction(3)},
        {Duration{16, 0, {1}}, "16*1", Fraction(1, 16)},
        {Duration{4, 1, {}}, "4.", Fraction(3, 8)},
        {Duration{8, 0, {3}}, "8*3", Fraction(3, 8)},
        {Duration{4, 2, {3, 2}}, "4..*3*2", Fraction(21, 8)},
        {Duration{2, 1, {}}, "2.", Fraction(3, 4)},
        {Duration{4, 2, {}}, "4..", Fraction(7, 16)},
        {Duration{4, 0, {3, 2}}, "4*3*2", Fraction(3, 2)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.duration.text(), c.text);
        EXPECT_EQ(c.duration.length(), c.length) << c.text;
    }
}

TEST(Duration, HugeMultipliersAreRefused) {
    Duration d{1, 0, {std::numeric_limits<std::int64_t>::max(), 4}};
    EXPECT_THROW((void)d.length(), ModelError);
    Duration manyDots{4, 80, {}};
    EXPECT_THROW((void)manyDots.length(), ModelError);
}

TEST(Duration, ExactAndFromLength) {
    EXPECT_EQ(Duration::exact(Fraction(3, 2), 2)->text(), "1.");
    EXPECT_FALSE(Duration::exact(Fraction(2), 2));
    EXPECT_FALSE(Duration::exact(Fraction(3, 8), 0));
    EXPECT_EQ(Duration::exact(Fraction(3, 8), 1)->text(), "4.");
    EXPECT_EQ(Duration::exact(Fraction(511, 256), 20)->text(), "1........");
    EXPECT_FALSE(Duration::exact(Fraction(1023, 512), 20));

    EXPECT_EQ(Duration::fromLength(Fraction(3, 4))->text(), "2.");
    EXPECT_EQ(Duration::fromLength(Fraction(7, 16))->text(), "4..");
    EXPECT_EQ(Duration::fromLength(Fraction(15, 32))->text(), "32*15");
    EXPECT_EQ(Duration::fromLength(Fraction(5, 8))->text(), "8*5");
    EXPECT_EQ(Duration::fromLength(Fraction(2))->text(), "1*2");
    EXPECT_EQ(Duration::fromLength(Fraction(1, 128))->text(), "128");
    EXPECT_EQ(Duration::fromLength(Fraction(3, 256))->text(), "128.");
    EXPECT_FALSE(Duration::fromLength(Fraction(1, 3)));
    EXPECT_FALSE(Duration::fromLength(Fraction(65, 64)));
    EXPECT_FALSE(Duration::fromLength(Fraction(0)));
    EXPECT_FALSE(Duration::fromLength(Fraction(-1, 4)));
    EXPECT_FALSE(Duration::fromLength(Fraction(1, 256)));
}

TEST(Duration, FillingAndShorter) {
    EXPECT_EQ(Duration::filling(3, 4).text(), "4*3");
    EXPECT_EQ(Duration::filling(6, 8).text(), "8*6");
    EXPECT_EQ(Duration::filling(3, 8).text(), "8*3");
    EXPECT_EQ(Duration::filling(4, 4).text(), "1");
    EXPECT_EQ(Duration::filling(2, 2).text(), "1");
    EXPECT_EQ(Duration::filling(0, 4).text(), "1");
    EXPECT_EQ(Duration::filling(7, 3).text(), "1");
    EXPECT_EQ(Duration::forBar(Fraction(3, 4), 3, 4)->text(), "4*3");
    EXPECT_EQ(Duration::forBar(Fraction(1, 4), 3, 4)->text(), "4");

    EXPECT_EQ(Duration::breve().shorterBase(), 1);
    EXPECT_EQ((Duration{64, 0, {}}.shorterBase()), 128);
    EXPECT_FALSE((Duration{128, 0, {}}.shorterBase()));
    EXPECT_EQ((Duration{4, 2, {3}}.shorter()), Duration::eighth());
}

TEST(Meter, ChecksInOrderWithExactDetails) {
    EXPECT_EQ(meterError(4, 4, std::nullopt), "ok 4/4");
    EXPECT_EQ(meterError(0, 4, std::nullopt), "Invalid meter: numerator 0.");
    EXPECT_EQ(meterError(-3, 3, std::nullopt), "Invalid meter: numerator -3.");
    EXPECT_EQ(meterError(3, 6, std::nullopt), "Invalid meter: denominator 6.");
    EXPECT_EQ(meterError(3, 128, std::nullopt), "ok 3/128");
    EXPECT_EQ(meterError(3, 256, std::nullopt), "Invalid meter: denominator 256.");
    EXPECT_EQ(meterError(7, 8, std::vector<std::int64_t>{2, 2, 3}), "ok 2,2,3 7/8");
    EXPECT_EQ(meterError(7, 8, std::vector<std::int64_t>{3, 3}), "Invalid meter: groups [3, 3] do not sum to 7.");
    EXPECT_EQ(meterError(7, 8, std::vector<std::int64_t>{7, 0}), "Invalid meter: groups [7, 0] do not sum to 7.");
    EXPECT_EQ(meterError(7, 8, std::vector<std::int64_t>{}), "Invalid meter: groups [] do not sum to 7.");
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(meterError(7, 8, std::vector<std::int64_t>{big, big, 9}),
              "Invalid meter: groups [" + std::to_string(big) + ", " + std::to_string(big) +
                  ", 9] do not sum to 7.");
}

TEST(Meter, GroupsAbsentAndPresentDiffer) {
    Meter plain(7, 8);
    Meter grouped(7, 8, std::vector<std::int64_t>{7});
    EXPECT_NE(plain, grouped);
    EXPECT_EQ(plain.description(), "7/8");
    EXPECT_EQ(grouped.description(), "7 7/8");
}

TEST(Tuplet, RatioAndNormalisation) {
    EXPECT_FALSE(TupletRatio::make(0, 2));
    EXPECT_FALSE(TupletRatio::make(3, -2));
    EXPECT_FALSE(TupletRatio::make(2, 2));
    EXPECT_FALSE(TupletRatio::make(3, 0));
    EXPECT_EQ(TupletRatio::make(5, 4)->text(), "5/4");
    EXPECT_EQ(TupletRatio::triplet().text(), "3/2");
    EXPECT_EQ(TupletRatio::triplet().factor(), Fraction(2, 3));
    EXPECT_THROW((void)(TupletRatio{0, 2}.factor()), ModelError);

    TupletRun first{TupletRatio::triplet(), Fraction(0), Fraction(1, 4), true};
    TupletRun second{TupletRatio::triplet(), Fraction(1, 4), Fraction(1, 4), false};
    EXPECT_TRUE(normalizeTupletRuns({first, second})[0].joinedWithNext);
    TupletRun late = second;
    late.onset = Fraction(3, 8);
    EXPECT_FALSE(normalizeTupletRuns({first, late})[0].joinedWithNext);
    TupletRun other = second;
    other.ratio = *TupletRatio::make(5, 4);
    EXPECT_FALSE(normalizeTupletRuns({first, other})[0].joinedWithNext);
    EXPECT_FALSE(normalizeTupletRuns({first})[0].joinedWithNext);
    EXPECT_TRUE(normalizeTupletRuns({}).empty());
}

TEST(Tuplet, TripletStep) {
    EXPECT_EQ(tripletStep(Fraction(1, 4), TupletRatio::triplet()), Fraction(1, 8));
    EXPECT_EQ(tripletStep(Fraction(1, 2), TupletRatio::triplet()), Fraction(1, 4));
    EXPECT_EQ(tripletStep(Fraction(1, 16), TupletRatio::triplet()), Fraction(1, 32));
    EXPECT_FALSE(tripletStep(Fraction(1, 64), TupletRatio::triplet()));
    EXPECT_FALSE(tripletStep(Fraction(3, 8), TupletRatio::triplet()));
    EXPECT_FALSE(tripletStep(Fraction(1, 4), *TupletRatio::make(5, 4)));
}

} // namespace
} // namespace ondrel::sketch

// Number words, Roman numerals and reals in other radices.
#include <gtest/gtest.h>

#include <cmath>

#include "scheme/format/radix.hpp"
#include "scheme/format/words.hpp"

using namespace kestrun_scheme::format;

TEST(NumberWords, Cardinal) {
    std::vector<std::pair<const char*, const char*>> cases = {
        {"0", "zero"},
        {"7", "seven"},
        {"42", "forty-two"},
        {"100", "one hundred"},
        {"115", "one hundred fifteen"},
        {"1005", "one thousand, five"},
        {"1234", "one thousand, two hundred thirty-four"},
        {"1000000", "one million"},
        {"1000001", "one million, one"},
        {"-7", "minus seven"},
    };
    for (auto [n, words] : cases) EXPECT_EQ(words::cardinal(mpz_class(n)), words) << n;
    mpz_class big;
    mpz_ui_pow_ui(big.get_mpz_t(), 10, 63);
    EXPECT_EQ(words::cardinal(big), "one vigintillion");
    mpz_ui_pow_ui(big.get_mpz_t(), 10, 66);
    EXPECT_EQ(words::cardinal(big), "one times ten to the sixty-sixth power");
}

TEST(NumberWords, Ordinal) {
    std::vector<std::pair<long, const char*>> cases = {
        {0, "zeroth"},        {1, "first"},           {12, "twelfth"},
        {20, "twentieth"},    {21, "twenty-first"},   {100, "one hundredth"},
        {101, "one hundred first"}, {2021, "two thousand twenty-first"}, {1000000, "one millionth"},
        {-3, "minus third"},  {42, "forty-second"},
    };
    for (auto [n, words] : cases) EXPECT_EQ(words::ordinal(mpz_class(n)), words) << n;
}

TEST(NumberWords, Roman) {
    std::vector<std::pair<std::uint64_t, const char*>> cases = {
        {4, "IV"}, {9, "IX"}, {14, "XIV"}, {40, "XL"}, {90, "XC"}, {400, "CD"},
        {900, "CM"}, {1994, "MCMXCIV"}, {1999, "MCMXCIX"}, {4000, "MMMM"}, {0, ""},
    };
    for (auto [n, text] : cases) EXPECT_EQ(words::roman(n), text) << n;
    EXPECT_EQ(words::old_roman(4), "IIII");
    EXPECT_EQ(words::old_roman(9), "VIIII");
    EXPECT_EQ(words::old_roman(1999), "MDCCCCLXXXXVIIII");
}

TEST(NumberWords, RadixText) {
    std::vector<std::pair<double, const char*>> binary = {
        {1.0, "1.0"},       {0.5, "0.1"},           {0.125, "0.001"}, {0.0625, "1.0e-100"},
        {1024.0, "1.0e1010"}, {5.0, "101.0"},        {-0.5, "-0.1"},   {0.0, "0.0"},
        {-0.0, "-0.0"},     {INFINITY, "+inf.0"},   {-INFINITY, "-inf.0"}, {NAN, "+nan.0"},
    };
    for (auto [x, text] : binary) EXPECT_EQ(radix::flonum_to_radix(2, x), text) << x;
    EXPECT_EQ(radix::flonum_to_radix(16, 255.5), "ff.8");
    EXPECT_EQ(radix::flonum_to_radix(10, 0.1), "0.1");
    EXPECT_EQ(radix::flonum_to_radix(10, 123.456), "123.456");
    EXPECT_EQ(radix::flonum_to_radix(3, 1.0 / 3.0), "0.1");
    EXPECT_EQ(radix::flonum_to_radix(10, 5e-324), "5.0e-324");
}

#pragma once
// English number words and Roman numerals.

#include <cstdint>
#include <string>

#include <gmpxx.h>

namespace kestrun_scheme::format::words {

// "zero", "forty-two", "one thousand, nine hundred ninety-nine", "minus five".
std::string cardinal(const mpz_class& n);
// "zeroth", "forty-second", "one hundredth", "minus fifth".
std::string ordinal(const mpz_class& n);
// Subtractive numerals (1999 is MCMXCIX); 0 gives the empty text.
std::string roman(std::uint64_t n);
// Additive numerals (4 is IIII); 0 gives the empty text.
std::string old_roman(std::uint64_t n);

} // namespace kestrun_scheme::format::words

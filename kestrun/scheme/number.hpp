#pragma once
// Numbers: fixnums, bignums, ratios, reals and complex numbers, with the
// arithmetic that the reader, printer and core primitives use.

#include <cstdint>
#include <optional>

#include <gmpxx.h>

#include "scheme/value.hpp"

namespace kestrun_scheme::number {

using value::Value;

bool is_number(Value v);
bool is_real(Value v);
bool is_exact(Value v);
bool is_exact_integer(Value v);
bool is_integer(Value v);
std::optional<std::int64_t> to_i64(Value v);
std::optional<double> to_f64(Value v);

// Exact integers and rationals through GMP.
mpz_class to_mpz(Value v);   // v an exact integer
mpq_class to_mpq(Value v);   // v an exact rational
Value from_mpz(const mpz_class& z);
Value from_mpq(const mpq_class& q); // canonicalises; integers come back as integers
Value make_complex(double re, double im);
std::optional<std::pair<mpz_class, mpz_class>> ratio_parts(Value v);

// Generic arithmetic; the subr names the caller in errors. 0 on error.
Value add(Value a, Value b, const char* subr = "+");
Value sub(Value a, Value b, const char* subr = "-");
Value mul(Value a, Value b, const char* subr = "*");
Value div(Value a, Value b, const char* subr = "/");
Value negate(Value a);
// -1, 0, 1; none when either is not a real number (NaN compares unordered).
std::optional<int> compare(Value a, Value b);
bool num_eq(Value a, Value b);

// Registers the number primitives in the core module.
void register_primitives();

} // namespace kestrun_scheme::number

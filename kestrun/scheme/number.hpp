#pragma once
// Numbers: fixnums, bignums, ratios, reals and complex numbers. Exact
// results are always canonical (a fixnum when the integer fits, a reduced
// ratio, never a ratio over 1); every exact-to-double step rounds to nearest.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <gmpxx.h>

#include "scheme/value.hpp"

namespace kestrun_scheme::number {

using value::Value;

// ---- kinds and predicates (never raise) ----
bool is_number(Value v);
bool is_real(Value v);
bool is_exact(Value v);
bool is_exact_integer(Value v);
bool is_integer(Value v);
bool is_zero(Value v);
// -1, 0 or 1; none for NaN, complex numbers and non-numbers.
std::optional<int> sign(Value v);

// ---- conversions to host numbers ----
// A fixnum, or an integral flonum whose magnitude is below 9e18.
std::optional<std::int64_t> to_i64(Value v);
// The nearest double of a real; none for complex numbers and non-numbers.
std::optional<double> to_f64(Value v);
double mpz_to_f64(const mpz_class& z);
double mpq_to_f64(const mpq_class& q);
double ratio_to_float(Value ratio);
// The exact value of a finite double.
std::optional<mpq_class> float_to_exact(double x);

// ---- exact integers and rationals through GMP ----
mpz_class to_mpz(Value v); // v an exact integer
mpq_class to_mpq(Value v); // v an exact rational
// The big integer of a fixnum or bignum; none otherwise.
std::optional<mpz_class> as_big(Value v);
Value from_mpz(const mpz_class& z);
Value from_mpq(const mpq_class& q); // canonicalises; integers come back as integers
Value make_complex(double re, double im);
Value make_ratio(std::int64_t n, std::int64_t d);
// (n, 1) for a fixnum, (n, d) for a ratio whose parts fit 64 bits.
std::optional<std::pair<std::int64_t, std::int64_t>> ratio_parts(Value v);

// ---- argument reports ----
// Offered to the object system's primitive generics before a wrong-type error.
using DispatchHook = std::optional<Value> (*)(std::string_view subr, Value args);
extern thread_local DispatchHook DISPATCH_HOOK;
Value bad_arg(std::string_view subr, Value v);
Value bad_args(std::string_view subr, Value a, Value b, bool (*pred)(Value));
// An unsigned count from an exact integer (errors name no subr).
std::optional<std::uint64_t> as_u64(Value v);

// ---- generic arithmetic; 0 on error ----
enum class Op { Add, Sub, Mul, Div };
Value arith_slow(Op op, Value a, Value b);
Value add(Value a, Value b);
Value sub(Value a, Value b);
Value mul(Value a, Value b);
Value div(Value a, Value b);
Value negate(Value v);
Value invert(Value v);
Value abs(Value v);
Value magnitude(Value v);

enum class Order { Less, Equal, Greater, Unordered, Failed };
// Exact across exact and inexact reals; raises wrong-type for non-reals.
Order compare(std::string_view subr, Value a, Value b);
enum class Eq { False, True, Failed };
Eq num_eq(Value a, Value b);
Value extremum(std::string_view subr, Value a, Value b, int direction);

// ---- division and rounding ----
enum class DivKind { Floor, Ceiling, Truncate, Round, Centered };
enum class DivPart { Quotient, Remainder, Both };
enum class IntDivKind { Quotient, Remainder, Modulo };
std::pair<Value, Value> divide(DivKind kind, DivPart part, Value a, Value b);
Value int_div(std::string_view subr, IntDivKind kind, Value a, Value b);
std::pair<Value, Value> euclidean(DivPart part, Value a, Value b);
Value round(std::string_view subr, Value x, DivKind kind);
mpz_class round_ratio(const mpz_class& n, const mpz_class& d, DivKind kind);
Value gcd(Value a, Value b);
Value integer_op(std::string_view subr, Value a, Value b, mpz_class (*op)(const mpz_class&, const mpz_class&));
mpz_class big_gcd(const mpz_class& a, const mpz_class& b);
mpz_class big_lcm(const mpz_class& a, const mpz_class& b);

// ---- rationals and exactness ----
Value numerator(Value x);
Value denominator(Value x);
Value rationalize(Value x, Value y);
mpq_class simplest_between(const mpq_class& lo, const mpq_class& hi);
Value exact_to_inexact(Value x);
Value inexact_to_exact(Value x);

// ---- bitwise ----
enum class LogOp { And, Or, Xor };
Value logop(std::string_view subr, Value a, Value b, LogOp op);
Value lognot(Value n);
// 0 false, 1 true, -1 error pending.
int logtest(Value a, Value b);
int logbit(Value index, Value n);
Value logcount(Value n);
Value integer_length(Value n);
Value ash(Value n, Value count);
Value round_ash(Value n, Value count);
Value bit_extract(Value n, Value start, Value end);
Value modulo_expt(Value n, Value k, Value m);

// ---- complex numbers, roots ----
Value make_polar(Value r, Value theta);
Value angle(Value z);
Value exact_integer_sqrt(Value n);
// (e, m) with n = m * 2^e, 0.5 <= |m| < 1, m correctly rounded.
std::pair<std::int64_t, double> big_frexp(const mpz_class& n);

} // namespace kestrun_scheme::number

#pragma once
// Powers, roots, exponentials, logarithms and the trigonometric and
// hyperbolic functions over the whole numeric tower. 0 on error.

#include <optional>

#include <gmpxx.h>

#include "scheme/value.hpp"

namespace kestrun_scheme::number::trans {

using value::Value;

// The exact square root of a non-negative perfect square.
std::optional<mpz_class> exact_sqrt(const mpz_class& n);

Value expt(Value z, Value w);
Value integer_expt(Value z, Value n);
Value sqrt(Value z);
Value exp(Value z);
Value log(Value z);
Value log10(Value z);
Value sin(Value z);
Value cos(Value z);
Value tan(Value z);
Value asin(Value z);
Value acos(Value z);
Value atan(Value z);
Value atan2(Value y, Value x);
Value sinh(Value z);
Value cosh(Value z);
Value tanh(Value z);
Value asinh(Value z);
Value acosh(Value z);
Value atanh(Value z);

} // namespace kestrun_scheme::number::trans

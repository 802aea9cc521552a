#pragma once
// Reals written in a radix other than ten.

#include <optional>
#include <string>

#include "scheme/value.hpp"

namespace kestrun_scheme::format::radix {

// The shortest digits in the radix (2 to 36) that read back as x, laid out
// as number->string does ("101.0", "0.001", "1.0e-100", "+inf.0").
std::string flonum_to_radix(unsigned radix, double x);
// A real number (exact or inexact) in the radix; none with wrong-type-arg
// pending for anything else.
std::optional<std::string> real_to_string(unsigned radix, value::Value x);

} // namespace kestrun_scheme::format::radix

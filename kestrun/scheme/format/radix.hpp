#pragma once
// Reals written in a radix other than ten.

#include <string>

namespace kestrun_scheme::format::radix {

// The shortest digits in the radix (2 to 36) that read back as x, laid out
// as number->string does ("101.0", "0.001", "1.0e-100", "+inf.0").
std::string flonum_to_radix(unsigned radix, double x);

} // namespace kestrun_scheme::format::radix

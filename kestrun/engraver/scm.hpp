#pragma once
// Conversions between the engraver's own values and Scheme values, and the
// lookups of the Scheme library's variables that native code needs.

#include <string_view>

#include "engraver/rational.hpp"
#include "scheme/value.hpp"

namespace kestrun::scm {

using kestrun_scheme::value::Value;

// The current value of the fluid held by that variable of module (vd); #f
// when the variable is unbound or holds no fluid.
Value vd_fluid(std::string_view name);

// The value slot of a variable of the module named by space-separated
// symbols ("vd", "vd vd-syntax-constructors"); none when the module or the
// binding is missing. The slot stays valid for the whole run.
Value* module_variable(std::string_view module_name, std::string_view name);

// The value of a variable of module (vd), or the undefined marker while it
// is unbound. The variable is looked up once per call site and thread.
struct VdVariable {
    Value* slot = nullptr;
};
Value vd_variable(VdVariable& cache, std::string_view name);
#define KESTRUN_VD_VAR(name_literal)                                                               \
    ([]() -> ::kestrun_scheme::value::Value {                                                      \
        thread_local ::kestrun::scm::VdVariable CACHE;                                             \
        return ::kestrun::scm::vd_variable(CACHE, name_literal);                                   \
    }())

// Exact numbers and the two infinite reals.
bool is_rational(Value v);
rational::Rational to_rational(Value v);
// A finite value becomes an exact number and an infinity an infinite real;
// the undefined value raises numerical-overflow (0 returned).
Value from_rational(const rational::Rational& r);

} // namespace kestrun::scm

#pragma once
// Conversions between the engraver's own values and Scheme values, the type
// errors of native primitives under their Scheme names, and the per-thread
// caches through which native code reaches symbols, the Scheme library's
// variables and core bindings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engraver/rational.hpp"
#include "scheme/value.hpp"

namespace kestrun::scm {

using kestrun_scheme::value::Value;

// ---- names and type errors ----

// The Scheme name of a native function's identifier: vd_moment_less_p gives
// vd:moment<?, vd_duration_2_moment gives vd:duration->moment. Identifiers
// that hold "!", "-", ":" or "?" are already Scheme names and stay as they are.
std::string mangle_cxx_identifier(std::string_view identifier);

// When ok is false, raises wrong-type-arg under the mangled identifier
// ("Wrong type argument in position ~A (expecting ~A): ~S"). Returns ok.
bool assert_type(bool ok, std::string_view identifier, std::int64_t position, Value value,
                 std::string_view expected);
// The same error, always; returns the failed word.
Value wrong_type_named(std::string_view identifier, std::int64_t position, Value value, std::string_view expected);

// Whether optional argument i was passed: an omitted argument and the
// undefined marker in its place mean the same.
inline bool is_given(const Value* args, std::size_t n, std::size_t i) {
    return i < n && args[i] != kestrun_scheme::value::kUndefined;
}

// ---- conversions ----

// A fixnum that fits in 32 bits; otherwise wrong-type-arg ("exact
// integer") or out-of-range, naming no procedure, and none.
std::optional<std::int32_t> scm_to_int(Value v);
// A real number as a double; otherwise wrong-type-arg "Wrong type
// (expecting real number): ~S" with no procedure name, and none.
std::optional<double> scm_to_double(Value v);

// A number as a signed 64-bit integer (fixnums and integral reals below
// 9e18 in magnitude), 0 for everything else.
std::int64_t to_i64_or_zero(Value v);
// The low 32 bits of a 64-bit integer, as a signed value.
inline std::int32_t low32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Exact numbers and the two infinite reals.
bool is_rational(Value v);
rational::Rational to_rational(Value v);
// A finite value becomes an exact number and an infinity an infinite real;
// the undefined value raises numerical-overflow (0 returned).
Value from_rational(const rational::Rational& r);
// The sign field times the numerator magnitude (an infinity gives 2 or
// -2), and the denominator, as integers of any size.
Value numerator_value(const rational::Rational& r);
Value denominator_value(const rational::Rational& r);

// ---- lists ----

// Element index of the list, or its last element when the list is shorter
// (the first for an index of 0 or less); 0 with wrong-type-arg naming "cdr"
// or "car" when the walk meets a non-pair.
Value robust_list_ref(std::int32_t index, Value list);

// An integer interval; empty when lower > upper.
struct Slice {
    std::int32_t lower = 2147483647;
    std::int32_t upper = -2147483647;
    bool operator==(const Slice&) const = default;
};
// The smallest interval holding the list's integers (numbers that are no
// integers count as 0, other elements are skipped).
Slice int_list_to_slice(Value list);

// ---- module (vd) and other modules ----

// The current value of the fluid held by that variable of module (vd); #f
// when the variable is unbound or holds no fluid.
Value vd_fluid(std::string_view name);

// The value slot of a variable of the module named by space-separated
// symbols ("vd", "vd vd-syntax-constructors"); none when the module cannot
// be resolved or the binding is missing. The slot stays valid for the run.
Value* module_variable(std::string_view module_name, std::string_view name);

// ---- per-thread caches of one use site ----

// The symbol of the name, interned at the first call of the use site.
inline Value cached_symbol(kestrun_scheme::value::SymbolCache& slot, std::string_view name) {
    return kestrun_scheme::value::cached(slot, name);
}

// The current value of a module variable, or the undefined marker while it
// cannot be found (the lookup is then repeated at the next call). Module
// (vd) is created by the first lookup when it does not exist yet.
struct VariableSlot {
    Value* value = nullptr;
};
Value cached_module_variable(VariableSlot& slot, std::string_view module_name, std::string_view name);

// The value of a core binding as it was at the first call of the use site;
// an unbound name stops the program.
struct CoreBindingSlot {
    Value value;
};
Value cached_core_binding(CoreBindingSlot& slot, std::string_view name);

} // namespace kestrun::scm

// A variable of a module, through a per-thread slot of the use site.
#define KESTRUN_MODULE_VAR(module_literal, name_literal)                                           \
    ([]() -> ::kestrun_scheme::value::Value {                                                      \
        thread_local ::kestrun::scm::VariableSlot SLOT;                                            \
        return ::kestrun::scm::cached_module_variable(SLOT, module_literal, name_literal);         \
    }())
#define KESTRUN_VD_VAR(name_literal) KESTRUN_MODULE_VAR("vd", name_literal)

// A core binding, through a per-thread slot of the use site.
#define KESTRUN_CORE_BINDING(name_literal)                                                         \
    ([]() -> ::kestrun_scheme::value::Value {                                                      \
        thread_local ::kestrun::scm::CoreBindingSlot SLOT;                                         \
        return ::kestrun::scm::cached_core_binding(SLOT, name_literal);                            \
    }())

#pragma once
// Checks of property values against the type predicates that property
// symbols carry as object properties (under translation-type?, music-type?
// or backend-type?), and the redirection of deprecated property names.

#include <optional>
#include <string>

#include "scheme/value.hpp"

namespace kestrun::type_check {

using kestrun_scheme::value::Value;

// The written form, cut to its first and last 100 characters when longer
// than 200.
std::string print_scm_val(Value v);

enum class Outcome { accepted, rejected, error };
Outcome check_value(Value symbol, Value value, Value family, Value predicate);

// What to store: the symbol (or #f and unspecified when nothing is to be
// stored); a 0 symbol word when an error is pending. Without a value only
// the name is resolved and the value is the undefined marker.
struct Assignment {
    Value symbol;
    Value value;
    bool failed() const { return symbol.failed(); }
};
Assignment check_assignment(Value symbol, std::optional<Value> value, Value family);

// #f when the symbol is not deprecated, the deprecation record otherwise;
// 0 when an error is pending.
Value deprecated_getter_desc(Value symbol, Value deprecation);

} // namespace kestrun::type_check

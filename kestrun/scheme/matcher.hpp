#pragma once
// Pattern matching: match, match-lambda, match-lambda*, match-let and
// match-let*, compiled when the form is compiled into nested tests and
// bindings of plain core forms.

#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::matcher {

using value::Value;

// Each returns the built form, or 0 with an error pending.
Value compile_match(Value subject_expr, const std::vector<Value>& clauses);
Value compile_pattern(Value pattern, Value subject, Value success, Value failure);
Value compile_pattern_list(Value patterns, Value subject, Value success, Value failure);
Value compile_ellipsis(Value pattern, Value tail, Value subject, Value success, Value failure);
// The names a pattern binds, in order of first appearance.
std::vector<Value> pattern_variables(Value pattern);

// Binds the match rewriters and %match-error and %improper-length.
void install();

} // namespace kestrun_scheme::matcher

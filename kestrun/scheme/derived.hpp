#pragma once
// Derived forms: rewriters that turn cond, case, do, let-values and the other
// standard forms into core forms. Keywords in a replacement are core
// identifiers and called procedures are constants, so no user binding of the
// same name changes what a derived form does.

#include <string_view>

#include "scheme/value.hpp"

namespace kestrun_scheme::derived {

using value::Value;

// ([call-with-values] (lambda () EXPR) (lambda FORMALS BODY...))
Value call_with_values_form(Value expr, Value formals, Value body);
// (lambda () BODY...)
Value thunk_form(Value body);
// (let () BODY...)
Value let_body_form(Value body);
// The replacement of with-fluids and parameterize, told the keyword; 0 with an
// error pending.
Value with_fluids_form(Value form, std::string_view keyword);
// The file name of an include form, checked; 0 with an error pending.
Value include_file_name(Value form);

// Binds every derived form in the core module.
void install();

} // namespace kestrun_scheme::derived

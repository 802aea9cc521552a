#pragma once
// The anonymous modules that hold the variables of a parser, a score block
// or an output definition: making them, copying bindings between them and
// listing them.

#include "scheme/value.hpp"

namespace kestrun::vd_module {

using kestrun_scheme::value::Value;

// A new module with no bindings of its own that sees the core module and
// the module (vd) (created when missing).
Value make_module();
// Defines in the destination every bound binding of the source, with the
// same value; unbound variables are left out.
void module_copy(Value destination, Value source);
// The (symbol . value) pairs of the module's own bound bindings, the most
// recently added first.
Value module_to_alist(Value module);

void register_primitives();

} // namespace kestrun::vd_module

#pragma once
// Procedures that look at and build syntax: identifiers, syntax->datum,
// temporaries, syntax errors, macro objects and one-form expansion.

namespace kestrun_scheme::prims::syntax_object {

void register_primitives();

} // namespace kestrun_scheme::prims::syntax_object

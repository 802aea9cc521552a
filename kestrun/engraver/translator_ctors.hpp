#pragma once
// The registry of translator creators shared by built-in and Scheme-defined
// translators: name to creator, and creator to (name . description).

#include "scheme/value.hpp"

namespace kestrun::translator_ctors {

using kestrun_scheme::value::Value;

// names[name] = creator; descriptions[creator] = (name . description).
void add_translator_creator(Value creator, Value name, Value description);
// The creator registered under the name, or #f after the warning
// "unknown translator: `name'".
Value get_translator_creator(Value name);

void register_primitives();

} // namespace kestrun::translator_ctors

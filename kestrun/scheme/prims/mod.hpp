#pragma once
// The core binding tables, the Scheme prelude and the string argument check.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims {

using value::Value;

// The text of a string argument; none with wrong-type-arg pending.
std::optional<std::string> string_arg(std::string_view subr, std::size_t position, Value v);

// Binds the core names and runs the further primitive tables.
void install_core_bindings();
// Evaluates the embedded prelude in (kscheme); a failure stops the program.
void load_prelude();

} // namespace kestrun_scheme::prims

#pragma once
// Printing values for people: the pretty printer lays a value out over lines
// within a width; the truncated printer cuts it to one line of a width.

#include <cstdint>
#include <optional>
#include <string>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::pretty {

using value::Value;

// The laid-out text of v in write form starting at column, followed by LF.
std::string pretty_print_string(Value v, std::int64_t column, std::int64_t width);

// The text of v in write form cut to width; none with an error pending.
std::optional<std::string> truncated_print_string(Value v, std::int64_t width);

// pretty-print and truncated-print.
void register_primitives();

} // namespace kestrun_scheme::prims::pretty

#pragma once
// The simple message formatter behind error texts and simple-format.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::format {

// ~A / ~a (display), ~S / ~s (write), ~% (line feed), ~~ (tilde); none for
// any other directive or a missing argument.
std::optional<std::string> simple_format(std::string_view message, const std::vector<value::Value>& args);

} // namespace kestrun_scheme::format

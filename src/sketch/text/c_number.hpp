#pragma once

#include <optional>
#include <string_view>

namespace ondrel::sketch::text {

// The whole text as one floating-point literal as the C library reads it in the C locale
// (decimal or hexadecimal, inf, nan), whatever the process locale; none when anything is
// left over, and for leading white space.
std::optional<double> parseCDouble(std::string_view text);

} // namespace ondrel::sketch::text

#pragma once

#include <string>
#include <string_view>

namespace ondrel::sketch {

// The text in canonical spacing: every run of white space outside double-quoted strings
// becomes one space, white space at both ends goes, strings stay exactly as written (a
// backslash inside a string escapes the next character).
std::string collapseWhitespaceOutsideStrings(std::string_view text);

} // namespace ondrel::sketch

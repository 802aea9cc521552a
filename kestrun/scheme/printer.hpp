#pragma once
// Written and displayed text of every value.

#include <string>

#include "scheme/value.hpp"

namespace kestrun_scheme::printer {

// Appends the text of v: written form when write is set, else displayed.
void print(value::Value v, std::string& out, bool write);
std::string write_string(value::Value v);
std::string display_string(value::Value v);
// Appends a code point as UTF-8.
void append_utf8(std::string& out, char32_t c);

} // namespace kestrun_scheme::printer

#pragma once
// Written and displayed text of every value.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::printer {

// Appends the text of v: written form when write is set, else displayed.
void print(value::Value v, std::string& out, bool write);
std::string write_string(value::Value v);
std::string display_string(value::Value v);
// Appends a code point as UTF-8.
void append_utf8(std::string& out, char32_t c);

// Inclusive code-point ranges, sorted and non-overlapping.
using Ranges = std::vector<std::pair<char32_t, char32_t>>;
// The ranges of a minus those of b.
Ranges range_difference(const Ranges& a, const Ranges& b);
// One range (c, c) per character of a Scheme list, in list order; none with
// wrong-type-arg pending for a non-character or an improper list.
std::optional<Ranges> char_list_ranges(std::string_view subr, value::Value list);

} // namespace kestrun_scheme::printer

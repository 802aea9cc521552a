#pragma once
// Reading and writing number text.

#include <optional>
#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun_scheme::number::text {

struct ReadResult {
    enum Kind { Number, NotNumber, Error } kind;
    value::Value value;
};

// Scheme number syntax with # radix and exactness prefixes. Error: an error
// is pending (an exponent out of range).
ReadResult read_number(std::string_view text, unsigned radix);
// The number, or none (also when an error was raised).
std::optional<value::Value> parse(std::string_view text, unsigned radix);
// number->string text in radix 2 to 36; none for other values.
std::optional<std::string> to_string_radix(value::Value v, unsigned radix);

} // namespace kestrun_scheme::number::text

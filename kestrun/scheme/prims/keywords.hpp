#pragma once
// The #:keyword value options of printing primitives, and quote abbreviations.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::keywords {

using value::Value;

// (name, value) pairs in argument order; none with keyword-argument-error
// pending.
std::optional<std::vector<std::pair<std::string, Value>>> parse_keyword_options(
    std::string_view subr, const Value* args, std::size_t n, const std::vector<std::string>& allowed);

// ("'", x) for (quote x), likewise ` , and ,@; none for anything else.
std::optional<std::pair<std::string, Value>> quote_abbreviation(Value v);

} // namespace kestrun_scheme::prims::keywords

#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace ondrel::sketch {

// Given the characters (extended grapheme clusters) of a text and the index just after
// an opening "{", the index of the "}" that closes it, or none. Strings, block comments
// and line comments are skipped, so braces inside them do not count.
std::optional<std::size_t> matchingCloseBrace(std::span<const std::string_view> characters,
                                              std::size_t from);

} // namespace ondrel::sketch

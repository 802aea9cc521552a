#pragma once
// String, character, symbol and keyword primitives.

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrun_scheme::prims::string {

// Byte offset of the character at index k, or none beyond the end.
std::optional<std::size_t> byte_offset(std::string_view text, std::size_t k, bool ascii);
std::size_t char_count(std::string_view text, bool ascii);

void register_primitives();

} // namespace kestrun_scheme::prims::string

#pragma once
// The standard character sets that the reader and printer consult.

namespace kestrun_scheme::prims::charset {

// char-set:graphic: letters, marks, numbers, punctuation and symbols.
bool is_graphic(char32_t c);
// char-set:letter and char-set:digit.
bool is_letter(char32_t c);
bool is_digit(char32_t c);

} // namespace kestrun_scheme::prims::charset

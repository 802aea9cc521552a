#pragma once

#include <string>
#include <string_view>
#include <vector>

// Small Unicode services of the song model: user-perceived characters and the
// case properties of their first scalar. Internal to the model.
namespace ondrel::sketch::unicode_chars {

// The grapheme clusters of a UTF-8 text, in order.
std::vector<std::string> characters(std::string_view text);
// The first Unicode scalar of a UTF-8 text (0 for an empty text).
char32_t firstScalar(std::string_view text);
bool isUppercase(std::string_view character);
bool isLowercase(std::string_view character);
// The full upper-case mapping of a text (it may grow, as "ß" becomes "SS").
std::string uppercased(std::string_view text);
// UTF-8 to UTF-16 and back; unpaired surrogates become U+FFFD.
std::u16string toUtf16(std::string_view text);
std::string fromUtf16(std::u16string_view text);

} // namespace ondrel::sketch::unicode_chars

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// Blanks are the tab and every Unicode space separator (Zs); with includingLineBreaks
// also U+000A..U+000D, U+0085, U+2028 and U+2029. U+001C..U+001E are never blank.
bool isBlankScalar(char32_t scalar, bool includingLineBreaks);

// UTF-8 byte offset of the first scalar that is not blank; none when the text is
// empty or all blank. Scans scalars in place, not user-perceived characters.
std::optional<std::size_t> firstNonBlankIndex(std::string_view text, bool includingLineBreaks);

// UTF-8 byte offset of the start of the last scalar that is not blank; none likewise.
std::optional<std::size_t> lastNonBlankIndex(std::string_view text, bool includingLineBreaks);

// The text without its leading and trailing blanks; an all-blank text gives "".
std::string trimmed(std::string_view text, bool includingLineBreaks);

} // namespace ondrel::sketch

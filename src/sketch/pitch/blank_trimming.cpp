#include "sketch/pitch/blank_trimming.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace ondrel::sketch {

bool isBlankScalar(char32_t scalar, bool includingLineBreaks) {
    if (scalar == U'\t' || scalar == U' ') {
        return true;
    }
    if (scalar < 0x80) {
        // The only space separator in ASCII is the space itself.
        return includingLineBreaks && scalar >= 0x0A && scalar <= 0x0D;
    }
    if (includingLineBreaks) {
        if ((scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
            scalar == 0x2029) {
            return true;
        }
    }
    return u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

namespace {

// Ill-formed bytes decode to a negative value and count as not blank.
bool blankAt(UChar32 c, bool includingLineBreaks) {
    return c >= 0 && isBlankScalar(static_cast<char32_t>(c), includingLineBreaks);
}

} // namespace

std::optional<std::size_t> firstNonBlankIndex(std::string_view text, bool includingLineBreaks) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (!blankAt(c, includingLineBreaks)) {
            return static_cast<std::size_t>(start);
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> lastNonBlankIndex(std::string_view text, bool includingLineBreaks) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t i = static_cast<std::int32_t>(text.size());
    while (i > 0) {
        UChar32 c = 0;
        U8_PREV(s, 0, i, c);
        if (!blankAt(c, includingLineBreaks)) {
            return static_cast<std::size_t>(i);
        }
    }
    return std::nullopt;
}

std::string trimmed(std::string_view text, bool includingLineBreaks) {
    const auto first = firstNonBlankIndex(text, includingLineBreaks);
    if (!first) {
        return {};
    }
    const auto last = *lastNonBlankIndex(text, includingLineBreaks);
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    auto end = static_cast<std::int32_t>(last);
    U8_FWD_1(s, end, static_cast<std::int32_t>(text.size()));
    return std::string(text.substr(*first, static_cast<std::size_t>(end) - *first));
}

} // namespace ondrel::sketch

#include "sketch/text/unicode_text.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ondrel::sketch::text {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::size_t utf16Units(char32_t scalar) { return scalar > 0xFFFF ? 2 : 1; }

// The text as UTF-16, with the byte offset of the scalar that each unit belongs to
// (one extra entry for the end).
struct Utf16Map {
    icu::UnicodeString units;
    std::vector<std::size_t> byteOfUnit;
};

Utf16Map utf16Map(std::string_view text) {
    Utf16Map map;
    map.byteOfUnit.reserve(text.size() + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        const DecodedScalar d = decodeScalar(text, i);
        map.units.append(static_cast<UChar32>(d.scalar));
        for (std::size_t u = 0; u < utf16Units(d.scalar); ++u) {
            map.byteOfUnit.push_back(i);
        }
        i += d.length;
    }
    map.byteOfUnit.push_back(text.size());
    return map;
}

icu::BreakIterator& characterBreaker() {
    thread_local std::unique_ptr<icu::BreakIterator> breaker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made) {
            throw std::runtime_error("ICU character break iterator is unavailable");
        }
        return made;
    }();
    return *breaker;
}

} // namespace

DecodedScalar decodeScalar(std::string_view text, std::size_t byteOffset) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto i = static_cast<std::int32_t>(byteOffset);
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(s, i, length, c);
    DecodedScalar d;
    d.scalar = static_cast<char32_t>(c);
    d.length = static_cast<std::size_t>(i) - byteOffset;
    d.valid = c != 0xFFFD || text.substr(byteOffset, 3) == "\xEF\xBF\xBD";
    return d;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const DecodedScalar d = decodeScalar(text, i);
        if (!d.valid) {
            return false;
        }
        i += d.length;
    }
    return true;
}

void appendScalar(std::string& out, char32_t scalar) {
    if (scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) {
        scalar = replacementCharacter;
    }
    char buffer[4];
    std::int32_t n = 0;
    U8_APPEND_UNSAFE(buffer, n, static_cast<UChar32>(scalar));
    out.append(buffer, static_cast<std::size_t>(n));
}

std::string repairedUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const DecodedScalar d = decodeScalar(text, i);
        if (d.valid) {
            out.append(text.substr(i, d.length));
        } else {
            appendScalar(out, replacementCharacter);
        }
        i += d.length;
    }
    return out;
}

std::vector<char32_t> scalars(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const DecodedScalar d = decodeScalar(text, i);
        out.push_back(d.scalar);
        i += d.length;
    }
    return out;
}

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const DecodedScalar d = decodeScalar(text, i);
        if (d.scalar > 0xFFFF) {
            out.push_back(static_cast<char16_t>(U16_LEAD(d.scalar)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(d.scalar)));
        } else {
            out.push_back(static_cast<char16_t>(d.scalar));
        }
        i += d.length;
    }
    return out;
}

std::string fromUtf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (U16_IS_LEAD(unit) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            appendScalar(out, static_cast<char32_t>(U16_GET_SUPPLEMENTARY(unit, text[i + 1])));
            ++i;
        } else if (U16_IS_SURROGATE(unit)) {
            appendScalar(out, replacementCharacter);
        } else {
            appendScalar(out, unit);
        }
    }
    return out;
}

std::size_t utf16Length(std::string_view text) { return utf16OffsetOfByte(text, text.size()); }

std::size_t scalarCount(std::string_view text) { return scalarIndexOfByte(text, text.size()); }

std::size_t characterCount(std::string_view text) { return characterBoundaries(text).size() - 1; }

std::size_t utf16OffsetOfByte(std::string_view text, std::size_t byteOffset) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const DecodedScalar d = decodeScalar(text, i);
        if (i + d.length > byteOffset) {
            break;
        }
        units += utf16Units(d.scalar);
        i += d.length;
    }
    return units;
}

std::size_t scalarIndexOfByte(std::string_view text, std::size_t byteOffset) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const DecodedScalar d = decodeScalar(text, i);
        if (i + d.length > byteOffset) {
            break;
        }
        ++count;
        i += d.length;
    }
    return count;
}

std::size_t characterIndexOfByte(std::string_view text, std::size_t byteOffset) {
    const std::vector<std::size_t> bounds = characterBoundaries(text);
    // The last boundary at or before the offset starts the character that holds it.
    const auto after = std::upper_bound(bounds.begin(), bounds.end(), byteOffset);
    const auto index = static_cast<std::size_t>(after - bounds.begin()) - 1;
    return std::min(index, bounds.size() - 1);
}

std::optional<std::size_t> byteOffsetOfUtf16(std::string_view text, std::size_t utf16Offset) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size() && units < utf16Offset) {
        const DecodedScalar d = decodeScalar(text, i);
        units += utf16Units(d.scalar);
        i += d.length;
    }
    if (units != utf16Offset) {
        return std::nullopt;
    }
    return i;
}

std::optional<std::size_t> byteOffsetOfScalar(std::string_view text, std::size_t scalarIndex) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < scalarIndex; ++n) {
        if (i >= text.size()) {
            return std::nullopt;
        }
        i += decodeScalar(text, i).length;
    }
    return i;
}

std::optional<std::size_t> byteOffsetOfCharacter(std::string_view text,
                                                 std::size_t characterIndex) {
    const std::vector<std::size_t> bounds = characterBoundaries(text);
    if (characterIndex >= bounds.size()) {
        return std::nullopt;
    }
    return bounds[characterIndex];
}

std::string sliceUtf16(std::string_view text, std::size_t begin, std::size_t end) {
    const std::u16string units = toUtf16(text);
    end = std::min(end, units.size());
    begin = std::min(begin, end);
    return fromUtf16(std::u16string_view(units).substr(begin, end - begin));
}

std::vector<std::size_t> characterBoundaries(std::string_view text) {
    std::vector<std::size_t> bounds;
    if (isAscii(text)) {
        // In ASCII the only cluster of two scalars is CR LF.
        bounds.reserve(text.size() + 1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!(i > 0 && text[i] == '\n' && text[i - 1] == '\r')) {
                bounds.push_back(i);
            }
        }
        bounds.push_back(text.size());
        return bounds;
    }
    const Utf16Map map = utf16Map(text);
    icu::BreakIterator& breaker = characterBreaker();
    breaker.setText(map.units);
    for (std::int32_t b = breaker.first(); b != icu::BreakIterator::DONE; b = breaker.next()) {
        bounds.push_back(map.byteOfUnit[static_cast<std::size_t>(b)]);
    }
    // Keep the iterator from pointing into text that is about to go away.
    breaker.setText(icu::UnicodeString());
    if (bounds.empty() || bounds.back() != text.size()) {
        bounds.push_back(text.size());
    }
    return bounds;
}

std::string leadingCharacters(std::string_view text, std::size_t count) {
    const std::vector<std::size_t> bounds = characterBoundaries(text);
    if (bounds.size() <= count + 1) return std::string(text);
    return std::string(text.substr(0, bounds[count]));
}

std::vector<std::string> characterTexts(std::string_view text) {
    const std::vector<std::size_t> bounds = characterBoundaries(text);
    std::vector<std::string> out;
    out.reserve(bounds.size() - 1);
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        out.emplace_back(text.substr(bounds[k], bounds[k + 1] - bounds[k]));
    }
    return out;
}

std::vector<CharacterSpan> characters(std::string_view text) {
    const std::vector<std::size_t> bounds = characterBoundaries(text);
    std::vector<CharacterSpan> out;
    out.reserve(bounds.size() - 1);
    std::size_t utf16 = 0;
    std::size_t scalarIndex = 0;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        CharacterSpan span;
        span.byteOffset = bounds[k];
        span.byteLength = bounds[k + 1] - bounds[k];
        span.utf16Offset = utf16;
        span.scalarIndex = scalarIndex;
        for (std::size_t i = bounds[k]; i < bounds[k + 1];) {
            const DecodedScalar d = decodeScalar(text, i);
            if (i == bounds[k]) {
                span.firstScalar = d.scalar;
            }
            span.utf16Length += utf16Units(d.scalar);
            ++span.scalarLength;
            i += d.length;
        }
        utf16 += span.utf16Length;
        scalarIndex += span.scalarLength;
        out.push_back(span);
    }
    return out;
}

bool isWhiteSpace(char32_t scalar) {
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE) != 0;
}

bool isLetter(char32_t scalar) {
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_L_MASK) != 0;
}

bool isNumeric(char32_t scalar) {
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_N_MASK) != 0;
}

bool isDecimalDigit(char32_t scalar) {
    return u_charType(static_cast<UChar32>(scalar)) == U_DECIMAL_DIGIT_NUMBER;
}

bool isAlphanumeric(char32_t scalar) { return isLetter(scalar) || isNumeric(scalar); }

bool isLineBreak(char32_t scalar) {
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 ||
           scalar == 0x2029;
}

bool isUppercase(char32_t scalar) { return u_isUUppercase(static_cast<UChar32>(scalar)) != 0; }

bool isLowercase(char32_t scalar) { return u_isULowercase(static_cast<UChar32>(scalar)) != 0; }

bool isUppercase(std::string_view character) {
    return !character.empty() && isUppercase(decodeScalar(character, 0).scalar);
}

bool isLowercase(std::string_view character) {
    return !character.empty() && isLowercase(decodeScalar(character, 0).scalar);
}

bool isWhiteSpace(std::string_view character) {
    return !character.empty() && isWhiteSpace(decodeScalar(character, 0).scalar);
}

bool isLineBreak(std::string_view character) {
    return !character.empty() && isLineBreak(decodeScalar(character, 0).scalar);
}

std::string_view trimmedWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const DecodedScalar d = decodeScalar(text, begin);
        if (!isWhiteSpace(d.scalar)) {
            break;
        }
        begin += d.length;
    }
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        const DecodedScalar d = decodeScalar(text, i);
        i += d.length;
        if (!isWhiteSpace(d.scalar)) {
            end = i;
        }
    }
    return text.substr(begin, end - begin);
}

std::string lowercased(std::string_view text) {
    icu::UnicodeString units = utf16Map(text).units;
    units.toLower(icu::Locale::getRoot());
    std::string out;
    units.toUTF8String(out);
    return out;
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString units = utf16Map(text).units;
    units.toUpper(icu::Locale::getRoot());
    std::string out;
    units.toUTF8String(out);
    return out;
}

} // namespace ondrel::sketch::text

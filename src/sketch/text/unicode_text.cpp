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

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (CharacterStream stream(text); !stream.atEnd(); stream.advance()) ++count;
    return count;
}

std::size_t utf16OffsetOfByte(std::string_view text, std::size_t byteOffset) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Plain ASCII is one unit per byte.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            if (i + 1 > byteOffset) break;
            ++units;
            ++i;
            continue;
        }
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
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++units;
            ++i;
            continue;
        }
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
    // Walks the scalars instead of converting the whole text: whole scalars are copied (an
    // invalid one as U+FFFD), half a surrogate pair at either edge becomes U+FFFD.
    std::string out;
    if (end <= begin) return out;
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size() && units < end) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (units >= begin) out.push_back(static_cast<char>(byte));
            ++units;
            ++i;
            continue;
        }
        const DecodedScalar d = decodeScalar(text, i);
        const std::size_t width = utf16Units(d.scalar);
        const bool startsInside = units >= begin;
        const bool endsInside = units + width <= end;
        if (startsInside && endsInside) {
            if (d.valid) {
                out.append(text.substr(i, d.length));
            } else {
                appendScalar(out, replacementCharacter);
            }
        } else if (units + width > begin) {
            appendScalar(out, replacementCharacter);  // one half of a pair lies inside
        }
        units += width;
        i += d.length;
    }
    return out;
}

std::vector<std::size_t> characterBoundaries(std::string_view text) {
    std::vector<std::size_t> bounds;
    bounds.reserve(text.size() + 1);
    for (CharacterStream stream(text); !stream.atEnd(); stream.advance()) {
        bounds.push_back(stream.current().byteOffset);
    }
    bounds.push_back(text.size());
    return bounds;
}

CharacterStream::CharacterStream(std::string_view text) : text_(text) {
    const auto byte = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t n = text.size();
    std::size_t floor = 0;  // where the last segmented stretch ended
    for (std::size_t i = 0; i < n;) {
        if (byte(i) >= 0x80) {
            // Between two ASCII characters there is always a boundary (CR LF aside), so the
            // stretch from the ASCII character before a run of other bytes to the one after
            // it segments alone as it would in the whole text.
            std::size_t begin = i;
            if (begin > floor) {
                --begin;
                if (text[begin] == '\n' && begin > floor && text[begin - 1] == '\r') --begin;
            }
            std::size_t end = i;
            for (;;) {
                while (end < n && byte(end) >= 0x80) ++end;
                if (end < n) {
                    end += text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1;
                }
                if (end >= n || byte(end) < 0x80) break;
            }
            segment(begin, end);
            floor = end;
            i = end;
        } else if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
            // A pair followed by other bytes is left to the stretch that takes them.
            if (i + 2 >= n || byte(i + 2) < 0x80) clusters_.push_back(Cluster{i, 2, 2, 2, U'\r'});
            i += 2;
        } else {
            ++i;
        }
    }
    clusterAt_ = clusters_.empty() ? noCluster : clusters_.front().byteOffset;
    measure(current_, 0);
}

void CharacterStream::segment(std::size_t begin, std::size_t end) {
    const std::string_view stretch = text_.substr(begin, end - begin);
    const Utf16Map map = utf16Map(stretch);
    icu::BreakIterator& breaker = characterBreaker();
    breaker.setText(map.units);
    std::vector<std::size_t> bounds;
    for (std::int32_t b = breaker.first(); b != icu::BreakIterator::DONE; b = breaker.next()) {
        bounds.push_back(map.byteOfUnit[static_cast<std::size_t>(b)]);
    }
    // Keep the iterator from pointing into text that is about to go away.
    breaker.setText(icu::UnicodeString());
    if (bounds.empty() || bounds.back() != stretch.size()) bounds.push_back(stretch.size());
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
        if (bounds[k] >= bounds[k + 1]) continue;
        if (bounds[k + 1] - bounds[k] == 1 && static_cast<unsigned char>(stretch[bounds[k]]) < 0x80) continue;
        Cluster cluster;
        cluster.byteOffset = begin + bounds[k];
        cluster.byteLength = static_cast<std::uint32_t>(bounds[k + 1] - bounds[k]);
        for (std::size_t i = bounds[k]; i < bounds[k + 1];) {
            const DecodedScalar d = decodeScalar(stretch, i);
            if (i == bounds[k]) cluster.firstScalar = d.scalar;
            cluster.utf16Length += static_cast<std::uint32_t>(utf16Units(d.scalar));
            ++cluster.scalarLength;
            i += d.length;
        }
        clusters_.push_back(cluster);
    }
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
    std::vector<CharacterSpan> out;
    out.reserve(text.size());
    for (CharacterStream stream(text); !stream.atEnd(); stream.advance()) out.push_back(stream.current());
    return out;
}

bool isWhiteSpaceBeyondAscii(char32_t scalar) {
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

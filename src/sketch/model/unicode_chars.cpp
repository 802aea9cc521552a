#include "sketch/model/unicode_chars.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <memory>

namespace ondrel::sketch::unicode_chars {

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> result;
    if (text.empty()) {
        return result;
    }
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) {
        // Without break rules every scalar stands alone.
        for (int32_t i = 0; i < unicode.length();) {
            int32_t next = unicode.moveIndex32(i, 1);
            std::string piece;
            unicode.tempSubStringBetween(i, next).toUTF8String(piece);
            result.push_back(piece);
            i = next;
        }
        return result;
    }
    iterator->setText(unicode);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next()) {
        std::string piece;
        unicode.tempSubStringBetween(start, end).toUTF8String(piece);
        result.push_back(piece);
    }
    return result;
}

char32_t firstScalar(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    int32_t offset = 0;
    UChar32 scalar = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), scalar);
    return scalar < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(scalar);
}

bool isUppercase(std::string_view character) {
    return !character.empty() && u_isUUppercase(static_cast<UChar32>(firstScalar(character)));
}

bool isLowercase(std::string_view character) {
    return !character.empty() && u_isULowercase(static_cast<UChar32>(firstScalar(character)));
}

std::string uppercased(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    unicode.toUpper(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

std::u16string toUtf16(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return std::u16string(reinterpret_cast<const char16_t*>(unicode.getBuffer()), static_cast<std::size_t>(unicode.length()));
}

std::string fromUtf16(std::u16string_view text) {
    std::string result;
    icu::UnicodeString(text.data(), static_cast<int32_t>(text.size())).toUTF8String(result);
    return result;
}

} // namespace ondrel::sketch::unicode_chars

#include "sketch/model/unicode_chars.hpp"

#include "sketch/text/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>


namespace ondrel::sketch::unicode_chars {

std::vector<std::string> characters(std::string_view text) {
    std::vector<std::string> result;
    for (const auto& span : text::characters(text)) {
        result.emplace_back(span.in(text));
    }
    return result;
}

char32_t firstScalar(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    return text::decodeScalar(text, 0).scalar;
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
    return text::toUtf16(text);
}

std::string fromUtf16(std::u16string_view text) {
    return text::fromUtf16(text);
}

} // namespace ondrel::sketch::unicode_chars

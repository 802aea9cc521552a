#include "sketch/syntax/source_name.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace ondrel::sketch {

namespace {

bool isAsciiText(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

bool sameSourceName(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    if (isAsciiText(a) && isAsciiText(b)) {
        return false;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr) {
        return false;
    }
    const icu::UnicodeString na = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size()))),
        status);
    const icu::UnicodeString nb = nfc->normalize(
        icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<int32_t>(b.size()))),
        status);
    return U_SUCCESS(status) && na == nb;
}

} // namespace ondrel::sketch

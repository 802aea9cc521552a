#include "scheme/utf8.hpp"

namespace kestrun_scheme::utf8 {

std::u32string decode(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        int len;
        if (c < 0x80) { cp = c; len = 1; }
        else if ((c >> 5) == 6) { cp = c & 0x1f; len = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0f; len = 3; }
        else { cp = c & 0x07; len = 4; }
        for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3f);
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

namespace {

// The character of the well-formed sequence at i (true), or U+FFFD for the
// maximal ill-formed subpart there (false); *len is the number of bytes taken.
bool scan_sequence(std::string_view bytes, std::size_t i, std::size_t* len, char32_t* out) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        *len = 1;
        *out = c;
        return true;
    }
    std::size_t n = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    char32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1f;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0f;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    }
    if (n == 0) {
        *len = 1;
        *out = 0xFFFD;
        return false;
    }
    std::size_t k = 1;
    for (; k < n && i + k < bytes.size(); ++k) {
        unsigned char b = byte(i + k);
        unsigned char min = k == 1 ? lo : 0x80;
        unsigned char max = k == 1 ? hi : 0xBF;
        if (b < min || b > max) break;
        cp = (cp << 6) | (b & 0x3f);
    }
    *len = k;
    *out = k == n ? cp : 0xFFFD;
    return k == n;
}

} // namespace

std::string repair(std::string_view bytes) {
    static constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = 0;
        char32_t cp = 0;
        if (scan_sequence(bytes, i, &len, &cp)) out.append(bytes.substr(i, len));
        else out += REPLACEMENT;
        i += len;
    }
    return out;
}

void decode_repaired(std::string_view bytes, std::u32string& out) {
    out.clear();
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = 0;
        char32_t cp = 0;
        scan_sequence(bytes, i, &len, &cp);
        out.push_back(cp);
        i += len;
    }
}

} // namespace kestrun_scheme::utf8

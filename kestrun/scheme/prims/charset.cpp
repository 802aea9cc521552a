#include "scheme/prims/charset.hpp"

#include <cstdint>

#include <unicode/uchar.h>

namespace kestrun_scheme::prims::charset {

bool is_graphic(char32_t c) {
    std::uint32_t mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK | U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

bool is_letter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)) != 0; }

bool is_digit(char32_t c) { return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER; }

} // namespace kestrun_scheme::prims::charset

#include "sketch/text/c_number.hpp"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace ondrel::sketch::text {

namespace {

locale_t cNumberLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool isCSpaceCharacter(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

std::optional<double> parseCDouble(std::string_view text) {
    if (text.empty() || isCSpaceCharacter(text.front())) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double result = strtod_l(copy.c_str(), &end, cNumberLocale());
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return result;
}

} // namespace ondrel::sketch::text

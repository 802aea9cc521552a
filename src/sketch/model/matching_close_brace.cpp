#include "sketch/model/matching_close_brace.hpp"

#include "sketch/text/unicode_text.hpp"

namespace ondrel::sketch {

std::optional<std::size_t> matchingCloseBrace(std::span<const std::string_view> chars,
                                              std::size_t from) {
    std::size_t depth = 1;
    std::size_t i = from;
    const std::size_t n = chars.size();
    while (i < n) {
        const std::string_view c = chars[i];
        if (c == "\"") {
            ++i;
            while (i < n && chars[i] != "\"") {
                i += chars[i] == "\\" ? 2 : 1;
            }
            ++i;  // over the closing quote
        } else if (c == "%" && i + 1 < n && chars[i + 1] == "{") {
            std::size_t k = i + 2;
            while (k < n && !(chars[k] == "%" && k + 1 < n && chars[k + 1] == "}")) ++k;
            if (k >= n) return std::nullopt;
            i = k + 2;
        } else if (c == "%") {
            ++i;
            while (i < n && !text::isLineBreak(chars[i])) ++i;
        } else if (c == "{") {
            ++depth;
            ++i;
        } else if (c == "}") {
            if (--depth == 0) return i;
            ++i;
        } else {
            ++i;
        }
    }
    return std::nullopt;
}

} // namespace ondrel::sketch

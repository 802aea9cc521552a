#include "sketch/text/integer_math.hpp"

#include <limits>

namespace ondrel::sketch {

std::string oneBasedText(std::int64_t index) {
    if (index == std::numeric_limits<std::int64_t>::max()) {
        return std::to_string(static_cast<std::uint64_t>(index) + 1);
    }
    return std::to_string(index + 1);
}

std::optional<std::int64_t> parseDecimalDigits(std::string_view digits) {
    if (digits.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const int digit = c - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace ondrel::sketch

#include "sketch/pitch/scale_values.hpp"
#include "sketch/text/integer_math.hpp"

#include "sketch/pitch/blank_trimming.hpp"
#include "sketch/text/unicode_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace ondrel::sketch {

namespace {

__extension__ typedef unsigned __int128 UInt128;


std::string digitsOf(UInt128 value) {
    if (value == 0) {
        return "0";
    }
    std::string reversed;
    while (value != 0) {
        reversed.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

// |x| * 10^digits rounded to an integer, ties to even, from the exact binary value.
// Needs |x| < 2^93 and digits <= 9, so everything fits in 128 bits.
UInt128 scaledExactly(double magnitude, int digits) {
    int exponent = 0;
    const double fraction = std::frexp(magnitude, &exponent); // magnitude = fraction * 2^exponent
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    exponent -= 53; // magnitude = mantissa * 2^exponent exactly
    UInt128 scaled = mantissa;
    for (int i = 0; i < digits; ++i) {
        scaled *= 10;
    }
    if (exponent >= 0) {
        return scaled << exponent;
    }
    const int shift = -exponent;
    if (shift >= 120) {
        return 0; // scaled < 2^84, so the value is far below one half
    }
    const UInt128 quotient = scaled >> shift;
    const UInt128 remainder = scaled - (quotient << shift);
    const UInt128 half = UInt128(1) << (shift - 1);
    if (remainder > half || (remainder == half && (quotient & 1) != 0)) {
        return quotient + 1;
    }
    return quotient;
}

} // namespace

std::int64_t parseHomeNote(std::string_view text) {
    const auto fail = [&]() -> ScaleValueError {
        return ScaleValueError("bad home note '" + std::string(text) +
                               "' (letter A..G + optional b # d +)");
    };
    const auto characters = text::characters(text);
    if (characters.empty() || characters.size() > 2) {
        throw fail();
    }
    static constexpr std::string_view letters = "CDEFGAB";
    static constexpr std::int64_t letterSlots[] = {0, 4, 8, 10, 14, 18, 22};
    const auto first = characters[0].in(text);
    if (first.size() != 1 || letters.find(first[0]) == std::string_view::npos) {
        throw fail();
    }
    std::int64_t slot = letterSlots[letters.find(first[0])];
    if (characters.size() == 2) {
        const auto second = characters[1].in(text);
        if (second == "b") {
            slot -= 2;
        } else if (second == "#") {
            slot += 2;
        } else if (second == "d") {
            slot -= 1;
        } else if (second == "+") {
            slot += 1;
        } else {
            throw fail();
        }
    }
    return (slot + 24) % 24;
}

Fraction fractionFromLiteral(std::string_view text) {
    const auto fail = [&]() -> ScaleValueError {
        return ScaleValueError("Invalid literal for Fraction: '" + std::string(text) + "'");
    };
    const std::string body = trimmed(text, true);
    std::string_view rest = body;
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    const auto slash = rest.find('/');
    const auto numerator = parseDecimalDigits(rest.substr(0, slash));
    if (!numerator) {
        throw fail();
    }
    std::int64_t denominator = 1;
    if (slash != std::string_view::npos) {
        const auto read = parseDecimalDigits(rest.substr(slash + 1));
        if (!read) {
            throw fail();
        }
        if (*read == 0) {
            throw ScaleValueError("Fraction(" + std::to_string(*numerator) + ", 0)");
        }
        denominator = *read;
    }
    return Fraction(negative ? -*numerator : *numerator, denominator);
}

double parseCents(std::string_view text) {
    if (text.find('.') != std::string_view::npos) {
        std::string_view number = text;
        // The standard conversion takes an explicit plus sign; from_chars does not.
        if (number.size() > 1 && number.front() == '+' && number[1] != '-' && number[1] != '+') {
            number.remove_prefix(1);
        }
        double value = 0;
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), value);
        if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
            throw ScaleValueError("could not convert string to float: '" + std::string(text) + "'");
        }
        return value;
    }
    const auto ratio = fractionFromLiteral(text);
    if (ratio.numerator <= 0) {
        throw ScaleValueError("ratio must be positive");
    }
    return 1200.0 * std::log2(static_cast<double>(ratio.numerator) /
                              static_cast<double>(ratio.denominator));
}

std::string decimalText(double value, int digits, bool plus) {
    const std::string sign = std::signbit(value) ? "-" : (plus ? "+" : "");
    if (std::isnan(value)) {
        return (plus ? "+" : "") + std::string("nan");
    }
    if (std::isinf(value)) {
        return sign + "inf";
    }
    const double magnitude = std::fabs(value);
    if (digits < 0 || digits > 9 || magnitude >= std::ldexp(1.0, 93)) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
        return sign + std::string(buffer, result.ptr);
    }
    std::string text = digitsOf(scaledExactly(magnitude, digits));
    if (digits == 0) {
        return sign + text;
    }
    const auto width = static_cast<std::size_t>(digits);
    if (text.size() < width + 1) {
        text.insert(0, width + 1 - text.size(), '0');
    }
    return sign + text.substr(0, text.size() - width) + "." + text.substr(text.size() - width);
}

std::string signedText(std::int64_t value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const std::string digits(buffer, result.ptr);
    return value >= 0 ? "+" + digits : digits;
}

} // namespace ondrel::sketch

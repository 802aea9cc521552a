#include "sketch/model/movement_numbering.hpp"
#include "sketch/text/integer_math.hpp"

#include "sketch/text/unicode_text.hpp"

#include <array>
#include <limits>

namespace ondrel::sketch {

namespace {

constexpr std::array<std::string_view, 20> kUnits{
    "",        "One",     "Two",       "Three",    "Four",     "Five",    "Six",
    "Seven",   "Eight",   "Nine",      "Ten",      "Eleven",   "Twelve",  "Thirteen",
    "Fourteen", "Fifteen", "Sixteen",  "Seventeen", "Eighteen", "Nineteen",
};

constexpr std::array<std::string_view, 10> kTens{
    "", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty", "Ninety",
};

struct RomanPair {
    int value;
    std::string_view text;
};

constexpr std::array<RomanPair, 13> kRoman{{
    {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
    {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"},
}};

// Consumes white space at the front; answers how many code points it took.
int skipWhiteSpace(std::string_view& rest) {
    int count = 0;
    while (!rest.empty()) {
        const text::DecodedScalar scalar = text::decodeScalar(rest, 0);
        if (!scalar.valid || !text::isWhiteSpace(scalar.scalar)) {
            break;
        }
        rest.remove_prefix(scalar.length);
        ++count;
    }
    return count;
}

bool consume(std::string_view& rest, std::string_view word) {
    if (!rest.starts_with(word)) {
        return false;
    }
    rest.remove_prefix(word.size());
    return true;
}

} // namespace

std::optional<std::string> MovementNames::numberWord(int n) {
    if (n < 1 || n > 99) {
        return std::nullopt;
    }
    if (n <= 19) {
        return std::string(kUnits[static_cast<std::size_t>(n)]);
    }
    std::string word(kTens[static_cast<std::size_t>(n / 10)]);
    word += kUnits[static_cast<std::size_t>(n % 10)];
    return word;
}

std::optional<std::string> MovementNames::suffixed(std::string_view name, int number) {
    auto word = numberWord(number);
    if (!word) {
        return std::nullopt;
    }
    return std::string(name) + *word;
}

std::pair<std::optional<std::string>, int> MovementNames::split(std::string_view name, int movementCount) {
    const int limit = std::min(std::max(movementCount, 1), 99);
    int kept = 0;
    std::size_t keptLength = 0;
    for (int k = 1; k <= limit; ++k) {
        const std::string word = *numberWord(k);
        // The words are ASCII, so a byte suffix is a character suffix, and a longer name
        // has more characters.
        if (name.ends_with(word) && word.size() < name.size()) {
            if (kept == 0 || word.size() > keptLength) {
                kept = k;
                keptLength = word.size();
            }
        }
    }
    if (kept == 0) {
        return {std::nullopt, 0};
    }
    return {std::string(name.substr(0, name.size() - keptLength)), kept};
}

std::string romanNumeral(int n) {
    std::string text;
    int rest = n;
    for (const RomanPair& pair : kRoman) {
        while (rest >= pair.value) {
            text += pair.text;
            rest -= pair.value;
        }
    }
    return text;
}

std::string barNumberCommand(bool opensWithPickup) {
    return opensWithPickup ? "\\set Score.currentBarNumber = #0" : "\\set Score.currentBarNumber = #1";
}

std::optional<std::int64_t> barNumber(std::string_view command) {
    std::string_view rest = command;
    if (!consume(rest, "\\set") || skipWhiteSpace(rest) == 0 || !consume(rest, "Score.currentBarNumber")) {
        return std::nullopt;
    }
    skipWhiteSpace(rest);
    if (!consume(rest, "=")) {
        return std::nullopt;
    }
    skipWhiteSpace(rest);
    consume(rest, "#");
    return parseDecimalDigits(rest);
}

} // namespace ondrel::sketch

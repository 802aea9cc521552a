#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// Why a name cannot be a track, lyrics or phrase variable, or none when it can.
std::optional<std::string> variableNameProblem(std::string_view name);
bool isValidVariableName(std::string_view name);

// The display words of a variable name: violinII gives "Violin II".
std::string displayName(std::string_view variableName);

class RomanNumeral {
public:
    RomanNumeral() = delete;
    // The numeral of 1...3999; the empty text for any other number.
    static std::string text(std::int64_t number);
    // The number a canonical numeral spells, or none.
    static std::optional<std::int64_t> value(std::string_view text);
};

} // namespace ondrel::sketch

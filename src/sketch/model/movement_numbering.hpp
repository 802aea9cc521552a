#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ondrel::sketch {

// Capitalised English number words ("One" ... "NinetyNine") that tie a name to a movement.
struct MovementNames {
    // The number word of n; none unless 1 <= n <= 99.
    static std::optional<std::string> numberWord(int n);
    // The name followed directly by the number word of n; none when n has no word.
    static std::optional<std::string> suffixed(std::string_view name, int number);
    // The name without its movement suffix and the movement number; (none, 0) when the name
    // carries no suffix of a movement up to movementCount.
    static std::pair<std::optional<std::string>, int> split(std::string_view name, int movementCount);
};

// Upper-case Roman numeral of n; empty for n <= 0.
std::string romanNumeral(int n);

// The form command that restarts the printed bar numbers at a movement's first bar.
std::string barNumberCommand(bool opensWithPickup);

// The number a bar-number command sets; none when the text is not one.
std::optional<std::int64_t> barNumber(std::string_view command);

} // namespace ondrel::sketch

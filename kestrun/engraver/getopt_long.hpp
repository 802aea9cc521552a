#pragma once
// Command-line options against a fixed table: long options abbreviated to
// any prefix (the first matching row wins), grouped short options,
// attached or separate option arguments; the walk stops at the first operand.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrun::getopt_long {

inline constexpr char32_t NO_SHORT_NAME = 0xFFFFFFFF;

struct LongOption {
    std::string_view help;
    std::optional<std::string_view> argument; // absent: a flag
    std::optional<std::string_view> long_name;
    char32_t short_name = NO_SHORT_NAME;

    // "-c, --name", "-c", "--name" or empty.
    std::string describe() const;
};

class OptionError {
public:
    enum class Kind { requires_argument, does_not_allow_argument, unrecognized };
    Kind kind;
    // The option's description, or the unrecognised argument text.
    std::string text;

    std::string message() const;
    bool operator==(const OptionError&) const = default;
};

struct FoundOption {
    const LongOption* option;
    std::optional<std::string> value; // UTF-8
};
struct EndOfOptions {};
using Step = std::variant<FoundOption, OptionError, EndOfOptions>;

class GetoptLong {
public:
    std::vector<std::u32string> args;
    std::span<const LongOption> table;
    std::size_t index = 1;
    std::size_t pos = 0;

    GetoptLong(std::vector<std::u32string> arguments, std::span<const LongOption> options)
        : args(std::move(arguments)), table(options) {}

    Step next_option();

private:
    Step long_option();
    Step short_option();
};

// The help text of a table: one line per row, help texts aligned.
std::string table_string(std::span<const LongOption> table);

} // namespace kestrun::getopt_long

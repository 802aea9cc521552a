#pragma once

// The arguments of one tool call and the readers every tool reads them with, each with its
// fixed refusal; and the failure a tool raises.

#include "sketch/pitch/pitch.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::engine::mcp {

// The failure of a tool: its message is what the client reads. `isInsertRefusal` marks a
// refusal of the source insertion planner, which the edit path records in the activity log.
class ToolError : public std::exception {
public:
    explicit ToolError(std::string message, bool isInsertRefusal = false)
        : message(std::move(message)), isInsertRefusal(isInsertRefusal) {}

    std::string message;
    bool isInsertRefusal = false;

    const char* what() const noexcept override { return message.c_str(); }
};

// A map from argument names to JSON values; a key holding null counts as absent.
class ToolArguments {
public:
    ToolArguments() = default;
    // An object's members; anything but an object gives no arguments.
    explicit ToolArguments(const nlohmann::json& value);

    const nlohmann::json& values() const { return values_; }
    // The key is present with a value other than null.
    bool has(std::string_view key) const;
    // The value under a key; none when absent or null.
    const nlohmann::json* value(std::string_view key) const;

    std::string requiredString(std::string_view key) const;
    std::optional<std::string> optionalString(std::string_view key) const;
    bool boolean(std::string_view key, bool defaultValue) const;
    std::int64_t integer(std::string_view key, std::int64_t lo, std::int64_t hi) const;
    std::optional<std::int64_t> optionalInt(std::string_view key, std::int64_t lo, std::int64_t hi) const;
    // The printed bars "from" to "to" (1 to 100000; "to" defaults to "from").
    std::pair<std::int64_t, std::int64_t> barRange() const;
    std::vector<std::string> stringList(std::string_view key) const;
    std::optional<nlohmann::json> optionalList(std::string_view key) const;
    std::optional<std::vector<std::int64_t>> optionalIntList(std::string_view key) const;
    std::optional<double> optionalNumber(std::string_view key) const;

    // A JSON integer, or a floating-point number without a fractional part inside the
    // signed 64-bit range; none for anything else.
    static std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);

private:
    nlohmann::json values_ = nlohmann::json::object();
};

// An English note name with octave marks, blanks around it ignored.
sketch::Pitch pitchArgument(const std::string& text);
// The quarter-tone pitch class (0 to 23) of an English note name; octave marks ignored.
std::int64_t noteNameArgument(const std::string& text);

} // namespace ondrel::engine::mcp

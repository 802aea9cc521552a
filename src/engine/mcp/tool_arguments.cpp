#include "engine/mcp/tool_arguments.hpp"

#include "sketch/pitch/blank_trimming.hpp"

#include <cmath>

namespace ondrel::engine::mcp {

using nlohmann::json;

namespace {

std::string quotedKey(std::string_view key) { return "\"" + std::string(key) + "\""; }

[[noreturn]] void refuseMissing(std::string_view key) {
    throw ToolError("Missing argument " + quotedKey(key) + ".");
}

} // namespace

ToolArguments::ToolArguments(const json& value) {
    if (value.is_object()) {
        values_ = value;
    }
}

const json* ToolArguments::value(std::string_view key) const {
    const auto found = values_.find(key);
    if (found == values_.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

bool ToolArguments::has(std::string_view key) const { return value(key) != nullptr; }

std::string ToolArguments::requiredString(std::string_view key) const {
    const json* given = value(key);
    if (given == nullptr) {
        refuseMissing(key);
    }
    if (!given->is_string()) {
        throw ToolError("Argument " + quotedKey(key) + " must be a string.");
    }
    return given->get<std::string>();
}

std::optional<std::string> ToolArguments::optionalString(std::string_view key) const {
    if (!has(key)) {
        return std::nullopt;
    }
    return requiredString(key);
}

bool ToolArguments::boolean(std::string_view key, bool defaultValue) const {
    const json* given = value(key);
    if (given == nullptr) {
        return defaultValue;
    }
    if (!given->is_boolean()) {
        throw ToolError("Argument " + quotedKey(key) + " must be true or false.");
    }
    return given->get<bool>();
}

std::optional<std::int64_t> ToolArguments::wholeNumber(const json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(INT64_MAX)) {
            return static_cast<std::int64_t>(number);
        }
        return std::nullopt;
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // -2^63 is representable; 2^63 is not part of the range.
        if (std::isfinite(number) && number >= -9223372036854775808.0 && number < 9223372036854775808.0 &&
            std::trunc(number) == number) {
            return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

std::int64_t ToolArguments::integer(std::string_view key, std::int64_t lo, std::int64_t hi) const {
    const json* given = value(key);
    if (given == nullptr) {
        refuseMissing(key);
    }
    const auto number = wholeNumber(*given);
    if (!number) {
        throw ToolError("Argument " + quotedKey(key) + " must be a whole number.");
    }
    if (*number < lo || *number > hi) {
        throw ToolError("Argument " + quotedKey(key) + " must be between " + std::to_string(lo) + " and " +
                        std::to_string(hi) + ".");
    }
    return *number;
}

std::optional<std::int64_t> ToolArguments::optionalInt(std::string_view key, std::int64_t lo,
                                                       std::int64_t hi) const {
    if (!has(key)) {
        return std::nullopt;
    }
    return integer(key, lo, hi);
}

std::pair<std::int64_t, std::int64_t> ToolArguments::barRange() const {
    const std::int64_t from = integer("from", 1, 100000);
    const std::int64_t to = optionalInt("to", 1, 100000).value_or(from);
    if (to < from) {
        throw ToolError("\"to\" (" + std::to_string(to) + ") comes before \"from\" (" + std::to_string(from) + ").");
    }
    return {from, to};
}

std::vector<std::string> ToolArguments::stringList(std::string_view key) const {
    const json* given = value(key);
    if (given == nullptr) {
        refuseMissing(key);
    }
    const std::string refusal = "Argument " + quotedKey(key) + " must be a list of strings.";
    if (!given->is_array()) {
        throw ToolError(refusal);
    }
    std::vector<std::string> texts;
    for (const auto& element : *given) {
        if (!element.is_string()) {
            throw ToolError(refusal);
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

std::optional<json> ToolArguments::optionalList(std::string_view key) const {
    const json* given = value(key);
    if (given == nullptr) {
        return std::nullopt;
    }
    if (!given->is_array()) {
        throw ToolError("Argument " + quotedKey(key) + " must be a list.");
    }
    return *given;
}

std::optional<std::vector<std::int64_t>> ToolArguments::optionalIntList(std::string_view key) const {
    const auto list = optionalList(key);
    if (!list) {
        return std::nullopt;
    }
    std::vector<std::int64_t> numbers;
    for (const auto& element : *list) {
        const auto number = wholeNumber(element);
        if (!number || *number < -1000000 || *number > 1000000) {
            throw ToolError("Argument " + quotedKey(key) + " must be a list of whole numbers.");
        }
        numbers.push_back(*number);
    }
    return numbers;
}

std::optional<double> ToolArguments::optionalNumber(std::string_view key) const {
    const json* given = value(key);
    if (given == nullptr) {
        return std::nullopt;
    }
    if (given->is_number_float()) {
        const double number = given->get<double>();
        if (std::isfinite(number)) {
            return number;
        }
    } else if (given->is_number_unsigned()) {
        return static_cast<double>(given->get<std::uint64_t>());
    } else if (given->is_number_integer()) {
        return static_cast<double>(given->get<std::int64_t>());
    }
    throw ToolError("Argument " + quotedKey(key) + " must be a finite number.");
}

sketch::Pitch pitchArgument(const std::string& text) {
    try {
        return sketch::Pitch(sketch::trimmed(text, false));
    } catch (const std::exception&) {
        throw ToolError("\"" + text + "\" is not a pitch. Use ViruDaza English names with octave marks: c', eqf'', bf,.");
    }
}

std::int64_t noteNameArgument(const std::string& text) {
    std::string name = sketch::trimmed(text, false);
    const auto mark = [](char c) { return c == '\'' || c == ','; };
    while (!name.empty() && mark(name.front())) {
        name.erase(name.begin());
    }
    while (!name.empty() && mark(name.back())) {
        name.pop_back();
    }
    try {
        return sketch::Pitch(name).pitchClassSlot();
    } catch (const std::exception&) {
        throw ToolError("\"" + text + "\" is not a note name. Use ViruDaza English names: c, d, ef, eqf (E half-flat), fs.");
    }
}

} // namespace ondrel::engine::mcp

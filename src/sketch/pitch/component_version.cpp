#include "sketch/pitch/component_version.hpp"
#include "sketch/text/integer_math.hpp"

#include <charconv>
#include <limits>

namespace ondrel::sketch {

std::optional<ComponentVersion> ComponentVersion::make(std::string_view text) {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto major = parseDecimalDigits(text.substr(0, dot));
    const auto minor = parseDecimalDigits(text.substr(dot + 1)); // a second "." is no digit
    if (!major || !minor) {
        return std::nullopt;
    }
    return ComponentVersion{*major, *minor};
}

std::string ComponentVersion::text() const {
    return std::to_string(major) + "." + std::to_string(minor);
}

std::string describeError(const std::exception& error) {
    if (const auto* localized = dynamic_cast<const LocalizedError*>(&error)) {
        if (auto description = localized->errorDescription()) {
            return *description;
        }
    }
    return error.what();
}

} // namespace ondrel::sketch

#include "sketch/pitch/component_version.hpp"

#include <charconv>
#include <limits>

namespace ondrel::sketch {

namespace {

std::optional<std::int64_t> readPart(std::string_view part) {
    if (part.empty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const char c : part) {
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

} // namespace

std::optional<ComponentVersion> ComponentVersion::make(std::string_view text) {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto major = readPart(text.substr(0, dot));
    const auto minor = readPart(text.substr(dot + 1)); // a second "." is no digit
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

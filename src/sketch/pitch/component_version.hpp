#pragma once

#include <compare>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// The version of a component that moves independently of the application's release:
// written "major.minor".
struct ComponentVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;

    // Reads "digits.digits" (ASCII digits only, leading zeros allowed); none otherwise.
    static std::optional<ComponentVersion> make(std::string_view text);

    std::string text() const;
    std::string description() const { return text(); }

    bool operator==(const ComponentVersion&) const = default;
    auto operator<=>(const ComponentVersion&) const = default;
};

struct ArrangerVersion {
    static ComponentVersion current() { return {0, 2}; }
};

struct EngravingVersion {
    static ComponentVersion current() { return {0, 3}; }
};

// An error that may offer a user-facing sentence. describeError prefers it when present.
class LocalizedError {
public:
    virtual ~LocalizedError() = default;
    virtual std::optional<std::string> errorDescription() const = 0;
};

// The message text of an error: its user-facing description when it offers one,
// otherwise its own default text.
std::string describeError(const std::exception& error);

} // namespace ondrel::sketch

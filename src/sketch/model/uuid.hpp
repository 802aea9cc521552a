#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// A random (version 4) identifier, as sections and documents carry one.
struct UUID {
    std::array<std::uint8_t, 16> bytes{};

    // A fresh random identifier.
    static UUID make();
    // The canonical text: 8-4-4-4-12 upper-case hexadecimal digits.
    std::string uuidString() const;
    // The identifier a canonical text names (hexadecimal digits of either case in groups
    // 8-4-4-4-12); none for any other text.
    static std::optional<UUID> fromUuidString(std::string_view text);

    auto operator<=>(const UUID&) const = default;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::UUID> {
    std::size_t operator()(const ondrel::sketch::UUID& id) const noexcept;
};

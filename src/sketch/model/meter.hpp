#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The time signature of a section, with its optional beat grouping.
struct Meter {
    std::int64_t numerator = 4;
    std::int64_t denominator = 4;
    std::optional<std::vector<std::int64_t>> groups;

    // Checks the three values; throws ModelError::invalidMeter.
    Meter(std::int64_t numerator, std::int64_t denominator,
          std::optional<std::vector<std::int64_t>> groups = std::nullopt);

    // The \time text: "3/4", "2,2,3 7/8".
    std::string description() const;

    bool operator==(const Meter&) const = default;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::Meter> {
    std::size_t operator()(const ondrel::sketch::Meter& m) const noexcept;
};

#pragma once

// Per-pitch ties of a chord that an edit left leading nowhere.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct DroppedPartialTie {
    std::string track;
    std::int64_t bar = 0;
    std::string pitch;

    // One sentence naming each distinct dropped tie once; none for an empty list.
    static std::optional<std::string> report(const std::vector<DroppedPartialTie>& ties);
    static std::optional<std::string> sentence(const std::vector<DroppedPartialTie>& ties) { return report(ties); }

    bool operator==(const DroppedPartialTie&) const = default;
};

} // namespace ondrel::sketch

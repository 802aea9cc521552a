#pragma once

#include <functional>
#include <string>

namespace ondrel::sketch {

// One drum hit, named as drum mode writes it.
struct DrumHit {
    std::string name;

    bool operator==(const DrumHit&) const = default;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::DrumHit> {
    std::size_t operator()(const ondrel::sketch::DrumHit& hit) const noexcept {
        return std::hash<std::string>{}(hit.name);
    }
};

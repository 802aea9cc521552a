#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace ondrel::sketch {

// One drum hit, named as drum mode writes it.
struct DrumHit {
    std::string name;

    // The 45 drum names the player knows, with their General MIDI note numbers.
    static const std::map<std::string, std::int64_t, std::less<>>& midiNotes();

    bool operator==(const DrumHit&) const = default;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::DrumHit> {
    std::size_t operator()(const ondrel::sketch::DrumHit& hit) const noexcept {
        return std::hash<std::string>{}(hit.name);
    }
};

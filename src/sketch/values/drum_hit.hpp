#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// One drum hit, named as drum mode writes it.
struct DrumHit {
    // One drum of the built-in table: its name, the title shown for it and its group.
    struct Voice {
        std::string name;
        std::string title;
        std::string group; // "Drums", "Hi-hats", "Toms", "Cymbals", "Percussion"
        bool operator==(const Voice&) const = default;
    };

    std::string name;

    // The 45 drum names the player knows, with their General MIDI note numbers.
    static const std::map<std::string, std::int64_t, std::less<>>& midiNotes();
    // The 45 drums in table order, group after group.
    static const std::vector<Voice>& voices();

    bool operator==(const DrumHit&) const = default;
};

// The typing keys of the drums.
struct DrumLetters {
    DrumLetters() = delete;

    struct Key {
        char letter = 'A'; // an upper-case Latin letter
        bool option = false;
        // The letter, after "⌥" when typed with the option key.
        std::string label() const;
        bool operator==(const Key&) const = default;
    };

    // The key of a drum name; none for a name outside the table.
    static std::optional<Key> key(std::string_view drum);
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::DrumHit> {
    std::size_t operator()(const ondrel::sketch::DrumHit& hit) const noexcept {
        return std::hash<std::string>{}(hit.name);
    }
};

#pragma once

#include "sketch/values/duration.hpp"
#include "sketch/values/enum_text.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

enum class KeyMode;
struct Scale;

// A key: the tonic's pitch class in quarter tones (0...23) and the mode word.
struct Key {
    std::int64_t tonic = 0;
    std::string mode = "major";

    // Throws ModelError::invalidKey for a tonic outside 0...23 or an empty mode.
    Key(std::int64_t tonic, std::string mode);
    // The key of a mode, written with the mode's raw value.
    Key(std::int64_t tonic, KeyMode keyMode);
    static Key cMajor() { return Key(0, "major"); }

    bool operator==(const Key&) const = default;
};

// The eighteen key modes of the engraving language, maqamat included.
enum class KeyMode {
    major, minor, ionian, dorian, phrygian, lydian, mixolydian, aeolian, locrian,
    bayati, hijaz, hijazKar, kurd, rast, sikah, huzam, iraq, nakriz
};

std::string rawValue(KeyMode mode);
// The code of the library scale by which a key of this mode is spelled.
std::string scaleCode(KeyMode mode);
bool isRavor(KeyMode mode);
// The modes that only the later Arabic include file defines.
const std::set<KeyMode>& newerArabicModes();
// The mode under which a library scale with this code is written.
std::optional<KeyMode> keyModeFromScaleCode(std::string_view code);

// The mode under which a library scale is written; none for the user's own
// scales (Scale.keyMode).
std::optional<KeyMode> keyMode(const Scale& scale);

template <>
std::optional<KeyMode> fromRawValue<KeyMode>(std::string_view text);
template <>
std::vector<KeyMode> allCases<KeyMode>();

// A reference to a scale of the library, rooted at a pitch class.
struct ScaleRef {
    std::string code;
    std::int64_t root = 0;

    // Throws ModelError::rootOutOfRange unless 0 <= root <= 23.
    ScaleRef(std::string code, std::int64_t root);

    bool operator==(const ScaleRef&) const = default;
};

// A metronome setting with optional words.
struct Tempo {
    Duration unit = Duration::quarter();
    std::int64_t bpm = 120;
    std::optional<std::string> text;

    static const Tempo& standard();
    Tempo withText(std::optional<std::string> newText) const;
    // Same unit and beats per minute; the words are not compared.
    bool sameMetronome(const Tempo& other) const;
    double quarterNotesPerMinute() const;

    bool operator==(const Tempo&) const = default;
};

// The index of the "}" that closes a group whose "{" stands just before
// `start`, skipping strings and comments; none when the text ends first.
// `characters` are the user-perceived characters of the text.
std::optional<std::size_t> matchingBrace(const std::vector<std::string>& characters, std::size_t start);

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::Key> {
    std::size_t operator()(const ondrel::sketch::Key& k) const noexcept;
};
template <>
struct std::hash<ondrel::sketch::ScaleRef> {
    std::size_t operator()(const ondrel::sketch::ScaleRef& r) const noexcept;
};
template <>
struct std::hash<ondrel::sketch::Tempo> {
    std::size_t operator()(const ondrel::sketch::Tempo& t) const noexcept;
};

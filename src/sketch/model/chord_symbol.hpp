#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::sketch {

// A chord name of a chords track: root and optional bass as pitch-class slots
// (quarter tones above C) with their names as written, and the quality text.
struct ChordSymbol {
    std::int64_t root = 0;
    std::string rootName;
    std::optional<std::string> quality;
    std::optional<std::int64_t> bass;
    std::optional<std::string> bassName;

    bool operator==(const ChordSymbol&) const = default;
};

} // namespace ondrel::sketch

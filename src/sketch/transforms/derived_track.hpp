#pragma once

// What the derive command adds from the chords track, and what it counted.

#include "sketch/values/enum_text.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

enum class DeriveBassMode { roots, rootAndFifth };

template <>
std::vector<DeriveBassMode> allCases<DeriveBassMode>();

class DerivedTrack {
public:
    struct Bass {
        DeriveBassMode mode = DeriveBassMode::roots;
        bool operator==(const Bass&) const = default;
    };
    struct Pad {
        bool operator==(const Pad&) const = default;
    };

    std::variant<Bass, Pad> value;

    static DerivedTrack bass(DeriveBassMode mode) { return DerivedTrack{Bass{mode}}; }
    static DerivedTrack pad() { return DerivedTrack{Pad{}}; }

    std::string title() const;
    std::string summary(std::int64_t bars, std::int64_t restBars) const;

    bool operator==(const DerivedTrack&) const = default;
};

struct DeriveReport {
    std::int64_t bars = 0;
    std::int64_t restBars = 0;

    bool operator==(const DeriveReport&) const = default;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::DerivedTrack> {
    std::size_t operator()(const ondrel::sketch::DerivedTrack& track) const noexcept {
        if (const auto* bass = std::get_if<ondrel::sketch::DerivedTrack::Bass>(&track.value))
            return 1 + static_cast<std::size_t>(bass->mode);
        return 0;
    }
};

#pragma once

// How every pitch edit of the step-range transforms maps one pitch, and the
// pitches of one event, in the scale in force at its bar.

#include "sketch/grid/grid_error.hpp"
#include "sketch/model/event.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <optional>
#include <variant>

namespace ondrel::sketch {

class PitchMove {
public:
    // Mirror around the axis: by scale degrees where a scale is in force,
    // slot by slot where none is.
    struct Invert {
        Pitch axis;
        bool operator==(const Invert&) const = default;
    };
    struct Transpose {
        std::int64_t slots = 0;
        bool operator==(const Transpose&) const = default;
    };
    // Move by degrees of the scale in force.
    struct Degrees {
        std::int64_t degrees = 0;
        bool operator==(const Degrees&) const = default;
    };
    // Fit out-of-scale pitches to the scale, or respell every pitch by it.
    struct Scale {
        bool respell = false;
        bool operator==(const Scale&) const = default;
    };

    std::variant<Invert, Transpose, Degrees, Scale> value;

    static PitchMove invert(Pitch axis) { return PitchMove{Invert{axis}}; }
    static PitchMove transpose(std::int64_t slots) { return PitchMove{Transpose{slots}}; }
    static PitchMove degrees(std::int64_t degrees) { return PitchMove{Degrees{degrees}}; }
    static PitchMove scale(bool respell) { return PitchMove{Scale{respell}}; }

    bool operator==(const PitchMove&) const = default;
};

// The mapped pitch; none when it would leave slots 0-214, or for degrees
// without a scale.
std::optional<Pitch> mapped(const Pitch& pitch, const PitchMove& move, const std::optional<ScaleResolution>& scale);
// The same, keeping the old spelling when the slot does not change (except
// when respelling).
std::optional<Pitch> mappedKeepingName(const Pitch& pitch, const PitchMove& move,
                                       const std::optional<ScaleResolution>& scale);
// The mapped kind of an event; none for a kind without pitch. Throws the
// staff-range refusal of the bar when a pitch fails.
std::optional<EventKind> mapped(const EventKind& kind, const PitchMove& move,
                                const std::optional<ScaleResolution>& scale, std::int64_t bar, bool sortsChord);
// "Bar <bar>: that would leave the range of the staff."
GridError staffRangeRefusal(std::int64_t bar);

} // namespace ondrel::sketch

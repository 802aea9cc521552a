#pragma once

// The harmony a note is heard against, and a note expressed against it so
// that it can be rendered again under new harmony.

#include "sketch/values/fraction.hpp"
#include "sketch/model/harmony_guide.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/model/song.hpp"
#include "sketch/model/track.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace ondrel::sketch {

struct HarmonicContext {
    struct ChordKey {
        std::int64_t root = 0;
        std::vector<std::int64_t> steps;
        bool operator==(const ChordKey&) const = default;
    };
    // The part of the harmony a binding listens to.
    struct Key {
        std::optional<ScaleResolution> scale;
        std::optional<ChordKey> chord;
        std::optional<std::int64_t> bass;
        bool operator==(const Key&) const = default;
    };

    std::optional<ScaleResolution> scale;
    std::optional<GuideChord> chord;

    HarmonicContext(std::optional<ScaleResolution> scale, std::optional<GuideChord> chord)
        : scale(std::move(scale)), chord(std::move(chord)) {}
    HarmonicContext(const Song& song, std::int64_t bar, const Fraction& onset);

    std::optional<std::int64_t> bass() const;
    Key key(Track::Follows binding) const;

    bool operator==(const HarmonicContext&) const = default;
};

struct FollowCoordinate {
    class Kind {
    public:
        struct ChordTone {
            std::int64_t index = 0;
            std::int64_t octave = 0;
            bool operator==(const ChordTone&) const = default;
        };
        struct Bass {
            std::int64_t rungs = 0;
            bool operator==(const Bass&) const = default;
        };
        struct Pitch {
            bool operator==(const Pitch&) const = default;
        };
        struct Scale {
            bool operator==(const Scale&) const = default;
        };

        std::variant<ChordTone, Bass, Pitch, Scale> value;

        static Kind chordTone(std::int64_t index, std::int64_t octave) { return Kind{ChordTone{index, octave}}; }
        static Kind bass(std::int64_t rungs) { return Kind{Bass{rungs}}; }
        static Kind pitch() { return Kind{Pitch{}}; }
        static Kind scale() { return Kind{Scale{}}; }

        bool operator==(const Kind&) const = default;
    };

    class Rendering {
    public:
        struct Placed {
            std::int64_t index = 0;
            std::int64_t offset = 0;
            bool operator==(const Placed&) const = default;
        };
        struct Unchanged {
            bool operator==(const Unchanged&) const = default;
        };
        struct Unplaceable {
            bool operator==(const Unplaceable&) const = default;
        };

        std::variant<Placed, Unchanged, Unplaceable> value;

        static Rendering placed(std::int64_t index, std::int64_t offset) { return Rendering{Placed{index, offset}}; }
        static Rendering unchanged() { return Rendering{Unchanged{}}; }
        static Rendering unplaceable() { return Rendering{Unplaceable{}}; }

        bool operator==(const Rendering&) const = default;
    };

    Kind kind;
    std::optional<ScaleResolution::Coordinate> scale;
    std::int64_t ladder = 1;

    // The written pitch against the harmony it was written under.
    static FollowCoordinate make(const Pitch& pitch, Track::Follows binding, const HarmonicContext& context);

    Rendering render(const HarmonicContext& context, const Pitch& written) const;

    bool operator==(const FollowCoordinate&) const = default;
};

// (index, octave) of the pitch among the chord's steps; none for no chord tone.
std::optional<std::pair<std::int64_t, std::int64_t>> chordTone(const GuideChord& chord, const Pitch& pitch);

// The slot of a class nearest the reference (the lower of two equally near);
// with wide search the first of the candidates that lies within 0...214.
std::optional<std::int64_t> nearestSlot(std::int64_t ofClass, std::int64_t reference, bool wide);

// Each key to the value at its position; a repeated key keeps its first value.
std::map<Pitch, Pitch> pairPitches(const std::vector<Pitch>& keys, const std::vector<Pitch>& values);

} // namespace ondrel::sketch

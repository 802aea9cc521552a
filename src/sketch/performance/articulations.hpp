#pragma once

// How a note of a notes track is played: the articulation its marks ask for, the standing
// mode of the passage it stands in (instrument changes inside bars), and what the track's
// sound can play with samples of its own.

#include "sketch/model/bar.hpp"
#include "sketch/model/event.hpp"
#include "sketch/performance/articulation.hpp"
#include "sketch/values/instrument.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace ondrel::sketch {

struct Song;

struct Articulations {
    Articulations() = delete;

    // The instrument that plays a stretch of a track and its standing mode (none,
    // pizzicato or tremolo).
    struct Passage {
        Instrument instrument;
        Articulation mode = Articulation::none;

        bool operator==(const Passage&) const = default;
    };

    // How one note sounds. At most one of `shortened` and `unfolded` is present, and only
    // with the articulation none (the articulation is then imitated).
    struct Resolution {
        Instrument sound;
        Articulation articulation = Articulation::none;
        // The note sounds for this fraction of its written length.
        std::optional<double> shortened;
        // The note is played as this many repeated notes per whole note.
        std::optional<std::int64_t> unfolded;

        bool operator==(const Resolution&) const = default;
    };

    // The articulation and tremolo division written on an event.
    struct Written {
        Articulation articulation = Articulation::none;
        std::optional<std::int64_t> tremolo;

        bool operator==(const Written&) const = default;
    };

    using Availability = std::function<std::set<Articulation>(const Instrument&)>;

    static Written written(const Event& event);
    // The passage in force at a position of the bar, or at its end when no position is
    // given.
    static Passage passage(const Passage& start, const Instrument& own, const std::vector<InstrumentChange>& changes,
                           const std::optional<Fraction>& upTo);
    static Resolution resolve(Articulation written, std::optional<std::int64_t> tremolo, const Passage& passage,
                              const Availability& available);
};

// Copies without the staccato, staccatissimo and tremolo marks.
Event withoutArticulationMarks(const Event& event);
Bar withoutArticulationMarks(const Bar& bar);
Song withoutArticulationMarks(const Song& song);

} // namespace ondrel::sketch

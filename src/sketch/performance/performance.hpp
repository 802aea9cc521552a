#pragma once

// The timed rendering of a song: every sounding note in seconds with its exact pitch in
// cents, one playhead mark per played bar, and the sustain pedal changes.

#include "sketch/model/track_kind.hpp"
#include "sketch/performance/articulation.hpp"
#include "sketch/performance/instrument.hpp"
#include "sketch/performance/tempo_curve.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct PerformedNote {
    std::string track;
    std::string trackName;
    TrackKind kind = TrackKind::notes;
    Instrument sound;
    double startSeconds = 0;
    double durationSeconds = 0;
    double cents = 6000;
    // Derived from cents: the key floor(cents / 100 + 0.25) and what is left above it,
    // always in [-25, +75).
    std::int64_t midiNote = 60;
    double centsOffset = 0;
    std::int64_t velocity = 100;
    Articulation articulation = Articulation::none;
    bool joinsPrevious = false;
    bool joinsNext = false;

    PerformedNote(std::string track, std::string trackName, TrackKind kind, Instrument sound, double startSeconds,
                  double durationSeconds, double cents, std::int64_t velocity,
                  Articulation articulation = Articulation::none, bool joinsPrevious = false, bool joinsNext = false);

    bool operator==(const PerformedNote&) const = default;
};

// One played bar on the playhead's timeline.
struct PlayheadMark {
    double startSeconds = 0;
    double durationSeconds = 0;
    std::int64_t playedIndex = 1;
    std::int64_t printed = 1;
    std::int64_t pass = 1;
    std::int64_t section = 0;
    TempoCurve tempo;

    bool operator==(const PlayheadMark&) const = default;
};

struct PedalEvent {
    std::string track;
    double seconds = 0;
    bool down = false;

    bool operator==(const PedalEvent&) const = default;
};

struct Performance {
    std::vector<PerformedNote> notes;
    std::vector<PlayheadMark> timeline;
    double duration = 0;
    std::vector<PedalEvent> pedals;

    bool operator==(const Performance&) const = default;
};

} // namespace ondrel::sketch

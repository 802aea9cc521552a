#pragma once

// The timed rendering of a song: every sounding note in seconds with its exact pitch in
// cents, one playhead mark per played bar, and the sustain pedal changes.

#include "sketch/values/track_kind.hpp"
#include "sketch/performance/articulation.hpp"
#include "sketch/values/instrument.hpp"
#include "sketch/performance/tempo_curve.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

    // A note that joins the next one, lengthened by min(0.01 s, its length) so that the
    // pair overlaps; any other note unchanged.
    PerformedNote legatoOverlapped() const;
    // The same, as the sampled instruments ask for it.
    PerformedNote extendedIntoNext() const { return legatoOverlapped(); }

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

    // The start of the first playing of a printed bar (of that pass, when one is given).
    std::optional<double> startSeconds(std::int64_t ofPrinted, std::optional<std::int64_t> pass = std::nullopt) const;
    // The played bar under the playhead; none before 0 and from the end on.
    std::optional<PlayheadMark> mark(double at) const;
    // The performance as heard from a time on: what sounds after it, moved so that it
    // begins at 0, with held pedals pressed again at 0.
    Performance starting(double at) const;

    bool operator==(const Performance&) const = default;
};

// The pitch arithmetic of written pitches: cents from quarter-tone slots (6000 is middle C).
struct Tuning {
    Tuning() = delete;

    static double cents(std::int64_t letter, std::int64_t accidental, std::int64_t octave);
    // The MIDI key floor(cents / 100 + 0.25) and the offset of the pitch above it.
    static std::pair<std::int64_t, double> split(double cents);
};

// The constant gap of 10 ms left between notes, and the overlap of legato notes.
constexpr double performanceNoteGap = 0.01;

} // namespace ondrel::sketch

#pragma once

// Music across bar lines: the bars of a stretch of one track read as units
// laid end to end, and the event-level operations that write such units back.

#include "sketch/model/bar.hpp"
#include "sketch/model/event.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/model/tuplet.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::sketch {

// One event that takes time, with every later event that continues it through
// a tie (and, when joining, the rests or chord symbols that repeat it).
struct StreamUnit {
    // A tie continuation that brought duration-less events or marks with it.
    struct Continuation {
        Fraction offset;
        std::vector<Event> leading;
        std::vector<std::string> marks;
        bool operator==(const Continuation&) const = default;
    };
    // The tuplet run the unit's first event lies in; offset counts from the
    // unit's start (zero for the unit that begins the run, negative after).
    struct UnitRun {
        Fraction offset;
        Fraction length;
        TupletRatio ratio;
        bool joinedWithNext = false;
        bool operator==(const UnitRun&) const = default;
    };
    // What reading a stretch of bars gives.
    struct Stream {
        std::vector<StreamUnit> units;
        // The duration-less events after the last event with a length.
        std::vector<Event> trailing;
        bool operator==(const Stream&) const = default;
    };

    std::vector<Event> events;
    std::vector<Event> leading;
    Fraction start;
    Fraction length;
    std::vector<Continuation> continuations;
    bool tiedOut = false;
    bool tiedNext = false;
    bool tieLost = false;
    std::optional<UnitRun> run;
    std::vector<std::string> endCommands;

    // Reads consecutive bars of one track (their main events only) into units
    // counted from the start of the first bar. Never fails.
    static Stream units(const std::vector<Bar>& bars, bool joining);
    // A stand-in rest (spacer for a chords track) covering from...to.
    static StreamUnit filler(const Fraction& from, const Fraction& to, TrackKind kind);

    // Whether a unit made of one new event may be taken into this one.
    bool canJoin(const StreamUnit& next) const;
    // Where the unit's run ends; none without a run.
    std::optional<Fraction> runEnd() const;
    const Event& first() const { return events.front(); }

    bool operator==(const StreamUnit&) const = default;
};

// One kind of span with its opening marks and its closing mark.
struct SpanMarkPair {
    const char* span;
    std::vector<std::string> opening;
    std::string closing;
};

// The six span kinds: slur, phrasing slur, manual beam, trill span, text span, hairpin.
const std::vector<SpanMarkPair>& spanMarkPairs();

// Whether `held` is a note or chord whose every pitch `by` (a note or chord) holds.
bool pitchesHeld(const Event& held, const Event& by);

// The events that write a length (before any scale) with the kind of `model`:
// no events for a clef, one untied event for a chord symbol or figure, tied
// pieces for the others (rests and spacers never tied). The marks go on the
// first event. None when the length cannot be written.
std::optional<std::vector<Event>> chain(const Event& model, const Fraction& length,
                                        const std::vector<std::string>& marks, bool tiedAtEnd);

// Hands an event's editorial to a chain made from it: the whole editorial on
// the first event when asked, only the tie line and size elsewhere.
void spread(const EventEditorial& editorial, std::vector<Event>& events, bool wholeOnFirst);

// The marks split into the others and those that close a span, in order.
std::pair<std::vector<std::string>, std::vector<std::string>> splitSpanEnds(const std::vector<std::string>& marks);

// The written durations that make up a length, longest first; empty or short
// of the length when it cannot be written.
std::vector<Duration> lengthPieces(const Fraction& length);

// a / b for a positive b.
Fraction dividing(const Fraction& a, const Fraction& b);
// The whole part of a / b (rounded down) for a positive b.
std::int64_t wholePart(const Fraction& a, const Fraction& b);

} // namespace ondrel::sketch

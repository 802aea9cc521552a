#pragma once

// The tempo of one played bar, moving evenly in beats from its start value to its
// end value. Tempi are quarter notes per minute; beats are quarter notes.

namespace ondrel::sketch {

struct TempoCurve {
    double from = 120;
    double to = 120;
    double beats = 4;

    // Whether the tempo moves inside the bar (by more than 1e-9).
    bool changes() const;
    // Seconds of the whole bar.
    double seconds() const;
    // Seconds from the bar's start to a beat; past the bar the end tempo holds.
    double seconds(double atBeat) const;
    // The tempo at a beat, clamped into the bar.
    double tempo(double atBeat) const;
    // The beats reached after some seconds; past the bar the end tempo holds.
    double beat(double atSeconds) const;

    bool operator==(const TempoCurve&) const = default;
};

// The natural logarithm every tempo computation uses, so that the same song gives the
// same times on every machine: a fixed series, not the platform's library.
double naturalLog(double x);
// The exponential that goes with it: a fixed series scaled by a power of two.
double exponential(double x);

} // namespace ondrel::sketch

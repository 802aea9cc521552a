#pragma once

// The tempo of every played bar of a form: the sections' tempi, the tempo marks before
// bars, and ritardando or accelerando words ramping the tempo over the bars that follow.

#include "sketch/model/form.hpp"
#include "sketch/performance/tempo_curve.hpp"

#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct TempoMap {
    TempoMap() = delete;

    // One tempo event of a played bar: a section's own tempo or a tempo mark.
    struct Event {
        std::optional<double> metronome;
        std::optional<std::string> text;
        bool isMark = false;

        bool operator==(const Event&) const = default;
    };

    struct Ramp {
        double from = 0;
        double to = 0;
        double total = 0;
        double done = 0;

        bool operator==(const Ramp&) const = default;
    };

    struct State {
        double current = 120;
        // The tempo before the running or last ramp: where "a tempo" returns to.
        std::optional<double> base;
        std::optional<Ramp> ramp;

        bool operator==(const State&) const = default;
    };

    // One curve per played bar, in playing order; empty without sections.
    static std::vector<TempoCurve> curves(const Form& form);
    // The length of a played bar in quarter notes.
    static double beats(const Form& form, const PlayedBar& bar);
};

} // namespace ondrel::sketch

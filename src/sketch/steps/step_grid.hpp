#pragma once

// The step grids a bar can be read on, and the step view of a bar: one
// content per step, held steps continuing the step before.

#include "sketch/model/duration.hpp"
#include "sketch/model/event.hpp"
#include "sketch/model/fraction.hpp"
#include "sketch/model/meter.hpp"
#include "sketch/model/tuplet.hpp"
#include "sketch/steps/step_content.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

struct StepRun {
    std::int64_t first = 0;
    std::int64_t count = 0;
    TupletRatio ratio;
    bool joinedWithNext = false;

    bool operator==(const StepRun&) const = default;
};

struct StepGridOption {
    std::vector<Fraction> steps;
    std::optional<TupletRatio> tuplet;
    std::string label;
    Duration wholeBar = Duration::whole();
    std::vector<StepRun> runs;
    std::optional<std::vector<Fraction>> plain;

    std::vector<Fraction> onsets() const;
    std::vector<TupletRun> tupletRuns() const;

    bool operator==(const StepGridOption&) const = default;
};

struct StepGrid {
    // The default grid of a bar: for a bar of the meter's length one step per
    // beat group (the written groups, else the meter's beats); for a bar of
    // another length, steps of the meter's beat with a shorter last step.
    static StepGridOption option(const Meter& meter, const Fraction& length, bool stepChoice = false);
};

class StepBarError : public std::exception {
public:
    struct StepCount {
        std::int64_t expected = 0;
        std::int64_t actual = 0;
        bool operator==(const StepCount&) const = default;
    };
    struct CrossesRunEdge {
        std::int64_t step = 0;
        bool operator==(const CrossesRunEdge&) const = default;
    };
    struct LeadingEventHasLength {
        bool operator==(const LeadingEventHasLength&) const = default;
    };

    std::variant<StepCount, CrossesRunEdge, LeadingEventHasLength> value;

    explicit StepBarError(std::variant<StepCount, CrossesRunEdge, LeadingEventHasLength> v) : value(v) {}
    const char* what() const noexcept override { return "step bar"; }
};

struct StepBar {
    StepGridOption grid;
    std::vector<StepContent> steps;
    std::vector<Event> leading;
    std::vector<std::string> trailingCommands;

    // Throws StepBarError when the steps do not match the grid, a hold at a
    // tuplet run's edge continues a chord symbol or drum hits, or a leading
    // event has a length.
    static StepBar make(StepGridOption grid, std::vector<StepContent> steps, std::vector<Event> leading = {},
                        std::vector<std::string> trailingCommands = {});

    // The leading events, then each step with the held steps after it joined
    // to it, written as durations tied across pieces; a leading hold continues
    // `carried`, and the last sounding event ties out when asked.
    std::vector<Event> events(const std::optional<StepContent>& carried, bool tieOut) const;
};

// Written durations for a length, longest first; tied when they sound on.
std::vector<Duration> durationPieces(const Fraction& length);

} // namespace ondrel::sketch

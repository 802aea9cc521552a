#pragma once

// The step grids a bar can be read on, and the step view of a bar: one
// content per step, held steps continuing the step before.

#include "sketch/model/bar.hpp"
#include "sketch/values/duration.hpp"
#include "sketch/model/event.hpp"
#include "sketch/model/event_editorial.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/model/meter.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/model/tuplet.hpp"
#include "sketch/model/step_content.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// A tuplet run inside a mixed grid: `count` steps from `first` written under
// `ratio`.
struct StepRun {
    std::int64_t first = 0;
    std::int64_t count = 0;
    TupletRatio ratio;
    bool joinedWithNext = false;

    // One past the run's last step.
    std::int64_t end() const { return first + count; }
    bool contains(std::int64_t step) const { return step >= first && step < end(); }

    bool operator==(const StepRun&) const = default;
};

// One step grid of a bar: sounding step lengths (whole notes), the tuplet of
// a whole-bar tuplet grid, the label it is offered under, the written
// duration of the whole bar, the tuplet runs of a mixed grid and the plain
// steps such a grid was made from.
struct StepGridOption {
    std::vector<Fraction> steps;
    std::optional<TupletRatio> tuplet;
    std::string label;
    Duration wholeBar = Duration::whole();
    std::vector<StepRun> runs;
    std::optional<std::vector<Fraction>> plain;

    StepGridOption() = default;
    // `plain` is dropped when there are no runs.
    StepGridOption(std::vector<Fraction> steps, std::optional<TupletRatio> tuplet, std::string label,
                   Duration wholeBar, std::vector<StepRun> runs = {},
                   std::optional<std::vector<Fraction>> plain = std::nullopt);

    std::int64_t count() const { return static_cast<std::int64_t>(steps.size()); }
    // Where each step starts: running sums of the step lengths from zero.
    std::vector<Fraction> onsets() const;
    Fraction barLength() const;
    // Every run's first step and the step just after it.
    std::set<std::int64_t> edges() const;
    std::optional<StepRun> runOfStep(std::int64_t step) const;
    // The time scale of a step: d/n of the tuplet over it, else 1.
    Fraction scaleOfStep(std::int64_t step) const;
    // The notated length of every step.
    std::vector<Fraction> writtenSteps() const;
    // The grid's tuplets as bar tuplet runs, normalised.
    std::vector<TupletRun> barRuns() const;
    // barRuns() of a grid without a whole-bar tuplet; empty otherwise.
    std::vector<TupletRun> partialRuns() const;
    // The same as barRuns().
    std::vector<TupletRun> tupletRuns() const { return barRuns(); }
    // The plain grid under a mixed grid; any other grid unchanged.
    StepGridOption withoutRuns() const;

    bool operator==(const StepGridOption&) const = default;
};

// The grids offered for a meter and bar length, memoised in two bounded,
// lock-guarded caches.
struct StepGrid {
    // The grids offered for a meter and a bar length (none: the meter's own
    // length), in their fixed order; never empty.
    static std::vector<StepGridOption> options(const Meter& meter,
                                               const std::optional<Fraction>& barLength = std::nullopt);
    // The default grid of such a bar: empty bars are laid on it, and reading
    // a bar into steps starts from it.
    static StepGridOption beatGrid(const Meter& meter, const std::optional<Fraction>& barLength = std::nullopt);
    // The default grid of a bar as the edits ask for it (the step-choice flag
    // is kept for callers and has no effect).
    static StepGridOption option(const Meter& meter, const Fraction& length, bool stepChoice = false);
    // The offered grid whose steps all have that written length under that
    // tuplet; none when there is none.
    static std::optional<StepGridOption> grid(const Fraction& step, const Meter& meter,
                                              const std::optional<Fraction>& barLength,
                                              const std::optional<TupletRatio>& tuplet);

    // A mixed grid: the plain grid with each tuplet run laid over its steps
    // in `cells` steps; none when a run does not sit on the plain grid's steps.
    static std::optional<StepGridOption> splicing(const StepGridOption& plain, const std::vector<TupletRun>& runs,
                                                  const std::vector<std::int64_t>& cells);
    // The step counts (3, 6, 12) a run of that length may be divided into.
    static std::vector<std::int64_t> runCellChoices(const Fraction& length);
    // The step count that carries every onset inside the run; none when
    // no count fits.
    static std::optional<std::int64_t> runCells(const TupletRun& run, const std::set<Fraction>& onsets,
                                                std::int64_t minimum);
};

// Why a step bar cannot be built or re-laid.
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
    struct BarLengthMismatch {
        bool operator==(const BarLengthMismatch&) const = default;
    };
    struct RunsDiffer {
        bool operator==(const RunsDiffer&) const = default;
    };

    using Value = std::variant<StepCount, CrossesRunEdge, LeadingEventHasLength, BarLengthMismatch, RunsDiffer>;
    Value value;

    explicit StepBarError(Value v);

    static StepBarError stepCount(std::int64_t expected, std::int64_t actual) {
        return StepBarError(StepCount{expected, actual});
    }
    static StepBarError crossesRunEdge(std::int64_t step) { return StepBarError(CrossesRunEdge{step}); }
    static StepBarError leadingEventHasLength() { return StepBarError(LeadingEventHasLength{}); }
    static StepBarError barLengthMismatch() { return StepBarError(BarLengthMismatch{}); }
    static StepBarError runsDiffer() { return StepBarError(RunsDiffer{}); }

    std::string errorDescription() const;
    std::string description() const { return errorDescription(); }
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const StepBarError& other) const { return value == other.value; }

private:
    std::string text_;
};

// A bar (or one voice of a bar) seen as grid steps, with what each step's
// note carries.
struct StepBar {
    StepGridOption grid;
    std::vector<StepContent> steps;
    // Zero-length events (such as a clef) before the first step.
    std::vector<Event> leading;
    std::vector<std::vector<std::string>> marks;
    std::vector<std::optional<GraceGroup>> graces;
    std::vector<EventEditorial> editorial;
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> trailingCommands;

    // A start that re-laying on another grid would move off its step or lose.
    struct DroppedStart {
        std::int64_t step = 0;
        Fraction onset;
        StepContent content;
        bool operator==(const DroppedStart&) const = default;
    };

    // The reading of a bar before it is laid on steps: the segments (an onset
    // and what starts there), the leading events and the chosen grid.
    struct Segment {
        Fraction onset;
        StepContent content;
        std::vector<std::string> marks;
        std::optional<GraceGroup> grace;
        EventEditorial editorial;
        std::vector<std::string> commands;
        bool operator==(const Segment&) const = default;
    };
    struct Plan {
        std::vector<Segment> segments;
        std::vector<Event> leading;
        StepGridOption option;
        bool operator==(const Plan&) const = default;
    };

    // The validating initialiser. Absent per-step lists become empty marks,
    // no graces, plain editorial flags and no commands; the kept rules then
    // prune what the steps cannot carry. Throws StepBarError.
    static StepBar make(StepGridOption grid, std::vector<StepContent> steps, std::vector<Event> leading = {},
                        std::optional<std::vector<std::vector<std::string>>> marks = std::nullopt,
                        std::optional<std::vector<std::optional<GraceGroup>>> graces = std::nullopt,
                        std::optional<std::vector<EventEditorial>> editorial = std::nullopt,
                        std::optional<std::vector<std::vector<std::string>>> commands = std::nullopt,
                        std::vector<std::string> trailingCommands = {});

    // A rest on the first step and holds after it, nothing else.
    static StepBar empty(const StepGridOption& grid, TrackKind kind);
    // The same on the beat grid of the meter and bar length.
    static StepBar empty(const Meter& meter, const std::optional<Fraction>& barLength, TrackKind kind);
    // A read-only view of a bar the grid cannot edit, for drawing; none for
    // voices, a cadenza, or events that do not fill the bar.
    static std::optional<StepBar> keptDrawing(const Bar& bar, const Fraction& barLength, TrackKind kind);

    // Step edits: none for a step outside the bar.
    std::optional<StepBar> setting(std::int64_t step, const StepContent& content) const;
    std::optional<StepBar> setContent(std::int64_t step, const StepContent& content) const {
        return setting(step, content);
    }
    std::optional<StepBar> settingEditorial(const EventEditorial& flags, std::int64_t step) const;

    // The per-step annotations carried onto another list of contents of the
    // same bar (defaults everywhere when the lengths differ).
    std::vector<EventEditorial> editorialCarriedTo(const std::vector<StepContent>& newSteps) const;
    std::vector<std::optional<GraceGroup>> gracesCarriedTo(const std::vector<StepContent>& newSteps) const;
    std::vector<std::vector<std::string>> marksCarriedTo(const std::vector<StepContent>& newSteps) const;
    std::vector<std::vector<std::string>> commandsCarriedTo(const std::vector<StepContent>& newSteps) const;

    // The kept rules.
    static std::vector<std::vector<std::string>> keptMarks(const std::vector<StepContent>& steps,
                                                           const std::vector<std::vector<std::string>>& marks);
    static std::vector<std::optional<GraceGroup>> keptGraces(const std::vector<StepContent>& steps,
                                                             const std::vector<std::optional<GraceGroup>>& graces);
    static std::vector<EventEditorial> keptEditorial(const std::optional<std::vector<EventEditorial>>& editorial,
                                                     const std::vector<StepContent>& steps,
                                                     const std::vector<std::vector<std::string>>& marks);
    // keptEditorial of this bar's own flags.
    std::vector<EventEditorial> keptEditorial() const;

    // The tremolo subdivision written on a note or chord step.
    std::optional<std::int64_t> tremolo(std::int64_t step) const;
    // The content of the last step that does not hold.
    std::optional<StepContent> lastContent() const;

    // Writing back: the leading events, then every step with the holds after
    // it joined to it, split into written durations and tied; holds at the
    // start continue `continuing`; the last group ties over when asked.
    std::vector<Event> events(TrackKind kind, const std::optional<StepContent>& continuing, bool tiedToNext) const;
    // The same for a track that is not a chords track.
    std::vector<Event> events(const std::optional<StepContent>& continuing, bool tiedToNext) const {
        return events(TrackKind::notes, continuing, tiedToNext);
    }
    // The bar written from the steps, with the grid's tuplet runs and the
    // trailing commands.
    Bar bar(std::int64_t number, TrackKind kind, const std::optional<StepContent>& continuing, bool tiedToNext) const;
    // The written duration of a chord symbol held that written length.
    Duration chordSymbolDuration(const Fraction& writtenLength, bool fillsBar) const;
    // Whether the bar's last event with a duration is tied over.
    static bool endsTied(const Bar& bar);

    // Reading a bar: none when it fits no offered grid (or cannot be shown as
    // steps at all). A missing bar length means the meter's length.
    static std::optional<Plan> plan(const Bar& bar, const Meter& meter, const std::optional<Fraction>& barLength,
                                    TrackKind kind, bool tiedFromPrevious,
                                    const std::optional<StepGridOption>& preferring);
    static std::optional<StepBar> from(const Bar& bar, const Meter& meter, const std::optional<Fraction>& barLength,
                                       TrackKind kind, bool tiedFromPrevious,
                                       const std::optional<StepGridOption>& preferring);
    static std::optional<StepGridOption> gridOf(const Bar& bar, const Meter& meter,
                                                const std::optional<Fraction>& barLength, TrackKind kind,
                                                bool tiedFromPrevious, const std::optional<StepGridOption>& preferring);

    // Re-laying on another grid of the same length; throws StepBarError
    // barLengthMismatch or runsDiffer.
    StepBar resampled(const StepGridOption& grid) const;
    // The sounding starts that the other grid has no step for.
    std::vector<DroppedStart> startsDropped(const StepGridOption& grid) const;

    // A bar that fits no grid sampled onto one: every step takes what sounds
    // at its onset. Never fails (a refused result is the grid's empty bar).
    static StepBar quantising(const Bar& bar, const StepGridOption& grid, TrackKind kind, bool tiedIn);

    bool operator==(const StepBar&) const = default;
};

// Written durations for a length, longest first (plain values with up to two
// dots, a double-dotted whole note at most); a remainder under 1/128 is dropped.
std::vector<Duration> durationPieces(const Fraction& length);

} // namespace ondrel::sketch

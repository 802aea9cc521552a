#include "sketch/steps/step_grid.hpp"

#include "sketch/steps/meter_beat.hpp"

namespace ondrel::sketch {

std::vector<Fraction> StepGridOption::onsets() const {
    std::vector<Fraction> out;
    Fraction at(0, 1);
    for (const Fraction& step : steps) {
        out.push_back(at);
        at = at + step;
    }
    return out;
}

std::vector<TupletRun> StepGridOption::tupletRuns() const {
    std::vector<Fraction> starts = onsets();
    Fraction total(0, 1);
    for (const Fraction& step : steps) total = total + step;
    if (tuplet) return {TupletRun{*tuplet, Fraction(0, 1), total, false}};
    std::vector<TupletRun> out;
    for (const StepRun& run : runs) {
        if (run.count < 1 || run.first < 0 || static_cast<std::size_t>(run.first + run.count) > steps.size()) continue;
        Fraction length(0, 1);
        for (std::int64_t i = run.first; i < run.first + run.count; ++i) length = length + steps[static_cast<std::size_t>(i)];
        out.push_back(TupletRun{run.ratio, starts[static_cast<std::size_t>(run.first)], length, run.joinedWithNext});
    }
    return out;
}

StepGridOption StepGrid::option(const Meter& meter, const Fraction& length, bool) {
    StepGridOption grid;
    Fraction meterLength(meter.numerator, meter.denominator);
    if (length == meterLength) {
        if (meter.groups) {
            for (std::int64_t g : *meter.groups) grid.steps.push_back(Fraction(g, meter.denominator));
        } else {
            MeterBeat beat = meterBeat(meter);
            for (std::int64_t i = 0; i < beat.beatsPerBar; ++i) grid.steps.push_back(beat.beat);
        }
        grid.wholeBar = Duration::filling(meter.numerator, meter.denominator);
    } else {
        Fraction beat = meterBeat(meter).beat;
        Fraction left = length;
        while (Fraction(0, 1) < left) {
            Fraction step = left < beat ? left : beat;
            grid.steps.push_back(step);
            left = left - step;
        }
        grid.wholeBar = Duration::fromLength(length).value_or(Duration::whole());
    }
    grid.label = std::to_string(grid.steps.size()) + " steps";
    return grid;
}

std::vector<Duration> durationPieces(const Fraction& length) {
    std::vector<Duration> out;
    Fraction left = length;
    while (Fraction(0, 1) < left) {
        if (auto whole = Duration::exact(left, 2)) {
            out.push_back(*whole);
            break;
        }
        bool placed = false;
        for (std::int64_t base = 1; base <= 128; base *= 2) {
            Fraction piece(1, base);
            if (left < piece) continue;
            out.push_back(*Duration::make(base));
            left = left - piece;
            placed = true;
            break;
        }
        if (!placed) break;
    }
    return out;
}

StepBar StepBar::make(StepGridOption grid, std::vector<StepContent> steps, std::vector<Event> leading,
                      std::vector<std::string> trailingCommands) {
    if (steps.size() != grid.steps.size())
        throw StepBarError(StepBarError::StepCount{static_cast<std::int64_t>(grid.steps.size()),
                                                   static_cast<std::int64_t>(steps.size())});
    for (const Event& e : leading)
        if (e.duration) throw StepBarError(StepBarError::LeadingEventHasLength{});
    for (const StepRun& run : grid.runs) {
        for (std::int64_t edge : {run.first, run.first + run.count}) {
            if (edge < 1 || static_cast<std::size_t>(edge) >= steps.size()) continue;
            if (!std::holds_alternative<StepContent::Hold>(steps[static_cast<std::size_t>(edge)].value)) continue;
            std::size_t from = static_cast<std::size_t>(edge);
            while (from > 0 && std::holds_alternative<StepContent::Hold>(steps[from].value)) --from;
            const auto& held = steps[from].value;
            if (std::holds_alternative<StepContent::ChordSymbol>(held) || std::holds_alternative<StepContent::Drums>(held))
                throw StepBarError(StepBarError::CrossesRunEdge{edge});
        }
    }
    return StepBar{std::move(grid), std::move(steps), std::move(leading), std::move(trailingCommands)};
}

namespace {

bool sounds(const StepContent& content) {
    return std::holds_alternative<StepContent::Note>(content.value) ||
           std::holds_alternative<StepContent::NoteChord>(content.value) ||
           std::holds_alternative<StepContent::ChordSymbol>(content.value) ||
           std::holds_alternative<StepContent::Drums>(content.value);
}

Event eventOf(const StepContent& content, const Duration& duration, bool tied) {
    return std::visit(
        [&](const auto& c) -> Event {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, StepContent::Note>) return Event::note(c.pitch, duration, tied);
            else if constexpr (std::is_same_v<T, StepContent::NoteChord>) return Event::chord(c.pitches, duration, tied);
            else if constexpr (std::is_same_v<T, StepContent::ChordSymbol>)
                return Event(EventKind::chordSymbol(c.symbol), duration, tied);
            else if constexpr (std::is_same_v<T, StepContent::Drums>) return Event::drums(c.hits, duration, tied);
            else return Event::rest(duration);
        },
        content.value);
}

} // namespace

std::vector<Event> StepBar::events(const std::optional<StepContent>& carried, bool tieOut) const {
    std::vector<Event> out = leading;
    struct Run {
        StepContent content;
        Fraction length;
    };
    std::vector<Run> runsOfSteps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const StepContent& step = steps[i];
        if (std::holds_alternative<StepContent::Hold>(step.value)) {
            if (runsOfSteps.empty()) runsOfSteps.push_back({carried.value_or(StepContent::rest()), Fraction(0, 1)});
            runsOfSteps.back().length = runsOfSteps.back().length + grid.steps[i];
        } else {
            runsOfSteps.push_back({step, grid.steps[i]});
        }
    }
    for (std::size_t r = 0; r < runsOfSteps.size(); ++r) {
        const Run& run = runsOfSteps[r];
        std::vector<Duration> pieces = durationPieces(run.length);
        bool last = r + 1 == runsOfSteps.size();
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            bool tied = sounds(run.content) && (p + 1 < pieces.size() || (last && tieOut));
            out.push_back(eventOf(run.content, pieces[p], tied));
        }
    }
    return out;
}

} // namespace ondrel::sketch

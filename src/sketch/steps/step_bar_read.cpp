// Reading the events of a bar into a step bar on the grid they fit.

#include "sketch/steps/step_grid.hpp"

#include "sketch/syntax/command_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

bool isClefEvent(const Event& e) { return std::holds_alternative<EventKind::Clef>(e.kind().value); }

bool isNoteOrChordEvent(const Event& e) {
    const auto& k = e.kind().value;
    return std::holds_alternative<EventKind::Note>(k) || std::holds_alternative<EventKind::NoteChord>(k);
}

bool isRestContent(const StepContent& c) {
    return std::holds_alternative<StepContent::Rest>(c.value) || std::holds_alternative<StepContent::NoChord>(c.value);
}

// Whether a tied-over event carries on the editorial flags of the segment it
// continues.
bool continuesEditorial(const Event& event, const EventEditorial& segment) {
    EventEditorial e = event.editorial();
    if (!e.pitchDisplay.empty() || e.slurLine != CurveLine::solid || e.phrasingSlurLine != CurveLine::solid ||
        e.remark || e.size != segment.size)
        return false;
    CurveLine expected = event.isTied() ? segment.tieLine : CurveLine::solid;
    return e.tieLine == expected;
}

bool includesAll(const std::vector<Fraction>& onsets, const std::set<Fraction>& wanted) {
    std::set<Fraction> have(onsets.begin(), onsets.end());
    return std::all_of(wanted.begin(), wanted.end(), [&](const Fraction& x) { return have.count(x) != 0; });
}

bool covered(const Fraction& x, const std::vector<TupletRun>& runs) {
    return std::any_of(runs.begin(), runs.end(),
                       [&](const TupletRun& r) { return r.onset <= x && x < r.onset + r.length; });
}

std::optional<StepGridOption> choosePlain(const std::vector<StepGridOption>& compatible, const std::set<Fraction>& onsets,
                                          const std::optional<StepGridOption>& preferring,
                                          const std::optional<std::vector<Fraction>>& defaults) {
    if (preferring && std::find(compatible.begin(), compatible.end(), *preferring) != compatible.end() &&
        includesAll(preferring->onsets(), onsets))
        return preferring;
    std::vector<std::set<Fraction>> passes;
    if (defaults) {
        std::set<Fraction> with = onsets;
        with.insert(defaults->begin(), defaults->end());
        passes.push_back(std::move(with));
    }
    passes.push_back(onsets);
    for (const std::set<Fraction>& wanted : passes)
        for (const StepGridOption& g : compatible)
            if (includesAll(g.onsets(), wanted)) return g;
    return std::nullopt;
}

std::optional<StepGridOption> chooseMixed(const std::vector<StepGridOption>& compatible,
                                          const std::vector<TupletRun>& runs, const std::set<Fraction>& onsets,
                                          const std::optional<StepGridOption>& preferring,
                                          const StepGridOption& beat) {
    std::vector<std::int64_t> cells;
    for (const TupletRun& run : runs) {
        std::optional<std::int64_t> n = StepGrid::runCells(run, onsets, 0);
        if (!n) return std::nullopt;
        cells.push_back(*n);
    }
    if (preferring && !preferring->runs.empty() && preferring->barRuns() == runs &&
        includesAll(preferring->onsets(), onsets))
        return preferring;
    if (compatible.empty()) return std::nullopt;
    Fraction end = compatible.front().barLength();
    std::set<Fraction> edges;
    for (const TupletRun& run : runs) {
        edges.insert(run.onset);
        edges.insert(run.onset + run.length);
    }
    edges.erase(end);
    std::set<Fraction> base = edges;
    for (const Fraction& x : onsets)
        if (!covered(x, runs)) base.insert(x);
    std::set<Fraction> defaults;
    for (const Fraction& x : beat.onsets())
        if (!covered(x, runs) || edges.count(x) != 0) defaults.insert(x);
    std::set<Fraction> first = base;
    first.insert(defaults.begin(), defaults.end());
    for (const std::set<Fraction>& wanted : {first, base})
        for (const StepGridOption& g : compatible)
            if (includesAll(g.onsets(), wanted))
                if (auto spliced = StepGrid::splicing(g, runs, cells)) return spliced;
    return std::nullopt;
}

} // namespace

std::optional<StepBar::Plan> StepBar::plan(const Bar& bar, const Meter& meter,
                                           const std::optional<Fraction>& barLength, TrackKind kind,
                                           bool tiedFromPrevious, const std::optional<StepGridOption>& preferring) {
    Fraction expected = barLength.value_or(Fraction(meter.numerator, meter.denominator));
    if (bar.verbatim || !bar.voices.empty() || bar.length() != expected || kind == TrackKind::figures)
        return std::nullopt;

    Plan plan;
    std::vector<Event> body;
    for (const Event& e : bar.events) {
        if (isClefEvent(e)) {
            if (!body.empty()) return std::nullopt;
            plan.leading.push_back(e);
        } else {
            body.push_back(e);
        }
    }
    if (body.empty()) return std::nullopt;

    std::optional<TupletRatio> wholeTuplet = bar.wholeBarTupletRatio();
    std::vector<TupletRun> partial = wholeTuplet ? std::vector<TupletRun>{} : bar.runs;
    std::set<Fraction> edges;
    for (const TupletRun& run : partial) {
        edges.insert(run.onset);
        edges.insert(run.onset + run.length);
    }

    Fraction cursor;
    std::optional<StepContent> previous;
    bool previousTied = false;
    std::vector<Duration> restDurations;
    for (std::size_t index = 0; index < body.size(); ++index) {
        const Event& event = body[index];
        std::optional<StepContent> content = StepContent::fromEvent(event, kind);
        if (!content) return std::nullopt;
        bool atEdge = edges.count(cursor) != 0;
        if (previousTied) {
            if (!previous || *content != *previous || !event.marks.empty() || !event.commands.empty() || event.grace)
                return std::nullopt;
            if (!content->isNoteOrChord() && atEdge) return std::nullopt;
            if (plan.segments.empty() || !continuesEditorial(event, plan.segments.back().editorial))
                return std::nullopt;
            plan.segments.back().editorial.pitchTies = event.pitchTies;
        } else if (index == 0 && tiedFromPrevious) {
            if (!content->isSounding() || !event.marks.empty() || event.grace || !event.commands.empty() ||
                !event.editorial().isEmpty())
                return std::nullopt;
            if (!content->isNoteOrChord() && edges.count(Fraction()) != 0) return std::nullopt;
            plan.segments.push_back(Segment{Fraction(), StepContent::hold(), {}, std::nullopt, EventEditorial(), {}});
            restDurations.clear();
        } else {
            bool merged = false;
            if (isRestContent(*content) && event.marks.empty() && event.commands.empty()) {
                EventEditorial e = event.editorial();
                if (!restDurations.empty() && !plan.segments.empty() && plan.segments.back().content == *content &&
                    e.size == plan.segments.back().editorial.size && !e.remark && !event.grace && event.duration &&
                    !atEdge) {
                    Fraction total = event.duration->length();
                    for (const Duration& d : restDurations) total = total + d.length();
                    std::vector<Duration> wanted = restDurations;
                    wanted.push_back(*event.duration);
                    if (durationPieces(total) == wanted) {
                        restDurations.push_back(*event.duration);
                        merged = true;
                    }
                }
            }
            if (!merged) {
                if (isRestContent(*content) && (event.wholeTie || !event.pitchTies.empty())) return std::nullopt;
                const auto& k = event.kind().value;
                bool ownEditorial = isNoteOrChordEvent(event) || std::holds_alternative<EventKind::Rest>(k);
                plan.segments.push_back(Segment{cursor, *content, event.marks, event.grace,
                                                ownEditorial ? event.editorial() : EventEditorial(), event.commands});
                restDurations.clear();
                if (isRestContent(*content) && event.duration) restDurations.push_back(*event.duration);
            }
        }
        cursor = cursor + event.length();
        previous = content;
        previousTied = event.wholeTie;
    }

    std::set<Fraction> onsets;
    for (const Segment& s : plan.segments) onsets.insert(s.onset);

    std::vector<StepGridOption> compatible;
    for (const StepGridOption& g : StepGrid::options(meter, expected)) {
        if (wholeTuplet ? (g.tuplet && *g.tuplet == *wholeTuplet) : !g.tuplet) compatible.push_back(g);
    }
    StepGridOption beat = StepGrid::beatGrid(meter, expected);
    std::optional<StepGridOption> chosen;
    if (partial.empty()) {
        std::optional<std::vector<Fraction>> defaults;
        if (!wholeTuplet) defaults = beat.onsets();
        chosen = choosePlain(compatible, onsets, preferring, defaults);
    } else {
        chosen = chooseMixed(compatible, partial, onsets, preferring, beat);
    }
    if (!chosen) return std::nullopt;
    plan.option = std::move(*chosen);
    return plan;
}

std::optional<StepBar> StepBar::from(const Bar& bar, const Meter& meter, const std::optional<Fraction>& barLength,
                                     TrackKind kind, bool tiedFromPrevious,
                                     const std::optional<StepGridOption>& preferring) {
    std::optional<Plan> p = plan(bar, meter, barLength, kind, tiedFromPrevious, preferring);
    if (!p) return std::nullopt;
    std::size_t n = p->option.steps.size();
    std::vector<StepContent> steps(n, StepContent::hold());
    std::vector<std::vector<std::string>> marks(n);
    std::vector<std::optional<GraceGroup>> graces(n);
    std::vector<EventEditorial> editorial(n);
    std::vector<std::vector<std::string>> commands(n);
    std::vector<Fraction> onsets = p->option.onsets();
    for (const Segment& s : p->segments) {
        auto it = std::find(onsets.begin(), onsets.end(), s.onset);
        if (it == onsets.end()) return std::nullopt;
        auto i = static_cast<std::size_t>(it - onsets.begin());
        steps[i] = s.content;
        marks[i] = s.marks;
        graces[i] = s.grace;
        editorial[i] = s.editorial;
        commands[i] = s.commands;
    }
    StepBar out;
    out.marks = keptMarks(steps, marks);
    out.graces = keptGraces(steps, graces);
    out.editorial = keptEditorial(editorial, steps, out.marks);
    CarriedStepCommands carried = carryStepCommands(commands, steps, bar.trailingCommands);
    out.commands = std::move(carried.steps);
    out.trailingCommands = std::move(carried.trailing);
    out.grid = std::move(p->option);
    out.steps = std::move(steps);
    out.leading = std::move(p->leading);
    return out;
}

std::optional<StepGridOption> StepBar::gridOf(const Bar& bar, const Meter& meter,
                                              const std::optional<Fraction>& barLength, TrackKind kind,
                                              bool tiedFromPrevious, const std::optional<StepGridOption>& preferring) {
    std::optional<Plan> p = plan(bar, meter, barLength, kind, tiedFromPrevious, preferring);
    if (!p) return std::nullopt;
    return p->option;
}

} // namespace ondrel::sketch

#include "sketch/steps/step_grid.hpp"

#include "sketch/model/meter_beat.hpp"
#include "sketch/steps/step_bar_lists.hpp"
#include "sketch/syntax/command_text.hpp"
#include "sketch/values/mark_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::string message(const StepBarError::Value& value) {
    return std::visit(
        [](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, StepBarError::StepCount>)
                return "The grid has " + std::to_string(c.expected) + " steps but " + std::to_string(c.actual) +
                       " were given.";
            else if constexpr (std::is_same_v<T, StepBarError::CrossesRunEdge>)
                return "A note cannot be held across the edge of a triplet.";
            else if constexpr (std::is_same_v<T, StepBarError::LeadingEventHasLength>)
                return "Only zero-length events such as \\clef can lead a bar.";
            else if constexpr (std::is_same_v<T, StepBarError::BarLengthMismatch>)
                return "The two grids do not fill the same bar length.";
            else
                return "The two grids hold their triplets in different places.";
        },
        value);
}

bool isDirectionMark(char c) { return c == '-' || c == '^' || c == '_'; }

bool isSpanMark(std::string_view text) {
    static const std::vector<std::string_view> spans{"(", ")", "\\(", "\\)", "[", "]", "\\<", "\\>", "\\!"};
    return std::find(spans.begin(), spans.end(), text) != spans.end();
}

// Whether the mark, without its leading tweaks or direction sign, is `wanted`.
bool opens(const std::string& mark, std::string_view wanted) {
    if (mark == wanted) return true;
    std::string text = markWithoutTweaks(mark).text;
    if (text.size() > 1 && isDirectionMark(text.front())) text.erase(0, 1);
    return isSpanMark(text) && text == wanted;
}

bool anyOpens(const std::vector<std::string>& marks, std::string_view wanted) {
    return std::any_of(marks.begin(), marks.end(), [&](const std::string& m) { return opens(m, wanted); });
}

std::size_t pitchCount(const StepContent& content) {
    if (const auto* chord = std::get_if<StepContent::NoteChord>(&content.value)) return chord->pitches.size();
    if (std::holds_alternative<StepContent::Note>(content.value)) return 1;
    return 0;
}

std::vector<std::string> withoutTweaks(const std::vector<std::string>& commands) {
    return partitionTweakCommands(commands).others;
}

std::vector<std::string> onlyTweaks(const std::vector<std::string>& commands) {
    return partitionTweakCommands(commands).tweaks;
}

// The first step of the run-edge rule that fails, if any.
std::optional<std::int64_t> crossedEdge(const StepGridOption& grid, const std::vector<StepContent>& steps) {
    for (std::int64_t e : grid.edges()) {
        if (e <= 0 || e >= static_cast<std::int64_t>(steps.size())) continue;
        if (!steps[static_cast<std::size_t>(e)].isHold()) continue;
        std::int64_t from = e - 1;
        while (from > 0 && steps[static_cast<std::size_t>(from)].isHold()) --from;
        const auto& held = steps[static_cast<std::size_t>(from)].value;
        if (std::holds_alternative<StepContent::ChordSymbol>(held) || std::holds_alternative<StepContent::Drums>(held))
            return e;
    }
    return std::nullopt;
}

} // namespace

StepBarError::StepBarError(Value v) : value(std::move(v)), text_(message(value)) {}

std::string StepBarError::errorDescription() const { return text_; }

StepBar StepBar::make(StepGridOption grid, std::vector<StepContent> steps, std::vector<Event> leading,
                      std::optional<std::vector<std::vector<std::string>>> marks,
                      std::optional<std::vector<std::optional<GraceGroup>>> graces,
                      std::optional<std::vector<EventEditorial>> editorial,
                      std::optional<std::vector<std::vector<std::string>>> commands,
                      std::vector<std::string> trailingCommands) {
    auto n = static_cast<std::int64_t>(steps.size());
    if (n != grid.count()) throw StepBarError::stepCount(grid.count(), n);
    for (const Event& e : leading)
        if (e.duration) throw StepBarError::leadingEventHasLength();
    auto checkCount = [n](std::size_t size) {
        if (static_cast<std::int64_t>(size) != n) throw StepBarError::stepCount(n, static_cast<std::int64_t>(size));
    };
    if (marks) checkCount(marks->size());
    if (graces) checkCount(graces->size());
    if (editorial) checkCount(editorial->size());
    if (commands) checkCount(commands->size());
    if (std::optional<std::int64_t> edge = crossedEdge(grid, steps)) throw StepBarError::crossesRunEdge(*edge);

    auto size = static_cast<std::size_t>(n);
    StepBar out;
    out.marks = keptMarks(steps, marks.value_or(std::vector<std::vector<std::string>>(size)));
    out.graces = keptGraces(steps, graces.value_or(std::vector<std::optional<GraceGroup>>(size)));
    out.editorial = keptEditorial(editorial, steps, out.marks);
    CarriedStepCommands carried =
        carryStepCommands(commands.value_or(std::vector<std::vector<std::string>>(size)), steps, trailingCommands);
    out.commands = std::move(carried.steps);
    out.trailingCommands = std::move(carried.trailing);
    out.grid = std::move(grid);
    out.steps = std::move(steps);
    out.leading = std::move(leading);
    return out;
}

StepBar StepBar::empty(const StepGridOption& grid, TrackKind) {
    std::vector<StepContent> steps(grid.steps.size(), StepContent::hold());
    if (!steps.empty()) steps.front() = StepContent::rest();
    return make(grid, std::move(steps));
}

StepBar StepBar::empty(const Meter& meter, const std::optional<Fraction>& barLength, TrackKind kind) {
    return empty(StepGrid::beatGrid(meter, barLength), kind);
}

std::vector<std::vector<std::string>> StepBar::keptMarks(const std::vector<StepContent>& steps,
                                                         const std::vector<std::vector<std::string>>& marks) {
    std::vector<std::vector<std::string>> out(steps.size());
    for (std::size_t i = 0; i < steps.size() && i < marks.size(); ++i)
        if (!steps[i].isHold()) out[i] = marks[i];
    return out;
}

std::vector<std::optional<GraceGroup>> StepBar::keptGraces(const std::vector<StepContent>& steps,
                                                           const std::vector<std::optional<GraceGroup>>& graces) {
    std::vector<std::optional<GraceGroup>> out(steps.size());
    for (std::size_t i = 0; i < steps.size() && i < graces.size(); ++i)
        if (steps[i].isNoteOrChord()) out[i] = graces[i];
    return out;
}

std::vector<EventEditorial> StepBar::keptEditorial(const std::optional<std::vector<EventEditorial>>& editorial,
                                                   const std::vector<StepContent>& steps,
                                                   const std::vector<std::vector<std::string>>& marks) {
    std::vector<EventEditorial> out(steps.size());
    if (!editorial) return out;
    for (std::size_t i = 0; i < steps.size() && i < editorial->size(); ++i) {
        const StepContent& step = steps[i];
        EventEditorial e = (*editorial)[i];
        bool isRest = std::holds_alternative<StepContent::Rest>(step.value);
        if (step.isNoteOrChord()) {
            std::size_t count = pitchCount(step);
            if (e.pitchDisplay.size() != count) e.pitchDisplay.clear();
            if (std::holds_alternative<StepContent::Note>(step.value) || e.pitchTies.size() != count)
                e.pitchTies.clear();
        } else if (isRest) {
            e.pitchDisplay.clear();
            e.pitchTies.clear();
            e.slurLine = CurveLine::solid;
            e.phrasingSlurLine = CurveLine::solid;
            e.tieLine = CurveLine::solid;
        } else {
            e = EventEditorial();
        }
        if (step.isNoteOrChord() || isRest) {
            const std::vector<std::string> noMarks;
            const std::vector<std::string>& m = i < marks.size() ? marks[i] : noMarks;
            if (!anyOpens(m, "(")) e.slurLine = CurveLine::solid;
            if (!anyOpens(m, "\\(")) e.phrasingSlurLine = CurveLine::solid;
        }
        out[i] = std::move(e);
    }
    return out;
}

std::vector<EventEditorial> StepBar::keptEditorial() const { return keptEditorial(editorial, steps, marks); }

namespace {

// The record rebuilt through the kept rules.
StepBar kept(const StepBar& bar) {
    StepBar out = bar;
    out.marks = StepBar::keptMarks(bar.steps, bar.marks);
    out.graces = StepBar::keptGraces(bar.steps, bar.graces);
    out.editorial = StepBar::keptEditorial(bar.editorial, bar.steps, out.marks);
    CarriedStepCommands carried = carryStepCommands(bar.commands, bar.steps, bar.trailingCommands);
    out.commands = std::move(carried.steps);
    out.trailingCommands = std::move(carried.trailing);
    return out;
}

} // namespace

std::optional<StepBar> StepBar::setting(std::int64_t step, const StepContent& content) const {
    if (step < 0 || step >= static_cast<std::int64_t>(steps.size())) return std::nullopt;
    auto i = static_cast<std::size_t>(step);
    StepBar out = withFullLists(*this);
    const StepContent old = steps[i];
    out.steps[i] = content;
    bool restOnRest = std::holds_alternative<StepContent::Rest>(content.value) &&
                      std::holds_alternative<StepContent::Rest>(old.value);
    if (!content.isSounding() && !restOnRest) out.marks[i].clear();
    if (!(content.isNoteOrChord() && old.isNoteOrChord())) out.graces[i].reset();
    out.editorial[i] = out.editorial[i].carried(old, content);
    if ((!content.isSounding() || !old.isSounding()) && content != old) out.commands[i] = withoutTweaks(out.commands[i]);
    return kept(out);
}

std::optional<StepBar> StepBar::settingEditorial(const EventEditorial& flags, std::int64_t step) const {
    if (step < 0 || step >= static_cast<std::int64_t>(steps.size())) return std::nullopt;
    StepBar out = withFullLists(*this);
    out.editorial[static_cast<std::size_t>(step)] = flags;
    return kept(out);
}

namespace {

// The carrying walk shared by the four annotations: pass one keeps an entry
// in place, pass two moves it to where its content went.
template <typename Entry, typename Qualifies, typename KeepInPlace, typename Movable, typename Moved, typename Free>
std::vector<Entry> carry(const StepBar& bar, const std::vector<StepContent>& next, const std::vector<Entry>& entries,
                         const Entry& fallback, Qualifies qualifies, KeepInPlace keepInPlace, Movable movable,
                         Moved moved, Free free) {
    std::vector<Entry> out(next.size(), fallback);
    if (next.size() != bar.steps.size() || entries.size() != bar.steps.size()) return out;
    std::vector<bool> marked(next.size(), false);
    for (std::size_t i = 0; i < bar.steps.size(); ++i) {
        if (!qualifies(bar.steps[i]) || entries[i] == fallback) continue;
        if (keepInPlace(i, out, marked)) marked[i] = true;
    }
    for (std::size_t i = 0; i < bar.steps.size(); ++i) {
        if (marked[i] || !movable(bar.steps[i]) || entries[i] == fallback) continue;
        for (std::size_t j = 0; j < next.size(); ++j) {
            if (next[j] == bar.steps[i] && bar.steps[j] != bar.steps[i] && free(j, out, marked)) {
                moved(i, j, out, marked);
                break;
            }
        }
    }
    return out;
}

} // namespace

std::vector<EventEditorial> StepBar::editorialCarriedTo(const std::vector<StepContent>& next) const {
    return carry<EventEditorial>(
        *this, next, editorial, EventEditorial(), [](const StepContent& s) { return !s.isHold(); },
        [&](std::size_t i, std::vector<EventEditorial>& out, std::vector<bool>&) {
            if (next[i] == steps[i] || (next[i].isSounding() && steps[i].isSounding())) {
                out[i] = editorial[i].carried(steps[i], next[i]);
                return true;
            }
            return false;
        },
        [](const StepContent& s) { return s.isSounding(); },
        [&](std::size_t i, std::size_t j, std::vector<EventEditorial>& out, std::vector<bool>&) {
            out[j] = editorial[i];
        },
        [](std::size_t j, const std::vector<EventEditorial>& out, const std::vector<bool>&) {
            return out[j].isEmpty();
        });
}

std::vector<std::optional<GraceGroup>> StepBar::gracesCarriedTo(const std::vector<StepContent>& next) const {
    using G = std::optional<GraceGroup>;
    return carry<G>(
        *this, next, graces, G(), [](const StepContent&) { return true; },
        [&](std::size_t i, std::vector<G>& out, std::vector<bool>&) {
            if (next[i] == steps[i]) {
                out[i] = graces[i];
                return true;
            }
            return false;
        },
        [](const StepContent&) { return true; },
        [&](std::size_t i, std::size_t j, std::vector<G>& out, std::vector<bool>&) { out[j] = graces[i]; },
        [](std::size_t j, const std::vector<G>& out, const std::vector<bool>&) { return !out[j].has_value(); });
}

std::vector<std::vector<std::string>> StepBar::marksCarriedTo(const std::vector<StepContent>& next) const {
    using M = std::vector<std::string>;
    return carry<M>(
        *this, next, marks, M(), [](const StepContent& s) { return !s.isHold(); },
        [&](std::size_t i, std::vector<M>& out, std::vector<bool>&) {
            if (next[i] == steps[i] || next[i].isSounding()) {
                out[i] = marks[i];
                return true;
            }
            return false;
        },
        [](const StepContent& s) { return s.isSounding(); },
        [&](std::size_t i, std::size_t j, std::vector<M>& out, std::vector<bool>&) { out[j] = marks[i]; },
        [](std::size_t j, const std::vector<M>& out, const std::vector<bool>&) { return out[j].empty(); });
}

std::vector<std::vector<std::string>> StepBar::commandsCarriedTo(const std::vector<StepContent>& next) const {
    using M = std::vector<std::string>;
    return carry<M>(
        *this, next, commands, M(), [](const StepContent& s) { return !s.isHold(); },
        [&](std::size_t i, std::vector<M>& out, std::vector<bool>&) {
            if (next[i] == steps[i] || (next[i].isSounding() && steps[i].isSounding())) {
                out[i] = commands[i];
                return true;
            }
            out[i] = withoutTweaks(commands[i]);
            return false;
        },
        [](const StepContent& s) { return s.isSounding(); },
        [&](std::size_t i, std::size_t j, std::vector<M>& out, std::vector<bool>& marked) {
            for (const std::string& c : onlyTweaks(commands[i])) out[j].push_back(c);
            marked[j] = true;
        },
        [](std::size_t j, const std::vector<M>&, const std::vector<bool>& marked) { return !marked[j]; });
}

std::optional<std::int64_t> StepBar::tremolo(std::int64_t step) const {
    if (step < 0 || step >= static_cast<std::int64_t>(steps.size())) return std::nullopt;
    auto i = static_cast<std::size_t>(step);
    if (!steps[i].isNoteOrChord() || i >= marks.size() || marks[i].empty()) return std::nullopt;
    const std::string& mark = marks[i].front();
    if (mark.size() < 2 || mark.front() != ':') return std::nullopt;
    for (std::int64_t d : {8, 16, 32, 64, 128})
        if (mark.substr(1) == std::to_string(d)) return d;
    return std::nullopt;
}

std::optional<StepContent> StepBar::lastContent() const {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (!it->isHold()) return *it;
    return std::nullopt;
}

} // namespace ondrel::sketch

namespace ondrel::sketch {

std::optional<StepBar> StepBar::keptDrawing(const Bar& bar, const Fraction& barLength, TrackKind kind) {
    if (bar.verbatim && (std::holds_alternative<VerbatimReason::Voices>(bar.verbatim->reason.value) ||
                         std::holds_alternative<VerbatimReason::Cadenza>(bar.verbatim->reason.value)))
        return std::nullopt;
    if (!bar.voices.empty()) return std::nullopt;
    std::vector<Event> leading;
    std::vector<Fraction> lengths;
    std::vector<StepContent> steps;
    std::vector<std::vector<std::string>> marks;
    std::vector<std::optional<GraceGroup>> graces;
    std::vector<EventEditorial> editorial;
    std::optional<StepContent> previous;
    bool previousTied = false;
    for (const Event& event : bar.events) {
        if (!event.duration) {
            if (steps.empty()) leading.push_back(event);
            continue;
        }
        std::optional<StepContent> content = StepContent::fromEvent(event, kind);
        if (!content) return std::nullopt;
        lengths.push_back(event.duration->length() * event.scale);
        bool continues = previousTied && previous && *previous == *content &&
                         !std::holds_alternative<StepContent::Rest>(content->value) &&
                         !std::holds_alternative<StepContent::NoChord>(content->value);
        if (continues) {
            steps.push_back(StepContent::hold());
            marks.emplace_back();
            graces.emplace_back();
            editorial.emplace_back();
        } else {
            const auto& k = event.kind().value;
            bool own = std::holds_alternative<EventKind::Note>(k) || std::holds_alternative<EventKind::NoteChord>(k) ||
                       std::holds_alternative<EventKind::Rest>(k);
            steps.push_back(*content);
            marks.push_back(event.marks);
            graces.push_back(event.grace);
            editorial.push_back(own ? event.editorial() : EventEditorial());
        }
        previous = content;
        previousTied = event.wholeTie;
    }
    Fraction total;
    for (const Fraction& l : lengths) total = total + l;
    if (steps.empty() || total != barLength) return std::nullopt;
    StepGridOption grid(std::move(lengths), std::nullopt, "kept", Duration::whole());
    try {
        return make(std::move(grid), std::move(steps), std::move(leading), std::move(marks), std::move(graces),
                    std::move(editorial));
    } catch (const StepBarError&) {
        return std::nullopt;
    }
}

} // namespace ondrel::sketch

// Writing a step bar back as the events of a bar.

#include "sketch/steps/step_grid.hpp"

#include "sketch/steps/step_bar_lists.hpp"

namespace ondrel::sketch {

namespace {

// One sounding, rest or no-chord step with the holds that extend it.
struct Group {
    StepContent content;
    Fraction writtenLength;
    std::vector<std::string> marks;
    std::int64_t firstStep = 0;
    std::optional<GraceGroup> grace;
    EventEditorial editorial;
    std::vector<std::string> commands;
    bool tied = false;
};

std::vector<Group> groups(const StepBar& bar, const std::optional<StepContent>& continuing) {
    std::vector<Fraction> written = bar.grid.writtenSteps();
    std::set<std::int64_t> edges = bar.grid.edges();
    std::vector<Group> out;
    for (std::size_t i = 0; i < bar.steps.size() && i < written.size(); ++i) {
        auto index = static_cast<std::int64_t>(i);
        const StepContent& step = bar.steps[i];
        if (!step.isHold()) {
            out.push_back(Group{step, written[i], bar.marks[i], index, bar.graces[i], bar.editorial[i],
                                bar.commands[i], false});
            continue;
        }
        if (out.empty()) {
            StepContent held = continuing && !continuing->isHold() ? *continuing : StepContent::rest();
            out.push_back(Group{held, written[i], {}, index, std::nullopt, EventEditorial(), {}, false});
            continue;
        }
        Group& last = out.back();
        bool atEdge = edges.count(index) != 0;
        bool emptyContent = std::holds_alternative<StepContent::Rest>(last.content.value) ||
                            std::holds_alternative<StepContent::NoChord>(last.content.value);
        if (atEdge && emptyContent) {
            EventEditorial e;
            e.size = last.editorial.size;
            out.push_back(Group{last.content, written[i], {}, index, std::nullopt, e, {}, false});
        } else if (atEdge && last.content.isNoteOrChord()) {
            last.tied = true;
            EventEditorial e;
            e.tieLine = last.editorial.tieLine;
            e.size = last.editorial.size;
            e.pitchTies = std::move(last.editorial.pitchTies);
            last.editorial.pitchTies.clear();
            StepContent content = last.content;
            out.push_back(Group{content, written[i], {}, index, std::nullopt, e, {}, false});
        } else {
            last.writtenLength = last.writtenLength + written[i];
        }
    }
    return out;
}

Event sounding(const StepContent& content, const Duration& duration, bool tied) {
    if (const auto* note = std::get_if<StepContent::Note>(&content.value)) return Event::note(note->pitch, duration, tied);
    if (const auto* chord = std::get_if<StepContent::NoteChord>(&content.value))
        return Event::chord(chord->pitches, duration, tied);
    const auto& drums = std::get<StepContent::Drums>(content.value);
    return Event::drums(drums.hits, duration, tied);
}

} // namespace

Duration StepBar::chordSymbolDuration(const Fraction& writtenLength, bool fillsBar) const {
    if (std::optional<Duration> exact = Duration::exact(writtenLength, 1)) return *exact;
    if (!fillsBar && writtenLength.numerator > 0) {
        if (std::optional<Duration> multiplied = Duration::make(writtenLength.denominator, 0, {writtenLength.numerator}))
            return *multiplied;
    }
    return grid.wholeBar;
}

std::vector<Event> StepBar::events(TrackKind kind, const std::optional<StepContent>& continuing,
                                   bool tiedToNext) const {
    std::vector<Event> out = leading;
    std::vector<Group> list = groups(withFullLists(*this), continuing);
    bool plainGrid = !grid.tuplet && grid.runs.empty();
    Fraction barLength = grid.barLength();
    for (std::size_t g = 0; g < list.size(); ++g) {
        const Group& group = list[g];
        bool last = g + 1 == list.size();
        bool fillsBar = plainGrid && group.writtenLength == barLength;
        std::size_t first = out.size();
        const auto& content = group.content.value;
        if (group.content.isNoteOrChord() || std::holds_alternative<StepContent::Drums>(content)) {
            std::vector<Duration> pieces = durationPieces(group.writtenLength);
            bool endTie = (last && tiedToNext) || (group.tied && group.content.isNoteOrChord());
            for (std::size_t p = 0; p < pieces.size(); ++p)
                out.push_back(sounding(group.content, pieces[p], p + 1 < pieces.size() || endTie));
        } else if (const auto* symbol = std::get_if<StepContent::ChordSymbol>(&content)) {
            Event e = Event::chordSymbol(symbol->symbol, chordSymbolDuration(group.writtenLength, fillsBar));
            e.wholeTie = last && tiedToNext;
            out.push_back(std::move(e));
        } else {
            std::vector<Duration> pieces =
                fillsBar ? std::vector<Duration>{grid.wholeBar} : durationPieces(group.writtenLength);
            bool spacer = std::holds_alternative<StepContent::Rest>(content) && kind == TrackKind::chords;
            for (const Duration& d : pieces) out.push_back(spacer ? Event::spacer(d) : Event::rest(d));
        }
        if (out.size() == first) continue;
        Event& head = out[first];
        if (!group.marks.empty()) head.marks = group.marks;
        if (!group.commands.empty()) head.commands = group.commands;
        if (group.grace) head.grace = group.grace;
        if (!group.editorial.pitchTies.empty()) {
            Event& tail = out.back();
            if (!tail.wholeTie && tail.pitchTies.empty()) tail.pitchTies = group.editorial.pitchTies;
        }
        if (!group.editorial.isEmpty()) {
            for (std::size_t k = first; k < out.size(); ++k) {
                Event& e = out[k];
                const auto& kindValue = e.kind().value;
                bool decorated = std::holds_alternative<EventKind::Note>(kindValue) ||
                                 std::holds_alternative<EventKind::NoteChord>(kindValue) ||
                                 std::holds_alternative<EventKind::Rest>(kindValue);
                if (!decorated) continue;
                if (k == first) {
                    e.pitchDisplay = group.editorial.pitchDisplay;
                    e.slurLine = group.editorial.slurLine;
                    e.phrasingSlurLine = group.editorial.phrasingSlurLine;
                    e.remark = group.editorial.remark;
                } else {
                    e.pitchDisplay.clear();
                    e.slurLine = CurveLine::solid;
                    e.phrasingSlurLine = CurveLine::solid;
                    e.remark.reset();
                }
                e.size = group.editorial.size;
                e.tieLine = e.isTied() ? group.editorial.tieLine : CurveLine::solid;
            }
        }
        Fraction scale = grid.scaleOfStep(group.firstStep);
        if (scale != Fraction(1))
            for (std::size_t k = first; k < out.size(); ++k) out[k].scale = scale;
    }
    return out;
}

Bar StepBar::bar(std::int64_t number, TrackKind kind, const std::optional<StepContent>& continuing,
                 bool tiedToNext) const {
    return Bar(number, events(kind, continuing, tiedToNext), normalizeTupletRuns(grid.barRuns()), std::nullopt, {},
               trailingCommands);
}

bool StepBar::endsTied(const Bar& bar) {
    for (auto it = bar.events.rbegin(); it != bar.events.rend(); ++it)
        if (it->duration) return it->wholeTie;
    return false;
}

} // namespace ondrel::sketch

#include "sketch/grid/empty_bars.hpp"

#include "sketch/grid/tie_table.hpp"
#include "sketch/steps/step_grid.hpp"

namespace ondrel::sketch {

namespace {

bool hasDuration(const Event& e) { return e.duration.has_value(); }

// A cadenza bar is kept as the text of its one rest: r1*E or r1*E/J.
Bar cadenzaBar(std::int64_t number, const Fraction& length, bool spacer) {
    Duration whole = Duration::make(1, 0, {length.numerator}).value_or(Duration::whole());
    Event rest = spacer ? Event::spacer(whole) : Event::rest(whole);
    rest.scale = Fraction(1, length.denominator);
    std::string text = std::string(spacer ? "s" : "r") + "1*" + std::to_string(length.numerator);
    if (length.denominator != 1) text += "/" + std::to_string(length.denominator);
    Verbatim verbatim{text, VerbatimReason::cadenza(), {}, {}, {}, {}};
    return Bar(number, {std::move(rest)}, {}, std::move(verbatim));
}

} // namespace

Bar emptyBar(const Form& form, std::int64_t number, bool spacer) {
    std::optional<std::size_t> section = form.sectionIndex(number);
    std::optional<Fraction> length = form.barLength(number);
    if (!section || !length) return Bar(number, {});
    if (auto cadenza = form.cadenzas.find(number); cadenza != form.cadenzas.end())
        return cadenzaBar(number, cadenza->second, spacer);
    TrackKind kind = spacer ? TrackKind::chords : TrackKind::notes;
    StepBar empty = StepBar::empty(form.sections[*section].meter, *length, kind);
    return empty.bar(number, kind, std::nullopt, false);
}

Bar emptyBar(const Song& song, std::int64_t number, bool spacer) { return emptyBar(song.form, number, spacer); }

std::optional<StepContent> lastContent(const Bar& bar) {
    for (auto it = bar.events.rbegin(); it != bar.events.rend(); ++it) {
        if (!hasDuration(*it)) continue;
        const auto& k = it->kind().value;
        if (const auto* note = std::get_if<EventKind::Note>(&k)) return StepContent::note(note->pitch);
        if (const auto* chord = std::get_if<EventKind::NoteChord>(&k)) return StepContent::noteChord(chord->pitches);
        if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&k)) return StepContent::chordSymbol(symbol->symbol);
        if (const auto* drums = std::get_if<EventKind::Drums>(&k)) return StepContent::drums(drums->hits);
        return std::nullopt;
    }
    return std::nullopt;
}

Bar spacersAsRests(const Bar& bar) {
    auto convert = [](std::vector<Event> events) {
        for (Event& e : events) {
            if (!std::holds_alternative<EventKind::Spacer>(e.kind().value)) continue;
            Event rest = Event::rest(e.duration, e.marks);
            rest.scale = e.scale;
            e = std::move(rest);
        }
        return events;
    };
    Bar out = bar;
    out.events = convert(bar.events);
    return out;
}

bool endsWithTie(const Bar& bar, const std::optional<StepContent>& into) {
    std::vector<Bar> tested;
    bool splitVoices = bar.verbatim && bar.verbatim->voiceRanges.size() >= 2 &&
                       bar.voices.size() + 1 == bar.verbatim->voiceRanges.size();
    if (splitVoices) {
        tested.push_back(spacersAsRests(Bar(bar.number, bar.events, normalizeTupletRuns(bar.runs), std::nullopt, {},
                                            bar.trailingCommands)));
        for (const BarVoice& voice : bar.voices)
            tested.push_back(spacersAsRests(Bar(bar.number, voice.events, normalizeTupletRuns(voice.runs),
                                                std::nullopt, {}, voice.trailingCommands)));
    } else {
        tested.push_back(bar);
    }
    for (const Bar& b : tested) {
        if (!StepBar::endsTied(b)) continue;
        if (lastContent(b) == into) return true;
    }
    return false;
}

Bar withEndTie(const Bar& bar, bool tied) {
    if (bar.verbatim) return bar;
    Bar out = bar;
    for (auto it = out.events.rbegin(); it != out.events.rend(); ++it) {
        if (!hasDuration(*it)) continue;
        it->wholeTie = tied;
        it->pitchTies.clear();
        if (!tied) it->tieLine = CurveLine::solid;
        break;
    }
    return out;
}

Bar withWholeEndTie(Bar bar, bool tied) {
    for (auto it = bar.events.rbegin(); it != bar.events.rend(); ++it) {
        if (!hasDuration(*it)) continue;
        it->wholeTie = tied;
        break;
    }
    return bar;
}

bool endsWithTie(const Bar& bar) {
    for (auto event = bar.events.rbegin(); event != bar.events.rend(); ++event)
        if (event->duration) return event->wholeTie;
    return false;
}

std::optional<std::int64_t> predecessorBar(const Form& form, std::int64_t bar) {
    const auto predecessors = collectPredecessors(form.skeleton);
    auto found = predecessors.find(bar);
    if (found == predecessors.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> useCutProblem(const Track& track, std::int64_t firstBar, std::int64_t lastBar) {
    if (track.items().empty()) return std::nullopt;
    std::int64_t overlapping = 0;
    bool shared = false;
    for (const PhraseIndex::ItemRange& range : track.itemRanges()) {
        if (range.bars.lowerBound > lastBar || range.bars.upperBound < firstBar) continue;
        ++overlapping;
        shared = shared || !std::holds_alternative<TrackItem::Literal>(range.item.value);
    }
    if (overlapping > 1 && shared) return std::string("Select steps inside the use, or detach it first");
    return std::nullopt;
}

} // namespace ondrel::sketch

#include "sketch/performance/articulations.hpp"

#include "sketch/values/model_error.hpp"
#include "sketch/model/song.hpp"
#include "sketch/performance/performance_builder.hpp"
#include "sketch/values/mark_text.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace ondrel::sketch {

namespace {

// The mark behind its tweaks and parentheses and its direction prefix.
std::string reducedArticulationMark(std::string_view mark) {
    std::string core = markWithoutTweaks(mark).text;
    if (core.size() > 1 && (core.front() == '-' || core.front() == '^' || core.front() == '_')) core.erase(0, 1);
    return core;
}

bool isStaccatoMark(std::string_view reduced) { return reduced == "." || reduced == "\\staccato"; }
bool isStaccatissimoMark(std::string_view reduced) { return reduced == "!" || reduced == "\\staccatissimo"; }

} // namespace

Articulations::Written Articulations::written(const Event& event) {
    Written result;
    if (event.marks.empty()) return result;
    result.tremolo = Event::tremoloFromMark(event.marks.front());
    for (const std::string& mark : event.marks) {
        const std::string reduced = reducedArticulationMark(mark);
        if (isStaccatissimoMark(reduced)) {
            result.articulation = Articulation::staccatissimo;
        } else if (isStaccatoMark(reduced) && result.articulation != Articulation::staccatissimo) {
            result.articulation = Articulation::staccato;
        }
    }
    return result;
}

Articulations::Passage Articulations::passage(const Passage& start, const Instrument& own,
                                              const std::vector<InstrumentChange>& changes,
                                              const std::optional<Fraction>& upTo) {
    std::vector<InstrumentChange> sorted = changes;
    PerformanceBuilder::sortChanges(sorted);
    Passage passage = start;
    for (const InstrumentChange& change : sorted) {
        if (upTo && *upTo < change.onset) break;
        if (change.name == own.name) {
            passage = {own, Articulation::none};
        } else if (own.family == Instrument::Family::strings && change.name == "pizzicato strings") {
            passage = {own, Articulation::pizzicato};
        } else if (own.family == Instrument::Family::strings && change.name == "tremolo strings") {
            passage = {own, Articulation::tremolo};
        } else {
            passage = {Instrument::named(change.name).value_or(Instrument::acousticGrand()), Articulation::none};
        }
    }
    return passage;
}

Articulations::Resolution Articulations::resolve(Articulation written, std::optional<std::int64_t> tremolo,
                                                 const Passage& passage, const Availability& available) {
    std::vector<Articulation> wanted;
    if (passage.mode == Articulation::pizzicato) wanted.push_back(Articulation::pizzicato);
    if (passage.mode == Articulation::tremolo || tremolo) wanted.push_back(Articulation::tremolo);
    if (written != Articulation::none) wanted.push_back(Articulation::staccato);

    const auto winner = [&](const Instrument& instrument, bool skipMode) -> std::optional<Articulation> {
        for (Articulation candidate : wanted) {
            if (skipMode && candidate == passage.mode) continue;
            if (available(instrument).contains(candidate))
                return candidate == Articulation::staccato ? written : candidate;
        }
        return std::nullopt;
    };

    if (auto found = winner(passage.instrument, false)) return {passage.instrument, *found, std::nullopt, std::nullopt};

    Resolution result{passage.instrument, Articulation::none, std::nullopt, std::nullopt};
    if (passage.mode != Articulation::none) {
        const char* name = passage.mode == Articulation::pizzicato ? "pizzicato strings" : "tremolo strings";
        if (auto substitute = Instrument::named(name)) {
            if (auto found = winner(*substitute, true)) return {*substitute, *found, std::nullopt, std::nullopt};
            result.sound = *substitute;
        }
    }
    // Imitation with the ordinary sound.
    if (tremolo) {
        result.unfolded = tremolo;
    } else if (written == Articulation::staccato) {
        result.shortened = 0.5;
    } else if (written == Articulation::staccatissimo) {
        result.shortened = 1.0 / 3.0;
    }
    return result;
}

Event withoutArticulationMarks(const Event& event) {
    std::vector<std::string> marks = event.marks;
    if (!marks.empty() && Event::tremoloFromMark(marks.front())) marks.erase(marks.begin());
    std::erase_if(marks, [](const std::string& mark) {
        const std::string reduced = reducedArticulationMark(mark);
        return isStaccatoMark(reduced) || isStaccatissimoMark(reduced);
    });
    return event.withMarks(std::move(marks));
}

Bar withoutArticulationMarks(const Bar& bar) {
    Bar copy = bar;
    for (Event& event : copy.events) event = withoutArticulationMarks(event);
    for (BarVoice& voice : copy.voices)
        for (Event& event : voice.events) event = withoutArticulationMarks(event);
    return copy;
}

Song withoutArticulationMarks(const Song& song) {
    Song stripped = song;
    for (Track& track : stripped.tracks)
        for (Bar& bar : track.bars) bar = withoutArticulationMarks(bar);
    for (Phrase& phrase : stripped.phrases)
        for (Bar& bar : phrase.bars) bar = withoutArticulationMarks(bar);
    try {
        return Song::make(stripped.header, stripped.form, stripped.tracks, stripped.groups, stripped.lyrics,
                          stripped.phrases, stripped.keptBlocks);
    } catch (const ModelError&) {
        return stripped;
    }
}

} // namespace ondrel::sketch

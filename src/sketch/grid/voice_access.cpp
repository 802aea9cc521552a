#include "sketch/grid/voice_access.hpp"

#include "sketch/grid/empty_bars.hpp"
#include "sketch/grid/song_steps.hpp"

#include <utility>

namespace ondrel::sketch {

namespace {

// Kept as written with one voice range per voice and one extra voice fewer than ranges.
bool holdsVoices(const Bar& bar) {
    return bar.verbatim && bar.verbatim->voiceRanges.size() > 1 &&
           bar.verbatim->voiceRanges.size() == bar.voices.size() + 1;
}

std::optional<StepContent> firstSoundingContent(const Bar& bar) {
    for (const auto& event : bar.events) {
        if (!event.duration) {
            continue;
        }
        const auto& kind = event.kind().value;
        if (const auto* note = std::get_if<EventKind::Note>(&kind)) {
            return StepContent::note(note->pitch);
        }
        if (const auto* chord = std::get_if<EventKind::NoteChord>(&kind)) {
            return StepContent::noteChord(chord->pitches);
        }
        if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&kind)) {
            return StepContent::chordSymbol(symbol->symbol);
        }
        if (const auto* drums = std::get_if<EventKind::Drums>(&kind)) {
            return StepContent::drums(drums->hits);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool lastDurationEventTied(const Bar& bar) {
    for (auto event = bar.events.rbegin(); event != bar.events.rend(); ++event) {
        if (event->duration) {
            return event->wholeTie;
        }
    }
    return false;
}

} // namespace

std::optional<std::vector<Event>> voiceEvents(const Bar& bar, std::int64_t voice) {
    if (voice == 0) {
        return bar.events;
    }
    if (voice >= 1 && voice <= static_cast<std::int64_t>(bar.voices.size())) {
        return bar.voices[static_cast<std::size_t>(voice - 1)].events;
    }
    return std::nullopt;
}

std::optional<Bar> voiceBar(const Bar& bar, std::int64_t voice) {
    if (voice < 0 || voice > static_cast<std::int64_t>(bar.voices.size())) {
        return std::nullopt;
    }
    const bool own = voice == 0;
    const BarVoice* extra = own ? nullptr : &bar.voices[static_cast<std::size_t>(voice - 1)];
    std::vector<Event> events = own ? bar.events : extra->events;
    for (auto& event : events) {
        if (std::holds_alternative<EventKind::Spacer>(event.kind().value)) {
            event = Event::rest(event.duration, event.marks).withScale(event.scale);
        }
    }
    return Bar(bar.number, std::move(events), normalizeTupletRuns(own ? bar.runs : extra->runs), std::nullopt, {},
               own ? bar.trailingCommands : extra->trailingCommands);
}

std::optional<std::vector<Bar>> voiceBars(const Song& song, std::int64_t track, std::int64_t bar) {
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size())) {
        return std::nullopt;
    }
    const Track& owner = song.tracks[static_cast<std::size_t>(track)];
    const auto location = barLocation(song, track, bar);
    if (!location || owner.kind == TrackKind::chords || !holdsVoices(location->bar)) {
        return std::nullopt;
    }
    std::vector<Bar> result;
    const auto count = static_cast<std::int64_t>(location->bar.voices.size()) + 1;
    for (std::int64_t v = 0; v < count; ++v) {
        auto plain = voiceBar(location->bar, v);
        if (!plain || plain->length() != location->length ||
            !StepBar::from(*plain, location->meter, location->length, owner.kind, false, std::nullopt)) {
            return std::nullopt;
        }
        result.push_back(std::move(*plain));
    }
    return result;
}

std::int64_t voiceCount(const Song& song, std::int64_t track, std::int64_t bar) {
    const auto bars = voiceBars(song, track, bar);
    return bars ? static_cast<std::int64_t>(bars->size()) : 1;
}

bool isSplitBar(const Song& song, std::int64_t track, std::int64_t bar) {
    return voiceBars(song, track, bar).has_value();
}

std::optional<StepBar> voiceStepBar(const Song& song, std::int64_t track, std::int64_t bar, std::int64_t voice,
                                    const std::optional<StepGridOption>& grid) {
    const auto bars = voiceBars(song, track, bar);
    if (!bars) {
        return voice == 0 ? stepBar(song, track, bar, grid) : std::nullopt;
    }
    if (voice < 0 || voice >= static_cast<std::int64_t>(bars->size())) {
        return std::nullopt;
    }
    const auto location = barLocation(song, track, bar);
    if (!location) {
        return std::nullopt;
    }
    const Track& owner = song.tracks[static_cast<std::size_t>(track)];
    const Bar& plain = (*bars)[static_cast<std::size_t>(voice)];
    bool tied = false;
    if (const auto before = predecessorBar(song.form, bar)) {
        if (const auto previous = owner.bar(*before)) {
            std::optional<Bar> same;
            if (const auto previousVoices = voiceBars(song, track, *before)) {
                same = voice < static_cast<std::int64_t>(previousVoices->size())
                           ? (*previousVoices)[static_cast<std::size_t>(voice)]
                           : previousVoices->front();
            } else if (voice == 0) {
                same = *previous;
            } else {
                same = Bar(previous->number, {});
            }
            if (lastDurationEventTied(*same)) {
                const auto last = lastContent(*same);
                const auto first = firstSoundingContent(plain);
                tied = last && first && *last == *first;
            }
        }
    }
    return StepBar::from(plain, location->meter, location->length, owner.kind, tied, grid);
}

} // namespace ondrel::sketch

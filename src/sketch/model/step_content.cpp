#include "sketch/model/step_content.hpp"

#include "sketch/model/event.hpp"

namespace ondrel::sketch {

std::optional<StepContent> StepContent::fromEvent(const Event& event, TrackKind kind) {
    const auto& k = event.kind().value;
    if (const auto* note = std::get_if<EventKind::Note>(&k)) {
        if (kind == TrackKind::notes) return StepContent::note(note->pitch);
        return std::nullopt;
    }
    if (const auto* chord = std::get_if<EventKind::NoteChord>(&k)) {
        if (kind == TrackKind::drums) return std::nullopt;
        return StepContent::noteChord(chord->pitches);
    }
    if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&k)) {
        if (kind == TrackKind::chords) return StepContent::chordSymbol(symbol->symbol);
        return std::nullopt;
    }
    if (const auto* drums = std::get_if<EventKind::Drums>(&k)) {
        if (kind == TrackKind::drums) return StepContent::drums(drums->hits);
        return std::nullopt;
    }
    if (std::holds_alternative<EventKind::Rest>(k))
        return kind == TrackKind::chords ? StepContent::noChord() : StepContent::rest();
    if (std::holds_alternative<EventKind::Spacer>(k)) {
        if (kind == TrackKind::chords) return StepContent::rest();
        return std::nullopt;
    }
    return std::nullopt;
}

bool StepContent::isAllowed(TrackKind kind) const {
    return std::visit(
        [kind](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Note>) return kind == TrackKind::notes;
            else if constexpr (std::is_same_v<T, NoteChord>) return kind != TrackKind::drums;
            else if constexpr (std::is_same_v<T, ChordSymbol> || std::is_same_v<T, NoChord>)
                return kind == TrackKind::chords;
            else if constexpr (std::is_same_v<T, Drums>) return kind == TrackKind::drums;
            else return true;
        },
        value);
}

bool StepContent::isSounding() const {
    return std::holds_alternative<Note>(value) || std::holds_alternative<NoteChord>(value) ||
           std::holds_alternative<ChordSymbol>(value) || std::holds_alternative<Drums>(value);
}

bool StepContent::isNoteOrChord() const {
    return std::holds_alternative<Note>(value) || std::holds_alternative<NoteChord>(value);
}

} // namespace ondrel::sketch

#pragma once

#include "sketch/values/drum_hit.hpp"
#include "sketch/model/chord_symbol.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/pitch/pitch.hpp"

#include <optional>
#include <variant>
#include <vector>

namespace ondrel::sketch {

class Event;

// What one step of a step grid holds.
class StepContent {
public:
    struct Note { Pitch pitch; bool operator==(const Note&) const = default; };
    struct NoteChord { std::vector<Pitch> pitches; bool operator==(const NoteChord&) const = default; };
    struct ChordSymbol { sketch::ChordSymbol symbol; bool operator==(const ChordSymbol&) const = default; };
    struct Drums { std::vector<DrumHit> hits; bool operator==(const Drums&) const = default; };
    struct Rest { bool operator==(const Rest&) const = default; };
    struct NoChord { bool operator==(const NoChord&) const = default; };
    // A step that continues the note before it.
    struct Hold { bool operator==(const Hold&) const = default; };

    std::variant<Note, NoteChord, ChordSymbol, Drums, Rest, NoChord, Hold> value;

    static StepContent note(Pitch pitch) { return StepContent{Note{pitch}}; }
    static StepContent noteChord(std::vector<Pitch> pitches) { return StepContent{NoteChord{std::move(pitches)}}; }
    static StepContent chordSymbol(sketch::ChordSymbol symbol) { return StepContent{ChordSymbol{std::move(symbol)}}; }
    static StepContent drums(std::vector<DrumHit> hits) { return StepContent{Drums{std::move(hits)}}; }
    static StepContent rest() { return StepContent{Rest{}}; }
    static StepContent noChord() { return StepContent{NoChord{}}; }
    static StepContent hold() { return StepContent{Hold{}}; }

    // The content an event stands for in a track of the given kind; none for
    // an event that has no step form there (a clef, a figure, a note outside a
    // notes track ...). A rest means no chord in a chords track, where a
    // spacer is the silent step.
    static std::optional<StepContent> fromEvent(const Event& event, TrackKind kind);

    // Whether the content may stand in a track of that kind.
    bool isAllowed(TrackKind kind) const;
    // A note, a chord, a chord symbol or drum hits.
    bool isSounding() const;
    // A note or a chord of notes.
    bool isNoteOrChord() const;
    bool isHold() const { return std::holds_alternative<Hold>(value); }

    bool operator==(const StepContent&) const = default;
};

} // namespace ondrel::sketch

#pragma once

#include "sketch/clips/drum_hit.hpp"
#include "sketch/model/chord_symbol.hpp"
#include "sketch/pitch/pitch.hpp"

#include <variant>
#include <vector>

namespace ondrel::sketch {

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

    bool operator==(const StepContent&) const = default;
};

} // namespace ondrel::sketch

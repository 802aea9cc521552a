#pragma once

#include "sketch/values/drum_hit.hpp"
#include "sketch/model/chord_symbol.hpp"
#include "sketch/values/duration.hpp"
#include "sketch/values/enum_text.hpp"
#include "sketch/model/event_editorial.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/pitch/pitch.hpp"
#include "sketch/values/vd_text.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// What an event is (Event::Kind).
class EventKind {
public:
    struct Note { Pitch pitch; bool operator==(const Note&) const = default; };
    struct NoteChord { std::vector<Pitch> pitches; bool operator==(const NoteChord&) const = default; };
    struct Rest { bool operator==(const Rest&) const = default; };
    struct Spacer { bool operator==(const Spacer&) const = default; };
    struct ChordSymbol { sketch::ChordSymbol symbol; bool operator==(const ChordSymbol&) const = default; };
    struct Clef { std::string name; bool operator==(const Clef&) const = default; };
    struct Drums { std::vector<DrumHit> hits; bool operator==(const Drums&) const = default; };
    struct Figure { std::string text; bool operator==(const Figure&) const = default; };

    std::variant<Note, NoteChord, Rest, Spacer, ChordSymbol, Clef, Drums, Figure> value;

    static EventKind note(Pitch pitch) { return EventKind{Note{pitch}}; }
    static EventKind noteChord(std::vector<Pitch> pitches) { return EventKind{NoteChord{std::move(pitches)}}; }
    static EventKind rest() { return EventKind{Rest{}}; }
    static EventKind spacer() { return EventKind{Spacer{}}; }
    static EventKind chordSymbol(sketch::ChordSymbol symbol) { return EventKind{ChordSymbol{std::move(symbol)}}; }
    static EventKind clef(std::string name) { return EventKind{Clef{std::move(name)}}; }
    static EventKind drums(std::vector<DrumHit> hits) { return EventKind{Drums{std::move(hits)}}; }
    static EventKind figure(std::string text) { return EventKind{Figure{std::move(text)}}; }

    // One for a note, the pitch count for a chord, else 0.
    std::size_t pitchCount() const;
    // The pitches of a note or chord; none for other kinds.
    std::optional<std::vector<Pitch>> pitches() const;

    bool operator==(const EventKind&) const = default;
};

// One grace note (or grace chord) with its written duration.
struct GraceNote {
    std::vector<Pitch> pitches;
    Duration duration;

    static const std::vector<std::int64_t>& bases();
    EventKind kind() const;

    bool operator==(const GraceNote&) const = default;
};

// The grace notes written before an event.
struct GraceGroup {
    enum class Style { grace, acciaccatura, appoggiatura, slashedGrace };

    Style style = Style::grace;
    std::vector<GraceNote> notes;

    static std::vector<Pitch> pitches(const std::vector<GraceNote>& notes);
    std::optional<GraceGroup> transposed(std::int64_t letters, std::int64_t slots) const;
    // Passes each grace note's pitches through a transform of event kinds; none
    // when the transform gives none or a kind without pitches.
    std::optional<GraceGroup> mappingPitches(
        const std::function<std::optional<EventKind>(const EventKind&)>& transform) const;

    bool operator==(const GraceGroup&) const = default;
};

// One written thing inside a bar or bar voice, with everything written around it.
class Event {
public:
    // What the event is.
    using Kind = EventKind;

    Event(Kind kind, std::optional<Duration> duration = std::nullopt, bool tied = false,
          std::vector<std::string> marks = {}, Fraction scale = Fraction(1), std::optional<GraceGroup> grace = {});

    static Event note(Pitch pitch, std::optional<Duration> duration, bool tied = false,
                      std::vector<std::string> marks = {});
    static Event chord(std::vector<Pitch> pitches, std::optional<Duration> duration, bool tied = false,
                       std::vector<std::string> marks = {});
    static Event drums(std::vector<DrumHit> hits, std::optional<Duration> duration, bool tied = false,
                       std::vector<std::string> marks = {});
    static Event chordSymbol(sketch::ChordSymbol symbol, std::optional<Duration> duration,
                             std::vector<std::string> marks = {});
    static Event rest(std::optional<Duration> duration, std::vector<std::string> marks = {});
    static Event spacer(std::optional<Duration> duration, std::vector<std::string> marks = {});
    static Event clef(std::string name);

    static const std::vector<std::int64_t>& tremoloDivisions();

    // The kind; replacing it directly keeps per-pitch ties only while they
    // still match the pitch count.
    const Kind& kind() const { return kind_; }
    void assignKind(Kind kind);
    // Replaces the kind and carries the editorial to the new pitches.
    void setKind(Kind kind);

    std::optional<Duration> duration;
    bool wholeTie = false;
    std::vector<bool> pitchTies;
    std::vector<std::string> marks;
    Fraction scale = Fraction(1);
    std::optional<GraceGroup> grace;
    std::vector<PitchDisplay> pitchDisplay;
    CurveLine slurLine = CurveLine::solid;
    CurveLine phrasingSlurLine = CurveLine::solid;
    CurveLine tieLine = CurveLine::solid;
    NoteSize size = NoteSize::normal;
    std::optional<Remark> remark;
    std::optional<VoiceDirection> voiceDirection;
    std::vector<std::string> commands;

    // Lengths and contents.
    Fraction length() const;
    static Fraction totalLength(const std::vector<Event>& events);
    std::size_t pitchCount() const { return kind_.pitchCount(); }
    bool usesQuarterTones() const;
    PitchDisplay pitchDisplayAt(std::int64_t index) const;

    // Ties.
    bool isTied() const { return wholeTie || !pitchTies.empty(); }
    void setTied(bool tied);
    bool isTied(std::int64_t index) const;
    std::vector<bool> tiesPerPitch() const;
    Event withTies(const std::vector<bool>& ties) const;

    // Copies with one part replaced.
    Event withPitchDisplay(std::vector<PitchDisplay> display) const;
    Event withScale(Fraction newScale) const;
    Event withMarks(std::vector<std::string> newMarks) const;
    Event withGrace(std::optional<GraceGroup> newGrace) const;
    Event withTremolo(std::optional<std::int64_t> division) const;

    // Editorial decoration.
    EventEditorial editorial() const;
    void setEditorial(const EventEditorial& editorial);
    Event withEditorial(const EventEditorial& editorial) const;
    Event applyingEditorial(const EventEditorial& editorial) const;
    bool hasEditorial() const;

    // Marks.
    std::optional<std::int64_t> tremolo() const;
    static std::optional<std::int64_t> tremoloFromMark(std::string_view mark);
    static std::string tremoloMark(std::int64_t division);
    static std::string joinMarks(const std::vector<std::string>& marks);

    // Moves the event by letter steps and quarter-tone slots; an out-of-range
    // move sets the flag and keeps what cannot move.
    Event transposed(std::int64_t letters, std::int64_t slots, bool& outOfRange) const;

    bool operator==(const Event&) const = default;

private:
    Kind kind_;
};

std::string rawValue(GraceGroup::Style style);
template <>
std::optional<GraceGroup::Style> fromRawValue<GraceGroup::Style>(std::string_view text);
template <>
std::vector<GraceGroup::Style> allCases<GraceGroup::Style>();

} // namespace ondrel::sketch

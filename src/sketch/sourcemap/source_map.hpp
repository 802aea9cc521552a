#pragma once

// Where every piece of a read sketch stands in its text: top-level commands, the header and
// its fields, each variable with its bars, events, marks and phrase uses, down to a single
// pitch, duration, tie or articulation; and the questions asked of it by the source editor,
// the engraved previews, the edit planners, the assistant tools and the validator.
//
// Every range is a half-open range of UTF-16 offsets into the sketch text; every line counts
// from 1. A map is built once per read and only read afterwards. Lookups answer nothing
// rather than fail.

#include "sketch/model/closed_range.hpp"
#include "sketch/values/hashing.hpp"
#include "sketch/values/shared_vector.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/syntax/line_table.hpp"
#include "sketch/syntax/source_name.hpp"
#include "sketch/values/int_range.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ondrel::sketch {

struct CommandMap {
    std::string name;
    std::optional<std::string> argument;  // the first argument when it is a quoted string
    IntRange range;
    std::int64_t line = 1;

    bool operator==(const CommandMap&) const = default;
};

struct HeaderFieldMap {
    std::string name;
    IntRange range;
    std::int64_t line = 1;
    // Between the quotes of a single quoted string, else first to last value token.
    std::optional<IntRange> valueRange;

    bool operator==(const HeaderFieldMap&) const = default;
};

struct HeaderMap {
    IntRange range;
    std::int64_t line = 1;
    std::vector<HeaderFieldMap> fields;

    // The first field with that name.
    std::optional<HeaderFieldMap> field(std::string_view name) const;

    bool operator==(const HeaderMap&) const = default;
};

// The "% sketch:" comment line with a variable's per-track settings.
struct MetadataMap {
    IntRange range;
    std::int64_t line = 1;
    std::string text;

    bool operator==(const MetadataMap&) const = default;
};

struct EventMap {
    enum class Kind { note, noteChord, rest, spacer, chordSymbol, clef, drums, figure };

    std::int64_t index = 0;  // among the bar's (or voice's) extracted events
    Kind kind = Kind::note;
    IntRange range;          // lead and grace notes included
    IntRange head;           // first token, or "<" ... ">" of a chord, drum chord or figure
    std::vector<IntRange> pitches;
    std::optional<IntRange> duration;
    bool inheritsDuration = false;
    std::optional<IntRange> tie;
    std::vector<std::optional<IntRange>> pitchTies;  // empty when no chord pitch is tied
    std::optional<IntRange> quality;
    std::optional<IntRange> bass;
    std::vector<IntRange> marks;
    std::optional<IntRange> graceRange;
    std::vector<IntRange> gracePitches;
    std::optional<IntRange> lead;  // \parenthesize or \footnote written in front

    bool operator==(const EventMap&) const = default;
};

struct BarMap {
    std::int64_t number = 0;
    IntRange range;
    std::int64_t line = 1;
    std::int64_t endLine = 1;
    SharedVector<EventMap> events;
    SharedVector<std::vector<EventMap>> voices;
    std::optional<IntRange> barCheck;
    bool complete = false;
    std::optional<IntRange> textRange;  // a stretch holding exactly this bar, editable alone

    bool operator==(const BarMap&) const = default;
};

struct MarkMap {
    enum class Kind {
        key, meter, tempo, sectionLabel, section, fine, clef, scale, pickup, ownLength,
        cadenza, command
    };

    Kind kind = Kind::key;
    std::int64_t bar = 1;
    IntRange range;
    std::int64_t line = 1;

    bool operator==(const MarkMap&) const = default;
};

struct UseHit;

struct UseMap {
    struct Part {
        IntRange range;                     // the reference; for literal music the whole unfold
        std::optional<std::string> phrase;  // none for literal music inside an unfold
        std::int64_t bars = 0;              // bars of one pass of this part
        std::int64_t shift = 0;             // transposition in quarter tones

        bool operator==(const Part&) const = default;
    };

    std::string variable;  // the variable whose music holds the use
    IntRange range;
    std::int64_t line = 1;
    std::int64_t first = 1;
    std::int64_t bars = 0;  // all bars covered, every pass included
    std::int64_t passes = 1;
    bool isUnfold = false;
    std::vector<Part> parts;

    // Whether the use covers the bar: first ... first + bars - 1.
    bool covers(std::int64_t bar) const;
    // first ... first + bars - 1; only asked of uses with at least one bar.
    BarRange barRange() const;
    // The first part's phrase that is named.
    std::optional<std::string> phrase() const;
    // Which part covers a bar inside the use's span.
    UseHit hit(std::int64_t bar) const;

    bool operator==(const UseMap&) const = default;
};

struct UseHit {
    UseMap use;
    std::optional<UseMap::Part> part;
    std::optional<std::string> phrase;
    std::optional<std::int64_t> phraseBar;  // from 1

    bool operator==(const UseHit&) const = default;
};

struct VariableMap {
    class Kind {
    public:
        struct Track { TrackKind kind; bool operator==(const Track&) const = default; };
        struct Phrase { TrackKind kind; bool operator==(const Phrase&) const = default; };
        struct Form { bool operator==(const Form&) const = default; };
        struct Lyrics { bool operator==(const Lyrics&) const = default; };
        struct Unknown { bool operator==(const Unknown&) const = default; };

        std::variant<Track, Phrase, Form, Lyrics, Unknown> value;

        static Kind track(TrackKind kind) { return {Track{kind}}; }
        static Kind phrase(TrackKind kind) { return {Phrase{kind}}; }
        static Kind form() { return {Form{}}; }
        static Kind lyrics() { return {Lyrics{}}; }
        static Kind unknown() { return {Unknown{}}; }

        template <typename Case>
        bool is() const { return std::holds_alternative<Case>(value); }

        bool operator==(const Kind&) const = default;
    };

    std::string name;
    Kind kind = Kind::unknown();
    IntRange range;
    IntRange nameRange;
    std::int64_t line = 1;
    std::optional<IntRange> body;
    std::optional<MetadataMap> metadata;
    SharedVector<BarMap> bars;
    std::vector<MarkMap> marks;
    std::vector<UseMap> uses;
    bool built = false;

    // The first bar with that number.
    std::optional<BarMap> bar(std::int64_t number) const;
    // The kind of a track or phrase; none for the others.
    std::optional<TrackKind> trackKind() const;
    // The first use covering the bar.
    std::optional<UseHit> useHit(std::int64_t bar) const;

    bool operator==(const VariableMap&) const = default;
};

struct ExceptionMap {
    IntRange range;
    std::optional<IntRange> names;
    std::optional<IntRange> table;

    bool operator==(const ExceptionMap&) const = default;
};

struct ScoreMap {
    IntRange range;
    std::int64_t line = 1;

    bool operator==(const ScoreMap&) const = default;
};

// The address of one event.
struct EventID {
    std::string variable;
    std::int64_t bar = 0;
    std::int64_t index = 0;

    bool operator==(const EventID&) const = default;
};

// What lies under a text position.
struct SourceHit {
    class Part {
    public:
        struct Pitch { std::int64_t index = 0; bool operator==(const Pitch&) const = default; };
        struct EventMark { std::int64_t index = 0; bool operator==(const EventMark&) const = default; };
        struct Mark { MarkMap::Kind kind; bool operator==(const Mark&) const = default; };
        struct HeaderField { std::string name; bool operator==(const HeaderField&) const = default; };
        struct Duration { bool operator==(const Duration&) const = default; };
        struct Tie { bool operator==(const Tie&) const = default; };
        struct Quality { bool operator==(const Quality&) const = default; };
        struct Bass { bool operator==(const Bass&) const = default; };
        struct Head { bool operator==(const Head&) const = default; };
        struct BarCheck { bool operator==(const BarCheck&) const = default; };

        std::variant<Pitch, EventMark, Mark, HeaderField, Duration, Tie, Quality, Bass, Head,
                     BarCheck>
            value;

        static Part pitch(std::int64_t index) { return {Pitch{index}}; }
        static Part eventMark(std::int64_t index) { return {EventMark{index}}; }
        static Part mark(MarkMap::Kind kind) { return {Mark{kind}}; }
        static Part headerField(std::string name) { return {HeaderField{std::move(name)}}; }
        static Part duration() { return {Duration{}}; }
        static Part tie() { return {Tie{}}; }
        static Part quality() { return {Quality{}}; }
        static Part bass() { return {Bass{}}; }
        static Part head() { return {Head{}}; }
        static Part barCheck() { return {BarCheck{}}; }

        bool operator==(const Part&) const = default;
    };

    std::optional<std::string> variable;
    std::optional<std::int64_t> bar;
    std::optional<std::int64_t> event;
    Part part = Part::head();
    IntRange range;

    // The event's address when variable, bar and event are all present.
    std::optional<EventID> eventID() const;

    bool operator==(const SourceHit&) const = default;
};

struct BarLine {
    std::string variable;
    std::int64_t line = 1;

    bool operator==(const BarLine&) const = default;
};

struct SourceMap {
    LineTable lineTable;
    std::optional<IntRange> leadingComment;
    std::vector<CommandMap> commands;
    std::optional<HeaderMap> header;
    std::vector<VariableMap> variables;
    std::optional<ExceptionMap> exception;
    std::vector<ScoreMap> scores;

    // The narrowest piece under a UTF-16 offset (see the .cpp for the tie-breaks).
    std::optional<SourceHit> hit(std::int64_t offset) const;
    // The piece at a 1-based line and 0-based scalar column.
    std::optional<SourceHit> hit(std::int64_t line, std::int64_t scalarColumn) const;
    // The piece at a point-and-click location "file:line:character:column".
    std::optional<SourceHit> hit(std::string_view location) const;

    std::optional<VariableMap> variable(std::string_view name) const;
    // The first variable whose range, or else whose "% sketch:" line, holds the offset.
    std::optional<VariableMap> variable(std::int64_t offset) const;
    std::optional<VariableMap> formVariable() const;
    std::vector<VariableMap> trackVariables() const;
    std::vector<VariableMap> phraseVariables() const;
    std::vector<VariableMap> unknownVariables() const;
    std::optional<VariableMap> phrase(std::string_view name) const;
    std::optional<IntRange> barSpan(std::string_view variable, std::int64_t bar) const;
    std::optional<EventMap> event(const EventID& id) const;
    std::optional<UseHit> useHit(std::string_view variable, std::int64_t bar) const;
    std::vector<BarLine> barLines(std::int64_t number) const;
};

// Per-bar lookups of one variable without scanning, for the validator.
struct VariableIndex {
    VariableMap variable;
    std::unordered_map<std::int64_t, std::int64_t> barAt;  // bar number -> index in bars
    std::unordered_map<std::int64_t, std::int64_t> useAt;  // bar number -> index in uses

    explicit VariableIndex(VariableMap variable);
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::EventID> {
    std::size_t operator()(const ondrel::sketch::EventID& id) const noexcept {
        std::size_t seed = 0;
        ondrel::sketch::hashInto(seed, id.variable);
        ondrel::sketch::hashInto(seed, id.bar);
        ondrel::sketch::hashInto(seed, id.index);
        return seed;
    }
};

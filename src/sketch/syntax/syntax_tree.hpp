#pragma once

// The syntax tree of a sketch: plain values, one node per construct of the dialect,
// each music, markup, post-event, chord pitch, assignment and top-level item carrying
// the position where it begins. Command names are held without their backslash.

#include "sketch/model/event_editorial.hpp"
#include "sketch/pitch/pitch.hpp"
#include "sketch/syntax/box.hpp"
#include "sketch/syntax/token.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// A multiplier of a duration: the number after "*" and the one after "/" (1 when none).
struct VdFraction {
    std::int64_t numerator = 1;
    std::int64_t denominator = 1;
    bool operator==(const VdFraction&) const = default;
};

// A written duration; base -1 stands for \breve.
struct VdDuration {
    std::int64_t base = 4;
    std::int64_t dots = 0;
    std::vector<VdFraction> multipliers;
    bool operator==(const VdDuration&) const = default;
};

// The argument of \time.
struct VdMeter {
    std::vector<std::int64_t> groups;
    std::int64_t numerator = 4;
    std::int64_t denominator = 4;
    bool operator==(const VdMeter&) const = default;
};

// The argument of \tempo.
struct VdTempo {
    std::optional<std::string> text;
    VdDuration duration;
    std::int64_t perMinute = 0;
    bool operator==(const VdTempo&) const = default;
};

struct VdMarkup {
    class Kind {
    public:
        struct String { std::string text; bool operator==(const String&) const = default; };
        struct Word { std::string text; bool operator==(const Word&) const = default; };
        struct Number { std::int64_t value = 0; bool operator==(const Number&) const = default; };
        struct Group { std::vector<VdMarkup> items; bool operator==(const Group&) const = default; };
        struct Command {
            std::string name;
            std::vector<VdMarkup> args;
            bool operator==(const Command&) const = default;
        };
        struct Scheme { std::string text; bool operator==(const Scheme&) const = default; };

        std::variant<String, Word, Number, Group, Command, Scheme> value;

        static Kind string(std::string text) { return {String{std::move(text)}}; }
        static Kind word(std::string text) { return {Word{std::move(text)}}; }
        static Kind number(std::int64_t value) { return {Number{value}}; }
        static Kind group(std::vector<VdMarkup> items) { return {Group{std::move(items)}}; }
        static Kind command(std::string name, std::vector<VdMarkup> args) {
            return {Command{std::move(name), std::move(args)}};
        }
        static Kind scheme(std::string text) { return {Scheme{std::move(text)}}; }

        bool operator==(const Kind&) const = default;
    };

    Kind kind;
    VdPosition position;
    bool operator==(const VdMarkup&) const = default;
};

// Something written after a note, chord or rest.
struct VdPostEvent {
    enum class Direction { neutral, up, down };

    class Kind {
    public:
        struct Markup { VdMarkup markup; bool operator==(const Markup&) const = default; };
        struct Articulation { std::string name; bool operator==(const Articulation&) const = default; };
        struct Symbol { std::string text; bool operator==(const Symbol&) const = default; };
        struct Text { std::string text; bool operator==(const Text&) const = default; };
        struct Fingering { std::int64_t value = 0; bool operator==(const Fingering&) const = default; };
        struct Shorthand { std::string text; bool operator==(const Shorthand&) const = default; };
        struct Staccato { bool operator==(const Staccato&) const = default; };

        std::variant<Markup, Articulation, Symbol, Text, Fingering, Shorthand, Staccato> value;

        static Kind markup(VdMarkup m) { return {Markup{std::move(m)}}; }
        static Kind articulation(std::string name) { return {Articulation{std::move(name)}}; }
        static Kind symbol(std::string text) { return {Symbol{std::move(text)}}; }
        static Kind text(std::string text) { return {Text{std::move(text)}}; }
        static Kind fingering(std::int64_t value) { return {Fingering{value}}; }
        static Kind shorthand(std::string text) { return {Shorthand{std::move(text)}}; }
        static Kind staccato() { return {Staccato{}}; }

        bool operator==(const Kind&) const = default;
    };

    Direction direction = Direction::neutral;
    Kind kind;
    VdPosition position;
    std::string text;  // the mark text, in normalised token spacing
    bool parenthesised = false;
    bool tweaked = false;

    bool operator==(const VdPostEvent&) const = default;
};

struct VdNote {
    Pitch pitch;
    std::string spelling;  // the word as written, with octave marks and a trailing ? or !
    std::optional<VdDuration> duration;
    bool tied = false;
    std::vector<VdPostEvent> postEvents;
    std::optional<std::int64_t> tremolo;
    PitchDisplay::Accidental accidental = PitchDisplay::Accidental::auto_;
    bool operator==(const VdNote&) const = default;
};

// One pitch inside "< >".
struct VdChordPitch {
    Pitch pitch;
    std::string spelling;
    VdPosition position;
    std::vector<VdPostEvent> postEvents;
    bool tied = false;
    PitchDisplay::Accidental accidental = PitchDisplay::Accidental::auto_;
    bool parenthesised = false;
    bool operator==(const VdChordPitch&) const = default;
};

struct VdNoteChord {
    std::vector<VdChordPitch> pitches;
    std::optional<VdDuration> duration;
    bool tied = false;
    std::vector<VdPostEvent> postEvents;
    std::optional<std::int64_t> tremolo;
    bool operator==(const VdNoteChord&) const = default;
};

// A chord in chord mode.
struct VdChordSymbol {
    Pitch root;
    std::string rootSpelling;
    std::optional<VdDuration> duration;
    std::optional<std::string> quality;
    std::optional<Pitch> bass;
    std::optional<std::string> bassSpelling;
    std::vector<VdPostEvent> postEvents;
    bool operator==(const VdChordSymbol&) const = default;
};

struct VdDrumEvent {
    std::vector<std::string> names;
    std::optional<VdDuration> duration;
    bool tied = false;
    std::vector<VdPostEvent> postEvents;
    std::optional<std::int64_t> tremolo;
    bool operator==(const VdDrumEvent&) const = default;
};

struct VdFigureEvent {
    std::string text;
    std::optional<VdDuration> duration;
    bool tied = false;
    std::vector<VdPostEvent> postEvents;
    bool operator==(const VdFigureEvent&) const = default;
};

struct VdMusic;
struct VdAssignment;

// The right-hand side of an assignment.
class VdValue {
public:
    struct Music { Box<VdMusic> music; bool operator==(const Music&) const = default; };
    struct String { std::string text; bool operator==(const String&) const = default; };
    struct Scheme { std::string text; bool operator==(const Scheme&) const = default; };
    struct Number { std::int64_t value = 0; bool operator==(const Number&) const = default; };

    std::variant<Music, String, Scheme, Number> value;

    static VdValue music(VdMusic m);
    static VdValue string(std::string text) { return {String{std::move(text)}}; }
    static VdValue scheme(std::string text) { return {Scheme{std::move(text)}}; }
    static VdValue number(std::int64_t v) { return {Number{v}}; }

    bool operator==(const VdValue&) const = default;
};

struct VdAssignment {
    std::string name;
    VdValue value;
    VdPosition position;
    bool operator==(const VdAssignment&) const = default;
};

// A command argument.
class Argument {
public:
    struct Word { std::string text; bool operator==(const Word&) const = default; };
    struct String { std::string text; bool operator==(const String&) const = default; };
    struct Number { std::int64_t value = 0; bool operator==(const Number&) const = default; };
    struct Scheme { std::string text; bool operator==(const Scheme&) const = default; };
    struct CommandName { std::string name; bool operator==(const CommandName&) const = default; };
    struct Meter { VdMeter meter; bool operator==(const Meter&) const = default; };
    struct Tempo { VdTempo tempo; bool operator==(const Tempo&) const = default; };
    struct Fraction {
        std::int64_t numerator = 0;
        std::int64_t denominator = 1;
        bool operator==(const Fraction&) const = default;
    };
    struct Music { Box<VdMusic> music; bool operator==(const Music&) const = default; };
    struct Assignments {
        std::vector<VdAssignment> assignments;
        bool operator==(const Assignments&) const = default;
    };
    struct Markup { VdMarkup markup; bool operator==(const Markup&) const = default; };
    struct Lyrics { std::string text; bool operator==(const Lyrics&) const = default; };
    struct Duration { VdDuration duration; bool operator==(const Duration&) const = default; };

    std::variant<Word, String, Number, Scheme, CommandName, Meter, Tempo, Fraction, Music,
                 Assignments, Markup, Lyrics, Duration>
        value;

    static Argument word(std::string text) { return {Word{std::move(text)}}; }
    static Argument string(std::string text) { return {String{std::move(text)}}; }
    static Argument number(std::int64_t v) { return {Number{v}}; }
    static Argument scheme(std::string text) { return {Scheme{std::move(text)}}; }
    static Argument commandName(std::string name) { return {CommandName{std::move(name)}}; }
    static Argument meter(VdMeter m) { return {Meter{std::move(m)}}; }
    static Argument tempo(VdTempo t) { return {Tempo{std::move(t)}}; }
    static Argument fraction(std::int64_t n, std::int64_t d) { return {Fraction{n, d}}; }
    static Argument music(VdMusic m);
    static Argument assignments(std::vector<VdAssignment> a) { return {Assignments{std::move(a)}}; }
    static Argument markup(VdMarkup m) { return {Markup{std::move(m)}}; }
    static Argument lyrics(std::string text) { return {Lyrics{std::move(text)}}; }
    static Argument duration(VdDuration d) { return {Duration{std::move(d)}}; }

    template <typename Case>
    const Case* get() const { return std::get_if<Case>(&value); }
    // The music of a music argument, or null.
    const VdMusic* musicValue() const;

    bool operator==(const Argument&) const = default;
};

struct VdMusic {
    class Kind {
    public:
        struct Sequential { std::vector<VdMusic> items; bool operator==(const Sequential&) const = default; };
        struct Simultaneous { std::vector<VdMusic> items; bool operator==(const Simultaneous&) const = default; };
        struct Note { VdNote note; bool operator==(const Note&) const = default; };
        struct Chord { VdNoteChord chord; bool operator==(const Chord&) const = default; };
        struct Rest {
            std::optional<VdDuration> duration;
            std::vector<VdPostEvent> postEvents;
            bool operator==(const Rest&) const = default;
        };
        struct Spacer {
            std::optional<VdDuration> duration;
            std::vector<VdPostEvent> postEvents;
            bool operator==(const Spacer&) const = default;
        };
        struct MultiRest { std::optional<VdDuration> duration; bool operator==(const MultiRest&) const = default; };
        struct ChordSymbol { VdChordSymbol symbol; bool operator==(const ChordSymbol&) const = default; };
        struct Drum { VdDrumEvent drum; bool operator==(const Drum&) const = default; };
        struct Figure { VdFigureEvent figure; bool operator==(const Figure&) const = default; };
        struct Command {
            std::string name;
            std::vector<Argument> args;
            bool operator==(const Command&) const = default;
        };
        struct Variable { std::string name; bool operator==(const Variable&) const = default; };
        struct Scheme { std::string text; bool operator==(const Scheme&) const = default; };
        struct BarCheck { bool operator==(const BarCheck&) const = default; };
        struct VoiceSeparator { bool operator==(const VoiceSeparator&) const = default; };

        std::variant<Sequential, Simultaneous, Note, Chord, Rest, Spacer, MultiRest, ChordSymbol,
                     Drum, Figure, Command, Variable, Scheme, BarCheck, VoiceSeparator>
            value;

        static Kind sequential(std::vector<VdMusic> items) { return {Sequential{std::move(items)}}; }
        static Kind simultaneous(std::vector<VdMusic> items) { return {Simultaneous{std::move(items)}}; }
        static Kind note(VdNote n) { return {Note{std::move(n)}}; }
        static Kind chord(VdNoteChord c) { return {Chord{std::move(c)}}; }
        static Kind rest(std::optional<VdDuration> d, std::vector<VdPostEvent> p) {
            return {Rest{std::move(d), std::move(p)}};
        }
        static Kind spacer(std::optional<VdDuration> d, std::vector<VdPostEvent> p) {
            return {Spacer{std::move(d), std::move(p)}};
        }
        static Kind multiRest(std::optional<VdDuration> d) { return {MultiRest{std::move(d)}}; }
        static Kind chordSymbol(VdChordSymbol s) { return {ChordSymbol{std::move(s)}}; }
        static Kind drum(VdDrumEvent d) { return {Drum{std::move(d)}}; }
        static Kind figure(VdFigureEvent f) { return {Figure{std::move(f)}}; }
        static Kind command(std::string name, std::vector<Argument> args) {
            return {Command{std::move(name), std::move(args)}};
        }
        static Kind variable(std::string name) { return {Variable{std::move(name)}}; }
        static Kind scheme(std::string text) { return {Scheme{std::move(text)}}; }
        static Kind barCheck() { return {BarCheck{}}; }
        static Kind voiceSeparator() { return {VoiceSeparator{}}; }

        template <typename Case>
        bool is() const { return std::holds_alternative<Case>(value); }
        template <typename Case>
        const Case* get() const { return std::get_if<Case>(&value); }
        template <typename Case>
        Case* get() { return std::get_if<Case>(&value); }

        bool operator==(const Kind&) const = default;
    };

    Kind kind;
    VdPosition position;
    bool splitFromBars = false;

    // The node itself followed by every music node inside it, in pre-order. Music
    // arguments of commands are entered; other arguments are not.
    std::vector<VdMusic> allNodes() const;

    bool operator==(const VdMusic&) const = default;
};

inline VdValue VdValue::music(VdMusic m) { return {Music{Box<VdMusic>(std::move(m))}}; }
inline Argument Argument::music(VdMusic m) { return {Music{Box<VdMusic>(std::move(m))}}; }
inline const VdMusic* Argument::musicValue() const {
    const auto* m = get<Music>();
    return m ? &*m->music : nullptr;
}

struct VdScore {
    std::vector<VdMusic> items;
    bool operator==(const VdScore&) const = default;
};

struct VdTopLevelItem {
    class Kind {
    public:
        struct Assignment { VdAssignment assignment; bool operator==(const Assignment&) const = default; };
        struct Command {
            std::string name;
            std::vector<Argument> args;
            bool operator==(const Command&) const = default;
        };
        struct Header { std::vector<VdAssignment> assignments; bool operator==(const Header&) const = default; };
        struct Score { VdScore score; bool operator==(const Score&) const = default; };
        struct Music { VdMusic music; bool operator==(const Music&) const = default; };
        struct Scheme { std::string text; bool operator==(const Scheme&) const = default; };

        std::variant<Assignment, Command, Header, Score, Music, Scheme> value;

        static Kind assignment(VdAssignment a) { return {Assignment{std::move(a)}}; }
        static Kind command(std::string name, std::vector<Argument> args) {
            return {Command{std::move(name), std::move(args)}};
        }
        static Kind header(std::vector<VdAssignment> a) { return {Header{std::move(a)}}; }
        static Kind score(VdScore s) { return {Score{std::move(s)}}; }
        static Kind music(VdMusic m) { return {Music{std::move(m)}}; }
        static Kind scheme(std::string text) { return {Scheme{std::move(text)}}; }

        template <typename Case>
        const Case* get() const { return std::get_if<Case>(&value); }

        bool operator==(const Kind&) const = default;
    };

    Kind kind;
    VdPosition position;
    bool operator==(const VdTopLevelItem&) const = default;
};

// The tree of one sketch: its items and the data comments the tokenizer kept.
struct VdFile {
    std::vector<VdTopLevelItem> items;
    std::vector<DialectComment> comments;
    bool operator==(const VdFile&) const = default;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::VdFraction> {
    std::size_t operator()(const ondrel::sketch::VdFraction& f) const noexcept;
};
template <>
struct std::hash<ondrel::sketch::VdDuration> {
    std::size_t operator()(const ondrel::sketch::VdDuration& d) const noexcept;
};
template <>
struct std::hash<ondrel::sketch::VdMeter> {
    std::size_t operator()(const ondrel::sketch::VdMeter& m) const noexcept;
};
template <>
struct std::hash<ondrel::sketch::VdTempo> {
    std::size_t operator()(const ondrel::sketch::VdTempo& t) const noexcept;
};

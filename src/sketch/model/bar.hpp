#pragma once

#include "sketch/model/closed_range.hpp"
#include "sketch/model/event.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/values/shared_vector.hpp"
#include "sketch/model/tuplet.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// An instrument change written inside a verbatim bar.
struct InstrumentChange {
    std::string name;
    Fraction onset;

    // The context property an instrument change sets.
    static std::string property() { return "Staff.midiInstrument"; }

    bool operator==(const InstrumentChange&) const = default;
};

// Why a bar is held as its written text.
class VerbatimReason {
public:
    struct BeatTuplet { bool operator==(const BeatTuplet&) const = default; };
    struct GraceNote { bool operator==(const GraceNote&) const = default; };
    struct Voices { bool operator==(const Voices&) const = default; };
    struct Cadenza { bool operator==(const Cadenza&) const = default; };
    struct MarkOnTiedContinuation { bool operator==(const MarkOnTiedContinuation&) const = default; };
    struct MarkInChord { bool operator==(const MarkInChord&) const = default; };
    struct Command { std::string name; bool operator==(const Command&) const = default; };
    struct Tremolo { bool operator==(const Tremolo&) const = default; };
    struct Footnote { bool operator==(const Footnote&) const = default; };
    struct Breve { bool operator==(const Breve&) const = default; };

    std::variant<BeatTuplet, GraceNote, Voices, Cadenza, MarkOnTiedContinuation, MarkInChord, Command, Tremolo,
                 Footnote, Breve>
        value;

    static VerbatimReason beatTuplet() { return VerbatimReason{BeatTuplet{}}; }
    static VerbatimReason graceNote() { return VerbatimReason{GraceNote{}}; }
    static VerbatimReason voices() { return VerbatimReason{Voices{}}; }
    static VerbatimReason cadenza() { return VerbatimReason{Cadenza{}}; }
    static VerbatimReason markOnTiedContinuation() { return VerbatimReason{MarkOnTiedContinuation{}}; }
    static VerbatimReason markInChord() { return VerbatimReason{MarkInChord{}}; }
    static VerbatimReason command(std::string name) { return VerbatimReason{Command{std::move(name)}}; }
    static VerbatimReason tremolo() { return VerbatimReason{Tremolo{}}; }
    static VerbatimReason footnote() { return VerbatimReason{Footnote{}}; }
    static VerbatimReason breve() { return VerbatimReason{Breve{}}; }

    // The reason clause of the reader's finding for such a bar.
    std::string explanation() const;

    bool operator==(const VerbatimReason&) const = default;
};

// A bar held as written text, with the UTF-16 positions of its pitch names,
// chord names and split voices.
struct Verbatim {
    std::string text;
    VerbatimReason reason;
    std::vector<HalfOpenRange> pitchRanges;
    std::vector<HalfOpenRange> chordNameRanges;
    std::vector<HalfOpenRange> voiceRanges;
    std::vector<InstrumentChange> instrumentChanges;

    // Rewrites every pitch and chord-name span through the transform (which
    // answers the new text, or none to keep the span's own), moving the ranges.
    Verbatim rewritingSpans(const std::function<std::optional<std::string>(const std::string& span, bool isChordName)>&
                                transform) const;

    bool operator==(const Verbatim&) const = default;
};

// An extra voice of a bar.
struct BarVoice {
    Fraction onset;
    SharedVector<Event> events;
    std::vector<TupletRun> runs;
    std::vector<std::string> trailingCommands;

    BarVoice() = default;
    BarVoice(Fraction onset, SharedVector<Event> events, std::vector<TupletRun> runs = {},
             std::vector<std::string> trailingCommands = {});

    Fraction length() const;

    bool operator==(const BarVoice&) const = default;
};

// One bar of a track or phrase.
struct Bar {
    std::int64_t number = 1;
    SharedVector<Event> events;
    std::vector<TupletRun> runs;
    std::optional<Verbatim> verbatim;
    SharedVector<BarVoice> voices;
    std::vector<std::string> trailingCommands;

    Bar() = default;
    Bar(std::int64_t number, SharedVector<Event> events, std::vector<TupletRun> runs = {},
        std::optional<Verbatim> verbatim = std::nullopt, SharedVector<BarVoice> voices = {},
        std::vector<std::string> trailingCommands = {});

    // A bar whose events all lie in one tuplet over the whole bar.
    static Bar wholeBarTuplet(std::int64_t number, std::vector<Event> events, const TupletRatio& ratio,
                              std::optional<Verbatim> verbatim = std::nullopt, std::vector<BarVoice> voices = {});

    Fraction length() const;
    Fraction filledLength() const;
    std::optional<TupletRatio> wholeBarTupletRatio() const;
    std::optional<TupletRun> tupletRun(const Fraction& onset) const;
    bool hasGraceInTuplet() const;
    bool isVerbatim() const { return verbatim.has_value(); }
    std::vector<InstrumentChange> instrumentChanges() const;
    bool hasMarkOnTiedContinuation() const;

    // The leading run of clef events of the main events.
    std::vector<Event> leadingClefs() const;
    Bar droppingLeadingEvents() const;
    // Whether two bars hold the same music (numbers never matter).
    bool sameMusic(const Bar& other) const;

    // The bar moved by an interval and given a number; none when a pitch
    // would leave the writable range.
    std::optional<Bar> transposed(const Interval& interval, std::int64_t number) const;

    bool operator==(const Bar&) const = default;
};

} // namespace ondrel::sketch

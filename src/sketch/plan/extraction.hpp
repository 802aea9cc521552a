#pragma once

// What reading the music of one variable (the form, a track or a phrase) into bars gives
// back: the bars with their events and where each was written, the form-level marks met,
// and the phrase uses and unfolded repeats of a track.

#include "sketch/model/bar.hpp"
#include "sketch/values/duration.hpp"
#include "sketch/model/event.hpp"
#include "sketch/model/form.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/model/key.hpp"
#include "sketch/model/meter.hpp"
#include "sketch/model/phrase.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/model/tuplet.hpp"
#include "sketch/syntax/anchored_command.hpp"
#include "sketch/plan/node_list.hpp"
#include "sketch/syntax/findings.hpp"
#include "sketch/syntax/syntax_tree.hpp"
#include "sketch/syntax/token.hpp"
#include "sketch/values/vd_text.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// One use of a phrase in a track's music: `\name` or `\transpose <from> <to> \name`.
struct UseRecord {
    std::string name;
    std::optional<PhraseTransposition> transposition;
    std::int64_t first = 1;  // the bar at which the use begins
    std::int64_t bars = 0;   // the phrase's bar count
    VdPosition position;

    bool operator==(const UseRecord&) const = default;
};

// One part of the body of a `\repeat unfold`: a run of written bars or a phrase use.
class UnfoldPartRecord {
public:
    struct Literal {
        std::int64_t bars = 0;
        bool operator==(const Literal&) const = default;
    };
    struct Use {
        UseRecord record;
        bool operator==(const Use&) const = default;
    };

    std::variant<Literal, Use> value;

    static UnfoldPartRecord literal(std::int64_t bars) { return {Literal{bars}}; }
    static UnfoldPartRecord use(UseRecord record) { return {Use{std::move(record)}}; }

    // The bars of this part in one pass.
    std::int64_t bars() const;

    bool operator==(const UnfoldPartRecord&) const = default;
};

// One `\repeat unfold <count> { ... }` in a track.
struct UnfoldRecord {
    std::int64_t count = 1;  // passes
    std::int64_t first = 1;  // the first bar of the body
    std::vector<UnfoldPartRecord> parts;
    VdPosition position;

    // The bars of one pass: the sum over all parts (0 without parts), saturated at the
    // 64-bit limits.
    std::int64_t barsPerPass() const;

    bool operator==(const UnfoldRecord&) const = default;
};

// A phrase use written outside any unfold body, or an unfolded repeat.
class ExtractedItem {
public:
    struct Use {
        UseRecord record;
        bool operator==(const Use&) const = default;
    };
    struct Unfold {
        UnfoldRecord record;
        bool operator==(const Unfold&) const = default;
    };

    std::variant<Use, Unfold> value;

    static ExtractedItem use(UseRecord record) { return {Use{std::move(record)}}; }
    static ExtractedItem unfold(UnfoldRecord record) { return {Unfold{std::move(record)}}; }

    bool operator==(const ExtractedItem&) const = default;
};

// A form-level mark met in the music; `bar` is the bar it applies to and `at` where it
// is written.
class FormMark {
public:
    struct Label {
        std::string text;
        std::int64_t bar = 1;
        VdPosition at;
        bool operator==(const Label&) const = default;
    };
    struct Section {
        std::int64_t bar = 1;
        VdPosition at;
        bool operator==(const Section&) const = default;
    };
    struct Fine {
        std::int64_t bar = 1;
        VdPosition at;
        bool operator==(const Fine&) const = default;
    };
    struct Key {
        sketch::Key key;
        std::int64_t bar = 1;
        VdPosition at;
        bool operator==(const Key&) const = default;
    };
    struct Meter {
        sketch::Meter meter;
        std::int64_t bar = 1;
        VdPosition at;
        bool operator==(const Meter&) const = default;
    };
    struct Tempo {
        sketch::Tempo tempo;
        std::int64_t bar = 1;
        VdPosition at;
        bool operator==(const Tempo&) const = default;
    };
    struct Scale {
        std::string code;
        std::optional<std::int64_t> root;
        std::int64_t bar = 1;
        VdPosition at;
        bool operator==(const Scale&) const = default;
    };
    struct TempoText {
        std::string text;
        std::int64_t bar = 1;
        VdPosition at;
        bool operator==(const TempoText&) const = default;
    };
    struct Pickup {
        Duration duration;
        VdPosition at;
        bool operator==(const Pickup&) const = default;
    };
    struct OwnLength {
        std::int64_t bar = 1;
        Fraction length;
        VdPosition at;
        bool operator==(const OwnLength&) const = default;
    };
    struct Cadenza {
        std::int64_t bar = 1;
        Fraction length;
        VdPosition at;
        bool operator==(const Cadenza&) const = default;
    };
    struct Command {
        std::int64_t bar = 1;
        VdPosition at;
        bool operator==(const Command&) const = default;
    };

    std::variant<Label, Section, Fine, Key, Meter, Tempo, Scale, TempoText, Pickup, OwnLength,
                 Cadenza, Command>
        value;

    static FormMark label(std::string text, std::int64_t bar, VdPosition at) {
        return {Label{std::move(text), bar, at}};
    }
    static FormMark section(std::int64_t bar, VdPosition at) { return {Section{bar, at}}; }
    static FormMark fine(std::int64_t bar, VdPosition at) { return {Fine{bar, at}}; }
    static FormMark key(sketch::Key key, std::int64_t bar, VdPosition at) {
        return {Key{std::move(key), bar, at}};
    }
    static FormMark meter(sketch::Meter meter, std::int64_t bar, VdPosition at) {
        return {Meter{std::move(meter), bar, at}};
    }
    static FormMark tempo(sketch::Tempo tempo, std::int64_t bar, VdPosition at) {
        return {Tempo{std::move(tempo), bar, at}};
    }
    static FormMark scale(std::string code, std::optional<std::int64_t> root, std::int64_t bar,
                          VdPosition at) {
        return {Scale{std::move(code), root, bar, at}};
    }
    static FormMark tempoText(std::string text, std::int64_t bar, VdPosition at) {
        return {TempoText{std::move(text), bar, at}};
    }
    static FormMark pickup(Duration duration, VdPosition at) { return {Pickup{duration, at}}; }
    static FormMark ownLength(std::int64_t bar, Fraction length, VdPosition at) {
        return {OwnLength{bar, length, at}};
    }
    static FormMark cadenza(std::int64_t bar, Fraction length, VdPosition at) {
        return {Cadenza{bar, length, at}};
    }
    static FormMark command(std::int64_t bar, VdPosition at) { return {Command{bar, at}}; }

    // Where the mark is written.
    VdPosition at() const;

    bool operator==(const FormMark&) const = default;
};

// An extra voice inside a bar. The onset is where the voice begins, from the start of
// the bar; anchored commands index into this voice's events.
struct ExtractedVoice {
    ExtractedVoice() = default;
    ExtractedVoice(SharedVector<Event> events_, std::vector<VdPosition> positions_, Fraction onset_ = Fraction(),
                   std::vector<AnchoredCommand> anchored_ = {}, std::vector<TupletRun> runs_ = {})
        : events(std::move(events_)), positions(std::move(positions_)), onset(onset_),
          anchored(std::move(anchored_)), runs(std::move(runs_)) {}

    SharedVector<Event> events;
    std::vector<VdPosition> positions;  // parallel to events
    Fraction onset;
    std::vector<AnchoredCommand> anchored;
    std::vector<TupletRun> runs;

    bool operator==(const ExtractedVoice&) const = default;
};

// One bar read from a variable's music.
struct ExtractedBar {
    std::int64_t number = 1;
    SharedVector<Event> events;  // the main events, bar rests expanded
    std::int64_t endLine = 1;   // the line of the last event or of the closing bar check
    bool complete = false;      // the events fill the bar's length exactly
    std::vector<VdPosition> positions;  // parallel to events
    std::unordered_map<VdPosition, VdPosition> graceStarts;  // event -> its grace notes
    std::optional<VdPosition> barCheck;
    std::vector<TupletRun> runs;
    std::vector<VerbatimReason> verbatim;
    std::vector<AnchoredCommand> anchored;  // kept commands attached to the bar's events
    NodeList nodes;                         // syntax nodes logged for the bar
    std::vector<ExtractedVoice> voices;
    std::vector<std::pair<VdPosition, std::int64_t>> shortVoices;
    std::optional<VdPosition> expandedFrom;
    bool phraseUse = false;  // supplied by a phrase use or an unfold

    bool operator==(const ExtractedBar&) const = default;
};

// A phrase that the walker knows while it reads a track.
struct PhraseInfo {
    std::string name;
    TrackKind kind = TrackKind::notes;
    SharedVector<Bar> bars;
};

struct SkeletonExtractor {
    SkeletonExtractor() = delete;

    // Where reading failed; shared by every copy of one walker, so a copy taken before
    // an error sees the position too.
    struct ErrorSite {
        std::optional<VdPosition> position;
    };

    class Walker;

    // The reading of one variable's music.
    struct Result {
        std::vector<SkeletonItem> skeleton;
        std::vector<ExtractedBar> bars;
        std::vector<FormMark> marks;
        std::vector<ExtractedItem> items;
        std::optional<VdPosition> failurePosition;
        std::vector<VdPosition> trailing;
        std::vector<VdPosition> unattached;
        std::vector<std::pair<std::string, VdPosition>> staffChanges;
        std::vector<std::pair<VoiceDirection, VdPosition>> directions;
    };

    // A reading of a phrase: what was read, and the refusal that ended it, if any.
    struct PhraseReading {
        Result result;
        std::optional<DialectError> error;
    };

    // One pass over a phrase's music. Without a table of bar lengths every bar is
    // unbounded and closes only at a bar check or the end; with one, each bar closes at
    // its length.
    // The music is walked in place when an owner keeps it alive, else a copy is.
    static PhraseReading readPhrase(const VdMusic& music, const std::string& name,
                                    const std::vector<DialectComment>& comments,
                                    const std::optional<std::map<std::int64_t, Fraction>>& lengths,
                                    std::shared_ptr<const void> owner = nullptr);
    // Two passes: the first measures the phrase's bars, the second reads it against them.
    static PhraseReading extractResolving(const VdMusic& music, const std::string& name,
                                          const std::vector<DialectComment>& comments,
                                          std::shared_ptr<const void> owner = nullptr);
    // The meter of the first section whose bars hold the bar, else of the last section.
    // The sections must not be empty.
    static Meter sectionMeter(std::int64_t bar, const std::vector<Section>& sections);
    // The meter in force at each bar of a form, for walking a track against it (4/4 for a
    // form without sections).
    static std::function<Meter(std::int64_t)> meterSource(const Form& form);
};

} // namespace ondrel::sketch

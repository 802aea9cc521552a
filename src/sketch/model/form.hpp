#pragma once

#include "sketch/model/closed_range.hpp"
#include "sketch/values/duration.hpp"
#include "sketch/values/enum_text.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/model/key.hpp"
#include "sketch/model/meter.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// A section of the form: its label, meter, tempo, key and printed bars.
struct Section {
    std::optional<std::string> label;
    Meter meter;
    Tempo tempo;
    std::optional<Key> key;
    BarRange bars;

    bool operator==(const Section&) const = default;
};

// A command written in the form before a printed bar (one past the last bar
// means after it).
struct FormCommand {
    std::int64_t beforeBar = 1;
    std::string text;

    bool operator==(const FormCommand&) const = default;
};

// A tempo change inside a section: a metronome, words, or both.
struct TempoMark {
    std::int64_t beforeBar = 1;
    std::optional<Tempo> metronome;
    std::optional<std::string> text;

    TempoMark(std::int64_t beforeBar, std::optional<Tempo> metronome, std::optional<std::string> text)
        : beforeBar(beforeBar), metronome(std::move(metronome)), text(std::move(text)) {}
    // A mark with this metronome, whose words are the tempo's own.
    TempoMark(std::int64_t beforeBar, Tempo metronome);
    // A mark with words only.
    TempoMark(std::int64_t beforeBar, std::optional<std::string> text);

    // The \tempo command of the mark.
    std::string commandText() const;
    // Reads a \tempo command typed by the user; none when it is not one.
    static std::optional<TempoMark> parse(std::string_view text, std::int64_t beforeBar);

    bool operator==(const TempoMark&) const = default;
};

enum class RepeatKind { volta, segno };

std::string rawValue(RepeatKind kind);
template <>
std::optional<RepeatKind> fromRawValue<RepeatKind>(std::string_view text);
template <>
std::vector<RepeatKind> allCases<RepeatKind>();

class SkeletonItem;

// One ending of an alternative, taken on the passes its tag lists all hold
// (or, without tag lists, by its position).
struct Ending {
    std::vector<std::vector<std::int64_t>> tags;
    std::vector<SkeletonItem> body;

    Ending() = default;
    // An ending with one tag list.
    Ending(std::vector<std::int64_t> passes, std::vector<SkeletonItem> body);
    // An ending without tag lists.
    explicit Ending(std::vector<SkeletonItem> body);
    // An ending with any tag lists.
    static Ending withTags(std::vector<std::vector<std::int64_t>> tags, std::vector<SkeletonItem> body);

    bool covers(std::int64_t pass) const;

    bool operator==(const Ending& other) const;
};

// One step of a flattened skeleton: a printed bar, the start of a named block,
// or the end of the innermost block.
struct SkeletonToken {
    struct Bar { std::int64_t number; bool operator==(const Bar&) const = default; };
    struct Open { std::string name; bool operator==(const Open&) const = default; };
    struct Close { bool operator==(const Close&) const = default; };
    std::variant<Bar, Open, Close> value;

    bool operator==(const SkeletonToken&) const = default;
};

// One item of a form's skeleton: the printed bars in written order with the
// repeat structure around them.
class SkeletonItem {
public:
    struct Bars { BarRange range; bool operator==(const Bars&) const = default; };
    struct SectionLabel { std::string text; bool operator==(const SectionLabel&) const = default; };
    struct Section { bool operator==(const Section&) const = default; };
    struct Fine { bool operator==(const Fine&) const = default; };
    struct Repeat {
        RepeatKind kind = RepeatKind::volta;
        std::int64_t count = 2;
        std::vector<SkeletonItem> body;
        bool operator==(const Repeat& other) const;
    };
    struct Alternative {
        std::vector<Ending> endings;
        bool operator==(const Alternative& other) const;
    };
    struct Volta {
        std::vector<std::int64_t> spec;
        std::vector<SkeletonItem> body;
        bool operator==(const Volta& other) const;
    };

    std::variant<Bars, SectionLabel, Section, Fine, Repeat, Alternative, Volta> value;

    static SkeletonItem bars(BarRange range);
    static SkeletonItem bars(std::int64_t first, std::int64_t last) { return bars(BarRange{first, last}); }
    static SkeletonItem sectionLabel(std::string text);
    static SkeletonItem section();
    static SkeletonItem fine();
    static SkeletonItem repeat(RepeatKind kind, std::int64_t count, std::vector<SkeletonItem> body);
    static SkeletonItem alternative(std::vector<Ending> endings);
    static SkeletonItem volta(std::vector<std::int64_t> spec, std::vector<SkeletonItem> body);

    std::vector<SkeletonToken> tokens() const;

    bool operator==(const SkeletonItem& other) const;
};

std::vector<std::int64_t> skeletonBarNumbers(const std::vector<SkeletonItem>& skeleton);
std::vector<SkeletonItem> mergeBarRanges(const std::vector<SkeletonItem>& skeleton);
std::vector<std::string> skeletonSectionLabels(const std::vector<SkeletonItem>& skeleton);
std::vector<SkeletonItem> skeletonStructure(const std::vector<SkeletonItem>& skeleton);
std::vector<SkeletonToken> skeletonTokens(const std::vector<SkeletonItem>& skeleton);
// The first printed bar at which the repeat structures of two skeletons stop
// agreeing, or none.
std::optional<std::int64_t> firstDifferingBar(const std::vector<SkeletonItem>& a, const std::vector<SkeletonItem>& b);

// One played bar: the printed bar, the pass of the innermost repeat around it,
// and the index of the section that holds it.
struct PlayedBar {
    std::int64_t printed = 1;
    std::int64_t pass = 1;
    std::int64_t section = 0;

    bool operator==(const PlayedBar&) const = default;
};

// The playing order of a form.
struct Playback {
    std::vector<PlayedBar> bars;

    std::optional<std::int64_t> playedPosition(std::int64_t printed, std::int64_t pass) const;
    std::optional<PlayedBar> bar(std::int64_t playedPosition) const;

    bool operator==(const Playback&) const = default;
};

struct Form;

// Unfolds a form's skeleton into its played bars.
class FormUnfolder {
public:
    static Playback unfold(const Form& form);

    explicit FormUnfolder(const Form& form) : form_(form) {}
    // Appends the played bars of the items, reached on the given pass.
    void walk(const std::vector<SkeletonItem>& items, std::int64_t pass);
    const std::vector<PlayedBar>& played() const { return played_; }

private:
    void walkItem(const SkeletonItem& item, std::int64_t pass);
    void walkAlternative(const SkeletonItem::Alternative& alternative, std::int64_t pass);

    const Form& form_;
    std::vector<PlayedBar> played_;
    bool stopped_ = false;
};

// Everything about the printed bars that all tracks share.
struct Form {
    std::vector<Section> sections;
    std::vector<SkeletonItem> skeleton;
    std::optional<Duration> pickup;
    std::map<std::int64_t, Fraction> cadenzas;
    std::map<std::int64_t, Fraction> ownLengths;
    std::vector<FormCommand> commands;
    std::vector<TempoMark> tempoMarks;

    Form() = default;
    // Stores the arguments, the skeleton's adjacent runs joined.
    Form(std::vector<Section> sections, std::vector<SkeletonItem> skeleton, std::optional<Duration> pickup = std::nullopt,
         std::map<std::int64_t, Fraction> cadenzas = {}, std::map<std::int64_t, Fraction> ownLengths = {},
         std::vector<FormCommand> commands = {}, std::vector<TempoMark> tempoMarks = {});

    std::int64_t barCount() const;
    std::optional<Fraction> barLength(std::int64_t bar) const;
    // Index 0...n: the length of each bar (index 0 stays none).
    std::vector<std::optional<Fraction>> barLengths(std::int64_t through) const;
    std::optional<std::size_t> sectionIndex(std::int64_t bar) const;
    bool isCadenzaBar(std::int64_t bar) const;
    bool hasOwnLength(std::int64_t bar) const;
    bool isShortBar(std::int64_t bar) const;

    // The consistency check; throws ModelError::invalidForm.
    void validate() const;
    Playback playback() const;

    bool operator==(const Form&) const = default;
};

} // namespace ondrel::sketch

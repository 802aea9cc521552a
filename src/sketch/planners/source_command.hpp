#pragma once

// The closed vocabulary of source editor commands: every articulation, ornament, dynamic,
// spanner, grace note, bar line, text, lyrics, editorial mark and transform the Source menu
// and the assistant's insert tool offer, with menu titles, groups, shortcuts and the
// step-range transform a command stands for.

#include "sketch/values/enum_text.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// Where inserted marks and texts are placed.
enum class SourceDirection { neutral, above, below };

std::string rawValue(SourceDirection direction);
std::string title(SourceDirection direction);
template <>
std::optional<SourceDirection> fromRawValue<SourceDirection>(std::string_view text);
template <>
std::vector<SourceDirection> allCases<SourceDirection>();

// A command's keyboard shortcut: always Control and Command, plus Option when set.
struct SourceShortcut {
    class Key {
    public:
        struct Character {
            char32_t character = 0;
            bool operator==(const Character&) const = default;
        };
        struct UpArrow {
            bool operator==(const UpArrow&) const = default;
        };
        struct DownArrow {
            bool operator==(const DownArrow&) const = default;
        };
        std::variant<Character, UpArrow, DownArrow> value;
        static Key character(char32_t c) { return Key{Character{c}}; }
        static Key upArrow() { return Key{UpArrow{}}; }
        static Key downArrow() { return Key{DownArrow{}}; }
        bool operator==(const Key&) const = default;
    };

    Key key;
    bool option = false;

    // "⌃", "⌥" when option is set, "⌘", then the key ("⌃⌘.", "⌃⌥⌘↑").
    std::string label() const;
    bool operator==(const SourceShortcut&) const = default;
};

// Whether a command can run at the current selection, and why not.
class SourceAvailability {
public:
    struct Disabled {
        std::string reason;
        bool operator==(const Disabled&) const = default;
    };
    struct Enabled {
        bool operator==(const Enabled&) const = default;
    };
    std::variant<Disabled, Enabled> value;
    static SourceAvailability disabled(std::string reason) { return SourceAvailability{Disabled{std::move(reason)}}; }
    static SourceAvailability enabled() { return SourceAvailability{Enabled{}}; }
    bool isEnabled() const { return std::holds_alternative<Enabled>(value); }
    // The sentence of a disabled command; none when enabled.
    std::optional<std::string> reason() const;
    bool operator==(const SourceAvailability&) const = default;
};

class SourceCommand {
public:
    enum class Articulation {
        staccato, staccatissimo, tenuto, accent, marcato, portato, fermata, shortFermata, longFermata, veryLongFermata
    };
    enum class Ornament {
        trill, plus, prall, mordent, turn, reverseTurn, prallprall, prallup, upprall, downprall, prallmordent
    };
    enum class Dynamic { ppp, pp, p, mp, mf, f, ff, fff, fp, sf, sfz, rfz };
    enum class Spanner {
        slur, phrasingSlur, crescendo, decrescendo, crescText, dimText, beam, trillSpan, glissando, arpeggio
    };
    enum class Grace { acciaccatura, appoggiatura, grace };
    enum class BarLine { double_, final, dotted, dashed };
    enum class Text { above, below, italic, bold, tempo, textMark };
    enum class Lyrics { add, hyphen, extender, skip };
    enum class Editorial { parenthesiseMarks, parenthesiseNote, cautionaryAccidental, remark };
    enum class Transpose { quarterToneUp, quarterToneDown, semitoneUp, semitoneDown, octaveUp, octaveDown };
    enum class Rhythm { dottedPairs, snappedPairs, evenPairs, splitNotes };

    // The menu groups, in menu order.
    enum class Category {
        articulations, ornaments, dynamics, spanners, graceNotes, barLines, text, lyrics, editorial, ravor,
        absolute, transpose, rhythm, reshape, sequence
    };

    struct Taqasim {
        bool operator==(const Taqasim&) const = default;
    };
    struct MakeAbsolute {
        bool operator==(const MakeAbsolute&) const = default;
    };
    struct Invert {
        bool operator==(const Invert&) const = default;
    };
    struct Retrograde {
        bool operator==(const Retrograde&) const = default;
    };
    struct Sequence {
        std::int64_t degrees = 0;
        bool operator==(const Sequence&) const = default;
    };
    struct FitToScale {
        bool operator==(const FitToScale&) const = default;
    };
    struct RespellFromKey {
        bool operator==(const RespellFromKey&) const = default;
    };

    // The cases in declaration order; the payload enums stand for their own cases.
    std::variant<Articulation, Ornament, Dynamic, Spanner, Grace, BarLine, Text, Lyrics, Editorial, Taqasim,
                 MakeAbsolute, Transpose, Rhythm, Invert, Retrograde, Sequence, FitToScale, RespellFromKey>
        value;

    static SourceCommand articulation(Articulation a) { return SourceCommand{a}; }
    static SourceCommand ornament(Ornament o) { return SourceCommand{o}; }
    static SourceCommand dynamic(Dynamic d) { return SourceCommand{d}; }
    static SourceCommand spanner(Spanner s) { return SourceCommand{s}; }
    static SourceCommand grace(Grace g) { return SourceCommand{g}; }
    static SourceCommand barLine(BarLine b) { return SourceCommand{b}; }
    static SourceCommand text(Text t) { return SourceCommand{t}; }
    static SourceCommand lyrics(Lyrics l) { return SourceCommand{l}; }
    static SourceCommand editorial(Editorial e) { return SourceCommand{e}; }
    static SourceCommand taqasim() { return SourceCommand{Taqasim{}}; }
    static SourceCommand makeAbsolute() { return SourceCommand{MakeAbsolute{}}; }
    static SourceCommand transpose(Transpose t) { return SourceCommand{t}; }
    static SourceCommand rhythm(Rhythm r) { return SourceCommand{r}; }
    static SourceCommand invert() { return SourceCommand{Invert{}}; }
    static SourceCommand retrograde() { return SourceCommand{Retrograde{}}; }
    static SourceCommand sequence(std::int64_t degrees) { return SourceCommand{Sequence{degrees}}; }
    static SourceCommand fitToScale() { return SourceCommand{FitToScale{}}; }
    static SourceCommand respellFromKey() { return SourceCommand{RespellFromKey{}}; }

    // The payload of a case, or none for another case.
    template <typename Case>
    std::optional<Case> as() const {
        if (const auto* held = std::get_if<Case>(&value)) return *held;
        return std::nullopt;
    }
    template <typename Case>
    bool is() const {
        return std::holds_alternative<Case>(value);
    }

    // Every built-in command in menu order (94), built once.
    static const std::vector<SourceCommand>& all();
    // The commands of one menu group, in menu order.
    static std::vector<SourceCommand> commands(Category category);
    // The ten groups of the Insert menu, in menu order, articulations to ravor.
    static const std::vector<Category>& insertMenu();

    std::string title() const;
    Category category() const;
    std::optional<SourceShortcut> shortcut() const;
    // Text commands and the remark ask for typed text before they run.
    bool needsInput() const;
    // Commands that insert notation, as opposed to those that transform written music.
    bool isInsertion() const;
    // The step-range transform the command stands for, or none.
    std::optional<Transform> transform() const;

    bool operator==(const SourceCommand&) const = default;
};

std::string title(SourceCommand::Articulation articulation);
std::string title(SourceCommand::Ornament ornament);
std::string title(SourceCommand::Dynamic dynamic);
std::string title(SourceCommand::Spanner spanner);
std::string title(SourceCommand::Grace grace);
std::string title(SourceCommand::BarLine barLine);
std::string title(SourceCommand::Text text);
std::string title(SourceCommand::Lyrics lyrics);
std::string title(SourceCommand::Editorial editorial);
std::string title(SourceCommand::Transpose transpose);
std::string title(SourceCommand::Rhythm rhythm);
std::string title(SourceCommand::Category category);
// The dynamic's name as the dialect writes it after a backslash ("mf").
std::string rawValue(SourceCommand::Dynamic dynamic);
std::string rawValue(SourceCommand::Category category);

template <>
std::vector<SourceCommand::Articulation> allCases<SourceCommand::Articulation>();
template <>
std::vector<SourceCommand::Ornament> allCases<SourceCommand::Ornament>();
template <>
std::vector<SourceCommand::Dynamic> allCases<SourceCommand::Dynamic>();
template <>
std::vector<SourceCommand::Spanner> allCases<SourceCommand::Spanner>();
template <>
std::vector<SourceCommand::Grace> allCases<SourceCommand::Grace>();
template <>
std::vector<SourceCommand::BarLine> allCases<SourceCommand::BarLine>();
template <>
std::vector<SourceCommand::Text> allCases<SourceCommand::Text>();
template <>
std::vector<SourceCommand::Lyrics> allCases<SourceCommand::Lyrics>();
template <>
std::vector<SourceCommand::Editorial> allCases<SourceCommand::Editorial>();
template <>
std::vector<SourceCommand::Transpose> allCases<SourceCommand::Transpose>();
template <>
std::vector<SourceCommand::Rhythm> allCases<SourceCommand::Rhythm>();
template <>
std::vector<SourceCommand::Category> allCases<SourceCommand::Category>();
template <>
std::optional<SourceCommand::Dynamic> fromRawValue<SourceCommand::Dynamic>(std::string_view text);
template <>
std::optional<SourceCommand::Category> fromRawValue<SourceCommand::Category>(std::string_view text);

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::SourceCommand> {
    std::size_t operator()(const ondrel::sketch::SourceCommand& command) const noexcept;
};

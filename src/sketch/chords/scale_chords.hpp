#pragma once

// The chord vocabulary: chords as a root pitch class with quarter-tone steps above it, the
// chords a scale builds on its degrees, their related chords, names and written contents,
// and the voicings that place them as notes.

#include "sketch/model/closed_range.hpp"
#include "sketch/values/enum_text.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/pitch/pitch.hpp"
#include "sketch/pitch/scale.hpp"
#include "sketch/pitch/scale_library.hpp"
#include "sketch/model/step_content.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondrel::sketch {

using ChordSteps = std::vector<std::int64_t>;

// How many scale notes a degree chord stacks.
enum class ChordSize { triad, seventh, open, extended };
enum class OpenKind { fifth, sus2, sus4 };
enum class ExtendedKind { sixth, add9, ninth };

std::string rawValue(ChordSize size);
std::string rawValue(OpenKind kind);
std::string rawValue(ExtendedKind kind);
template <>
std::vector<ChordSize> allCases<ChordSize>();
template <>
std::vector<OpenKind> allCases<OpenKind>();
template <>
std::vector<ExtendedKind> allCases<ExtendedKind>();

// How a chord of given steps is written in a step: a chord symbol with its quality text
// (none for the major triad), or the notes themselves.
class ChordForm {
public:
    struct Symbol {
        std::optional<std::string> quality;
        bool operator==(const Symbol&) const = default;
    };
    struct NoteChord {
        bool operator==(const NoteChord&) const = default;
    };
    std::variant<Symbol, NoteChord> value;

    // The form of a chord with these steps: a symbol when the steps are a known quality.
    explicit ChordForm(const ChordSteps& steps);
    static ChordForm symbol(std::optional<std::string> quality) { return ChordForm(Symbol{std::move(quality)}); }
    static ChordForm noteChord() { return ChordForm(NoteChord{}); }
    bool operator==(const ChordForm&) const = default;

private:
    explicit ChordForm(std::variant<Symbol, NoteChord> v) : value(std::move(v)) {}
};

// The bass note chosen for a chord.
class ChordBass {
public:
    struct Root {
        bool operator==(const Root&) const = default;
    };
    struct Third {
        bool operator==(const Third&) const = default;
    };
    struct Fifth {
        bool operator==(const Fifth&) const = default;
    };
    struct Seventh {
        bool operator==(const Seventh&) const = default;
    };
    struct Other {
        std::int64_t slot = 0;
        std::optional<std::string> name;
        bool operator==(const Other&) const = default;
    };
    std::variant<Root, Third, Fifth, Seventh, Other> value;

    static ChordBass root() { return ChordBass{Root{}}; }
    static ChordBass third() { return ChordBass{Third{}}; }
    static ChordBass fifth() { return ChordBass{Fifth{}}; }
    static ChordBass seventh() { return ChordBass{Seventh{}}; }
    static ChordBass other(std::int64_t slot, std::optional<std::string> name = std::nullopt) {
        return ChordBass{Other{slot, std::move(name)}};
    }

    // The step a third, fifth or seventh bass names in a chord; none for the others.
    std::optional<std::int64_t> step(const ChordSteps& steps) const;
    // The bass pitch class of a chord; none for the root or a step the chord lacks.
    std::optional<std::int64_t> slot(std::int64_t rootSlot, const ChordSteps& steps) const;
    // The case name: "root", "third", "fifth", "seventh", "other".
    std::string caseName() const;
    // Root, then the third, fifth and seventh the chord has.
    static std::vector<ChordBass> choices(const ChordSteps& steps);
    bool operator==(const ChordBass&) const = default;
};

enum class ChordInversion { root = 0, first = 1, second = 2, third = 3 };

std::string title(ChordInversion inversion); // "Root", "1st", "2nd", "3rd"
std::int64_t rawValue(ChordInversion inversion);
template <typename E>
std::optional<E> fromRawValue(std::int64_t raw);
template <>
std::optional<ChordInversion> fromRawValue<ChordInversion>(std::int64_t raw);
template <>
std::vector<ChordInversion> allCases<ChordInversion>();

// A chord as its root pitch class and steps.
struct ChordShape {
    std::int64_t rootSlot = 0;
    ChordSteps steps;

    ChordShape() = default;
    // The root reduced into 0-23.
    ChordShape(std::int64_t rootSlot, ChordSteps steps);
    bool operator==(const ChordShape&) const = default;
    auto operator<=>(const ChordShape&) const = default;
};

// The chord on one degree of a scale.
struct DegreeChord {
    std::int64_t degree = 0;   // 1-based
    std::int64_t rootSlot = 0; // 0-23
    ChordSteps steps;
    ChordSize size = ChordSize::triad;
    std::optional<OpenKind> openKind;
    std::optional<ExtendedKind> extendedKind;
    bool stacked = false;                    // built on a scale of other than seven notes
    std::optional<ChordShape> alternateShape; // the chord of the descending form, when it differs

    // The first chord of its size on each degree: no open kind or a fifth, no extended
    // kind or a sixth.
    bool isPlainKind() const;
    ChordShape shape() const;
    std::optional<std::int64_t> fifthStep() const;
    // The chord of the descending form on the same degree.
    std::optional<DegreeChord> alternate() const;
    std::string label(const ScaleResolution& resolution) const;
    StepContent content(const ChordBass& bass, const ScaleResolution& resolution) const;
    bool operator==(const DegreeChord&) const = default;
};

// A chord offered as related to a degree chord.
struct RelatedChord {
    class Kind {
    public:
        struct ThirdSize {
            bool operator==(const ThirdSize&) const = default;
        };
        struct Dyad {
            bool operator==(const Dyad&) const = default;
        };
        struct Borrowed {
            std::string code;
            std::string name;
            bool operator==(const Borrowed&) const = default;
        };
        std::variant<ThirdSize, Dyad, Borrowed> value;
        static Kind thirdSize() { return Kind{ThirdSize{}}; }
        static Kind dyad() { return Kind{Dyad{}}; }
        static Kind borrowed(std::string code, std::string name) { return Kind{Borrowed{std::move(code), std::move(name)}}; }
        bool operator==(const Kind&) const = default;
    };

    Kind kind = Kind::thirdSize();
    ChordShape shape;
    std::optional<ScaleResolution> spelledBy; // borrowed chords are spelled in their own scale
    std::optional<OpenKind> openKind;
    std::optional<ExtendedKind> extendedKind;

    std::string label(const ScaleResolution& resolution) const;
    StepContent content(const ChordBass& bass, const ScaleResolution& resolution) const;
    bool operator==(const RelatedChord&) const = default;
};

struct ScaleChords {
    ScaleChords() = delete;

    // One known chord quality.
    struct Candidate {
        std::string quality; // chord-mode quality text; empty for the major triad
        std::string label;   // shown after the root in a chord name
        ChordSteps steps;
    };

    // The known chord qualities, in their fixed order, built once.
    static const std::vector<Candidate>& candidates();
    // The candidates by their whole step lists (the earlier of two with equal steps).
    static const std::map<ChordSteps, const Candidate*>& candidatesBySteps();
    // The candidate of exactly these steps, or none.
    static const Candidate* candidate(const ChordSteps& steps);

    // Names.
    static std::string noteName(std::int64_t slot, const ScaleResolution& resolution);  // "bf"
    static std::string rootLabel(std::int64_t slot, const ScaleResolution& resolution); // "B♭"
    static std::string label(std::int64_t rootSlot, const ChordSteps& steps, std::optional<OpenKind> openKind,
                             std::optional<ExtendedKind> extendedKind, const ScaleResolution& resolution);
    static std::string suffix(const ChordSteps& steps, std::optional<OpenKind> openKind,
                              std::optional<ExtendedKind> extendedKind);
    static std::optional<std::string> triadWord(const ChordSteps& steps);
    static std::string joinWords(const std::string& word, const std::string& added);
    static std::string stepsText(const ChordSteps& steps);

    // Degree chords.
    static ChordSteps stack(const std::vector<std::int64_t>& slots, std::int64_t degree,
                            const std::vector<std::int64_t>& offsets);
    static std::vector<DegreeChord> degreeChords(const ScaleResolution& resolution, ChordSize size);
    static std::vector<RelatedChord> relatedChords(const DegreeChord& chord, const ScaleResolution& resolution);
    static std::string modeName(std::int64_t degree, const Scale& scale, const ScaleLibrary& library);
    static std::optional<Pitch> degreePitch(std::int64_t degree, bool descending, const Pitch& near, bool centred,
                                            const std::optional<ClosedRange<Pitch>>& within,
                                            const ScaleResolution& resolution);

    // Contents and voicings.
    static StepContent content(std::int64_t rootSlot, const ChordSteps& steps, const ChordBass& bass, bool asNotes,
                               const ScaleResolution& resolution);
    static std::vector<Pitch> rootPosition(std::int64_t rootSlot, const ChordSteps& steps,
                                           const std::optional<ScaleResolution>& resolution);
    static std::vector<Pitch> slashVoicing(std::int64_t bassSlot, std::int64_t rootSlot, const ChordSteps& steps,
                                           const std::optional<ScaleResolution>& resolution);
    static StepContent voicing(std::int64_t rootSlot, const ChordSteps& steps, ChordInversion inversion,
                               std::int64_t bassOctave, const std::optional<ClosedRange<Pitch>>& range,
                               const std::optional<ScaleResolution>& resolution);
    static StepContent voiceLed(std::int64_t rootSlot, const ChordSteps& steps,
                                const std::optional<std::vector<Pitch>>& previous,
                                const std::optional<ClosedRange<Pitch>>& range,
                                const std::optional<ScaleResolution>& resolution);
};

} // namespace ondrel::sketch

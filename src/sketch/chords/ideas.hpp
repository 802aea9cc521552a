#pragma once

// The ideas drawer of the bar grid: for whatever is selected (a note, a chord, a drum step,
// an empty step or a range), tabs of titled menus whose items each carry texts, a tone and
// the action the grid model performs when the item is chosen.

#include "sketch/chords/idea_tone.hpp"
#include "sketch/chords/scale_chords.hpp"
#include "sketch/values/drum_hit.hpp"
#include "sketch/model/closed_range.hpp"
#include "sketch/model/harmony_guide.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/model/scale_verdicts.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/pitch/pitch.hpp"
#include "sketch/model/step_content.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// A command on the selected range.
class RangeCommand {
public:
    struct Transform {
        sketch::Transform transform;
        bool operator==(const Transform&) const = default;
    };
    struct MakePhrase {
        bool operator==(const MakePhrase&) const = default;
    };
    struct UsePhrase {
        bool operator==(const UsePhrase&) const = default;
    };
    std::variant<Transform, MakePhrase, UsePhrase> value;

    static RangeCommand transform(sketch::Transform t) { return RangeCommand{Transform{std::move(t)}}; }
    static RangeCommand makePhrase() { return RangeCommand{MakePhrase{}}; }
    static RangeCommand usePhrase() { return RangeCommand{UsePhrase{}}; }
    bool operator==(const RangeCommand&) const = default;
};

// What choosing an idea does.
class IdeaAction {
public:
    struct Replace {
        StepContent content;
        bool operator==(const Replace&) const = default;
    };
    struct Enter {
        StepContent content;
        bool operator==(const Enter&) const = default;
    };
    struct ToggleHit {
        DrumHit hit;
        bool operator==(const ToggleHit&) const = default;
    };
    struct GraceNote {
        Pitch pitch;
        bool operator==(const GraceNote&) const = default;
    };
    struct Command {
        RangeCommand command;
        bool operator==(const Command&) const = default;
    };
    std::variant<Replace, Enter, ToggleHit, GraceNote, Command> value;

    static IdeaAction replace(StepContent content) { return IdeaAction{Replace{std::move(content)}}; }
    static IdeaAction enter(StepContent content) { return IdeaAction{Enter{std::move(content)}}; }
    static IdeaAction toggleHit(DrumHit hit) { return IdeaAction{ToggleHit{std::move(hit)}}; }
    static IdeaAction graceNote(Pitch pitch) { return IdeaAction{GraceNote{pitch}}; }
    static IdeaAction command(RangeCommand command) { return IdeaAction{Command{std::move(command)}}; }
    bool operator==(const IdeaAction&) const = default;
};

// One idea.
struct IdeaItem {
    std::string id;     // unique within its menu: "note.7", "range.invert"
    std::string title;
    std::string token;  // the written form of what it puts in; empty when none
    std::string short_; // a few words that qualify the title
    std::string detail;
    IdeaTone tone = IdeaTone::plain;
    bool isOn = false;
    std::string keyHint;
    std::string help;
    IdeaAction action = IdeaAction::command(RangeCommand::makePhrase());
    bool operator==(const IdeaItem&) const = default;
};

struct IdeaMenu {
    std::string id;
    std::string title;
    std::vector<IdeaItem> items;
    bool operator==(const IdeaMenu&) const = default;
};

struct IdeaTab {
    std::string id;
    std::string title;
    std::vector<IdeaMenu> sections;
    bool operator==(const IdeaTab&) const = default;
};

// What the drawer shows for one context.
struct IdeaRow {
    std::string label;
    std::vector<IdeaTab> tabs;

    // Two or more tabs, every one titled.
    bool showsTabs() const;
    // The menus of all tabs, tab by tab.
    std::vector<IdeaMenu> menus() const;
    bool operator==(const IdeaRow&) const = default;
};

// The values the idea builders look at.
struct IdeaContext {
    class Subject {
    public:
        struct Nothing {
            bool operator==(const Nothing&) const = default;
        };
        struct Range {
            bool operator==(const Range&) const = default;
        };
        struct Kept {
            bool operator==(const Kept&) const = default;
        };
        struct Continuation {
            bool operator==(const Continuation&) const = default;
        };
        struct Keyboard {
            bool operator==(const Keyboard&) const = default;
        };
        struct Selected {
            StepContent content;
            bool operator==(const Selected&) const = default;
        };
        struct Cursor {
            std::optional<StepContent> before;
            bool operator==(const Cursor&) const = default;
        };
        std::variant<Nothing, Range, Kept, Continuation, Keyboard, Selected, Cursor> value;

        static Subject nothing() { return Subject{Nothing{}}; }
        static Subject range() { return Subject{Range{}}; }
        static Subject kept() { return Subject{Kept{}}; }
        static Subject continuation() { return Subject{Continuation{}}; }
        static Subject keyboard() { return Subject{Keyboard{}}; }
        static Subject selected(StepContent content) { return Subject{Selected{std::move(content)}}; }
        static Subject cursor(std::optional<StepContent> before) { return Subject{Cursor{std::move(before)}}; }
        bool operator==(const Subject&) const = default;
    };

    TrackKind kind = TrackKind::notes;
    Subject subject = Subject::nothing();
    std::optional<ScaleResolution> resolution;
    std::optional<ClosedRange<Pitch>> range;        // where chords are voiced; none: the builders' default
    std::optional<Pitch> reference;                 // new notes are placed near it
    std::optional<std::vector<Pitch>> previousVoicing;
    ChordSize degreeSize = ChordSize::triad;
    std::optional<ChordInversion> inversion;        // none: voice leading decides
    std::int64_t bassOctave = 3;
    std::function<GuideVerdict(const Pitch&)> verdict;
    std::function<ChordScaleVerdict(const std::vector<Pitch>&)> chordVerdict;

    // The tone of a pitch in this context, with the explanation of its verdict.
    std::pair<IdeaTone, std::string> tone(const Pitch& pitch) const;
};

// A tab to assemble: its id, title and menus.
struct IdeaTabPlan {
    std::string id;
    std::string title;
    std::vector<IdeaMenu> menus;
};

struct IdeaSource {
    IdeaSource() = delete;

    // The row of the ideas drawer for a context.
    static IdeaRow row(const IdeaContext& context);

    // The drawer's fixed texts.
    static std::string nothingText();
    static std::string rangeText();
    static std::string keptText();
    static std::string continuationText();
    static std::string keyboardText();

    // The commands of a selected range.
    static std::vector<IdeaTab> rangeTabs();
    static IdeaItem sequenceItem(std::int64_t degrees);
    static IdeaItem transposeItem(std::int64_t quarterTones);
    static std::string amountName(std::int64_t slots);
    static std::string transformKey(const Transform& transform);

    // Shared texts and operations.
    static StepContent content(const std::vector<Pitch>& pitches);
    static std::string pitchLabel(const Pitch& pitch);
    static std::string pitchLabels(const std::vector<Pitch>& pitches);
    static std::string token(const StepContent& content);
    static std::string subjectName(const IdeaContext& context);
    static std::string help(const std::string& label, const IdeaAction& action, const IdeaContext& context);
    static IdeaAction action(const StepContent& content, const std::optional<StepContent>& subject);
    static std::string chordVerdictText(const std::optional<ChordScaleVerdict>& verdict, const IdeaContext& context,
                                        const std::string& fallback);
    static IdeaTone chordVerdictTone(const std::optional<ChordScaleVerdict>& verdict);
    // The tabs whose menus hold items, each with only those menus.
    static std::vector<IdeaTab> tabs(const std::vector<IdeaTabPlan>& plans);

    // The notes that can replace a selected note.
    static std::vector<IdeaItem> noteChoices(const Pitch& replacing, const IdeaContext& context);
    static std::string noteShort(const Pitch& candidate, const std::optional<Pitch>& reference,
                                 const IdeaContext& context);
    static std::string noteDetail(const Pitch& candidate, const std::optional<Pitch>& reference,
                                  const IdeaContext& context, const std::string& fallback);
    static std::string keyHint(const Pitch& candidate, const std::optional<Pitch>& reference,
                               const IdeaContext& context);

    // A selected chord: its inversions, octave moves, thinner forms and degree chords.
    static std::optional<ChordShape> degreeChord(const std::vector<Pitch>& matching, const IdeaContext& context);
    static std::optional<IdeaItem> voicingItem(const std::string& key, const std::string& label,
                                               const StepContent& content, const std::vector<Pitch>& replacing);
    static std::vector<IdeaItem> voicingItems(const std::vector<Pitch>& pitches, const IdeaContext& context);
    static std::vector<IdeaItem> thinOutItems(const std::vector<Pitch>& pitches);
    static std::string degreeLabel(const DegreeChord& chord, const std::optional<ChordScaleVerdict>& verdict);
    static std::vector<IdeaItem> degreeChordItems(const std::vector<Pitch>& replacing, const IdeaContext& context);

    // A selected note: notes above it, chords on it, grace notes before it.
    static std::vector<IdeaItem> aboveItems(const Pitch& pitch, const IdeaContext& context);
    static std::vector<IdeaItem> chordOnItems(const Pitch& pitch, const IdeaContext& context);
    static std::vector<IdeaItem> graceItems(const Pitch& pitch, const IdeaContext& context);
    static std::optional<ChordSteps> chordShape(const Pitch& on, ChordSize size, const IdeaContext& context);

    static IdeaRow selectedNoteRow(const StepContent& content, const IdeaContext& context);

    // A chords-track step.
    static IdeaRow chordStepRow(const std::optional<StepContent>& content, const IdeaContext& context);
    static std::optional<DegreeChord> degreeChord(const StepContent& soundingLike, const ScaleResolution& resolution);
    static bool soundsAlike(const StepContent& a, const StepContent& b);

    // An empty notes step, a drum step and the "again" ideas.
    static IdeaRow emptyStepRow(const std::optional<StepContent>& before, const IdeaContext& context);
    static std::vector<IdeaItem> insertNoteItems(const std::optional<Pitch>& reference, const IdeaContext& context);
    static std::optional<std::vector<IdeaItem>> againItems(const std::optional<StepContent>& before,
                                                           const IdeaContext& context);
    static IdeaRow drumStepRow(const std::optional<StepContent>& content);

    // Degree chords as items.
    static IdeaItem degreeChordItem(const DegreeChord& chord, const ScaleResolution& resolution,
                                    const IdeaContext& context, bool descending,
                                    const std::optional<StepContent>& current);
    static std::vector<IdeaItem> emptyStepDegreeChordItems(const IdeaContext& context,
                                                           const std::optional<std::vector<Pitch>>& voicing);
};

} // namespace ondrel::sketch

#pragma once

// The editable view of a song's form: sections with bar counts, repeats and
// endings, a roadmap, a pickup and commands after the last bar. It turns into
// a Form and is read back from one.

#include "sketch/values/duration.hpp"
#include "sketch/model/form.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/model/key.hpp"
#include "sketch/model/meter.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/model/uuid.hpp"

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// A command written inside a section, `offset` written bars after its first.
struct SectionCommand {
    std::int64_t offset = 0;
    std::string text;

    bool operator==(const SectionCommand&) const = default;
};

// One bar inside a section: run 0 is the body, run k the k-th ending.
struct RunBar {
    std::int64_t run = 0;
    std::int64_t offset = 0;

    auto operator<=>(const RunBar&) const = default;
};

struct SectionSpec {
    UUID id;
    std::optional<std::string> label;
    std::int64_t barCount = 4;
    Meter meter{4, 4};
    Tempo tempo;
    std::optional<Key> key;
    std::int64_t repeatCount = 1;
    std::vector<std::int64_t> endings;
    std::vector<SectionCommand> commands;
    std::map<RunBar, Fraction> ownLengths;

    // The body and every ending.
    std::int64_t writtenBarCount() const;

    bool operator==(const SectionSpec&) const = default;
};

// The playing route over the written bars.
class Roadmap {
public:
    struct DcAlFine {
        std::int64_t fineAfterBar = 0;
        bool operator==(const DcAlFine&) const = default;
    };
    struct DsAlCoda {
        std::int64_t segnoBar = 0;
        std::int64_t endingBar = 0;
        std::int64_t codaSection = 0;
        bool operator==(const DsAlCoda&) const = default;
    };
    struct None {
        bool operator==(const None&) const = default;
    };
    struct Fine {
        bool operator==(const Fine&) const = default;
    };

    std::variant<DcAlFine, DsAlCoda, None, Fine> value = None{};

    static Roadmap dcAlFine(std::int64_t fineAfterBar) { return Roadmap{DcAlFine{fineAfterBar}}; }
    static Roadmap dsAlCoda(std::int64_t segnoBar, std::int64_t endingBar, std::int64_t codaSection) {
        return Roadmap{DsAlCoda{segnoBar, endingBar, codaSection}};
    }
    static Roadmap none() { return Roadmap{None{}}; }
    static Roadmap fine() { return Roadmap{Fine{}}; }

    bool operator==(const Roadmap&) const = default;
};

// Why a specification cannot become a form.
class FormSpecError : public std::exception {
public:
    struct EmptySection { std::int64_t section; bool operator==(const EmptySection&) const = default; };
    struct EmptyLabel { std::int64_t section; bool operator==(const EmptyLabel&) const = default; };
    struct InvalidRepeatCount {
        std::int64_t section;
        std::int64_t count;
        bool operator==(const InvalidRepeatCount&) const = default;
    };
    struct EndingsWithoutRepeat { std::int64_t section; bool operator==(const EndingsWithoutRepeat&) const = default; };
    struct EmptyEnding {
        std::int64_t section;
        std::int64_t ending;
        bool operator==(const EmptyEnding&) const = default;
    };
    struct InvalidRoadmap { std::string reason; bool operator==(const InvalidRoadmap&) const = default; };
    struct OwnLengthOutsideRun { std::int64_t section; bool operator==(const OwnLengthOutsideRun&) const = default; };
    struct InvalidForm { ModelError error; bool operator==(const InvalidForm&) const = default; };
    struct NoSections { bool operator==(const NoSections&) const = default; };
    struct NothingPlays { bool operator==(const NothingPlays&) const = default; };

    using Value = std::variant<EmptySection, EmptyLabel, InvalidRepeatCount, EndingsWithoutRepeat, EmptyEnding,
                               InvalidRoadmap, OwnLengthOutsideRun, InvalidForm, NoSections, NothingPlays>;
    Value value;

    explicit FormSpecError(Value v);

    static FormSpecError emptySection(std::int64_t s) { return FormSpecError(EmptySection{s}); }
    static FormSpecError emptyLabel(std::int64_t s) { return FormSpecError(EmptyLabel{s}); }
    static FormSpecError invalidRepeatCount(std::int64_t s, std::int64_t c) { return FormSpecError(InvalidRepeatCount{s, c}); }
    static FormSpecError endingsWithoutRepeat(std::int64_t s) { return FormSpecError(EndingsWithoutRepeat{s}); }
    static FormSpecError emptyEnding(std::int64_t s, std::int64_t e) { return FormSpecError(EmptyEnding{s, e}); }
    static FormSpecError invalidRoadmap(std::string reason) { return FormSpecError(InvalidRoadmap{std::move(reason)}); }
    static FormSpecError ownLengthOutsideRun(std::int64_t s) { return FormSpecError(OwnLengthOutsideRun{s}); }
    static FormSpecError invalidForm(ModelError e) { return FormSpecError(InvalidForm{std::move(e)}); }
    static FormSpecError noSections() { return FormSpecError(NoSections{}); }
    static FormSpecError nothingPlays() { return FormSpecError(NothingPlays{}); }

    // The sentence shown to the user.
    std::string description() const;
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const FormSpecError& other) const { return value == other.value; }

private:
    std::string text_;
};

struct FormSpec {
    // A run of written bars.
    struct RunSpan {
        std::int64_t first = 1;
        std::int64_t count = 0;
        bool operator==(const RunSpan&) const = default;
    };
    // Where one section lies in the written bars.
    struct SectionLayout {
        std::int64_t start = 1;
        std::int64_t lead = 0;
        std::vector<RunSpan> runs; // the body, then each ending
        std::int64_t end = 1;
        bool operator==(const SectionLayout&) const = default;
    };
    struct Placement {
        std::int64_t index = 0;
        std::int64_t start = 1;
        std::int64_t end = 1;
        std::int64_t lead = 0;
        bool operator==(const Placement&) const = default;
    };

    // One repeat found in a skeleton: its count, the bars directly in its body
    // and the bar counts of the endings of its first alternative.
    struct RepeatInfo {
        std::int64_t count = 2;
        std::int64_t body = 0;
        std::vector<std::int64_t> endings;
        bool operator==(const RepeatInfo&) const = default;
    };

    static constexpr std::int64_t barLimit = 64;
    static constexpr std::int64_t repeatLimit = 8;

    std::vector<SectionSpec> sections;
    Roadmap roadmap;
    std::optional<Duration> pickup;
    std::vector<std::string> trailingCommands;

    // Throws FormSpecError on the first failing check.
    void validate() const;
    // Written bars in all, the pickup bar included.
    std::int64_t barCount() const;
    std::vector<Placement> placements() const;
    std::vector<SectionLayout> sectionLayouts() const;
    std::vector<std::int64_t> sectionStartBars() const;
    // The first letter A...Z that no section carries as its label.
    std::optional<std::string> nextSectionLabel() const;

    UUID insertSection(std::int64_t at);
    UUID addSection(std::optional<std::int64_t> after);
    std::optional<UUID> duplicateSection(std::int64_t at);
    // Removes the sections at the indices, unless that would remove them all.
    // Indices outside the list are refused with std::out_of_range.
    void removeSections(const std::set<std::int64_t>& atOffsets);

    // The song's form; throws FormSpecError.
    Form makeForm() const;
    // The skeleton items of written bars first...last; throws FormSpecError.
    std::vector<SkeletonItem> items(std::int64_t from, std::int64_t through,
                                    std::optional<std::int64_t> omittingHeadOf = std::nullopt) const;
    std::vector<SkeletonItem> sectionHead(std::int64_t index) const;

    // The specification of a form, when building it again gives the same form.
    static std::optional<FormSpec> fromForm(const Form& form);
    // The specification a form describes; none when a part of it has no place.
    static std::optional<FormSpec> read(const Form& form);
    static std::optional<Roadmap> roadmapOf(const Form& form);
    static void collectRepeats(const std::vector<SkeletonItem>& items, std::map<std::int64_t, RepeatInfo>& into);
    // The form as two forms are compared: no section marks, bar ranges joined,
    // no tempo marks.
    static Form comparable(const Form& form);

    // Old written bar to new written bar, following sections by id.
    std::map<std::int64_t, std::int64_t> barMap(const FormSpec& from) const;
    // The sentence naming the one change from `from`, when there is one.
    std::optional<std::string> changeSummary(const FormSpec& from) const;
    // The key in force at each section.
    std::vector<std::optional<Key>> resolvedKeys() const;
    // This specification with its first section given the key it opened
    // with before, when it has none of its own.
    FormSpec keepingOpeningKey(const FormSpec& from) const;

    bool operator==(const FormSpec&) const = default;
};

std::vector<SkeletonItem> stripSectionMarks(const std::vector<SkeletonItem>& items);

} // namespace ondrel::sketch

#pragma once

// What every source edit planner returns: a few text replacements with the marks and texts
// the re-read text must keep, how to place the selection afterwards and the sentence that
// says what was done; and the verified result of a command.

#include "sketch/reader/parse_result.hpp"
#include "sketch/sourcemap/source_map.hpp"
#include "sketch/values/int_range.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondrel::sketch {

// One replacement in the text a plan was made for; an empty range is a pure insertion.
struct SourceReplacement {
    IntRange range; // UTF-16 offsets into the old text
    std::string text;

    // The text with the replacements (ascending, not overlapping) applied; unpaired
    // surrogates left behind become U+FFFD.
    static std::string apply(const std::vector<SourceReplacement>& replacements, std::string_view text);
    static std::u16string apply(const std::vector<SourceReplacement>& replacements, std::u16string_view units);
    // An offset of the old text carried into the new text.
    static std::int64_t map(std::int64_t offset, const std::vector<SourceReplacement>& replacements);
    // Where the text of replacement `index` begins in the new text.
    static std::int64_t start(std::size_t index, const std::vector<SourceReplacement>& replacements);
    // One replacement doing the work of all of them; none when there are none.
    static std::optional<SourceReplacement> combined(const std::vector<SourceReplacement>& replacements,
                                                     std::string_view text);

    bool operator==(const SourceReplacement&) const = default;
};

struct InsertPlan {
    // A mark the re-read text must carry on an event.
    struct Expectation {
        EventID event;
        std::string mark;
        bool operator==(const Expectation&) const = default;
    };

    // How the selection is placed after the edit.
    class SelectionPlan {
    public:
        // A caret at the head of the first note or chord after the event, in the new text.
        struct NextNote {
            EventID after;
            bool operator==(const NextNote&) const = default;
        };
        // A range relative to the start of one replacement's new text.
        struct Inside {
            std::size_t replacement = 0;
            IntRange range;
            bool operator==(const Inside&) const = default;
        };
        // The old selection carried over the replacements.
        struct Mapped {
            bool operator==(const Mapped&) const = default;
        };
        std::variant<NextNote, Inside, Mapped> value;
        static SelectionPlan nextNote(EventID after) { return SelectionPlan{NextNote{std::move(after)}}; }
        static SelectionPlan inside(std::size_t replacement, IntRange range) {
            return SelectionPlan{Inside{replacement, range}};
        }
        static SelectionPlan mapped() { return SelectionPlan{Mapped{}}; }
        bool operator==(const SelectionPlan&) const = default;
    };

    std::vector<SourceReplacement> replacements; // ascending, not overlapping
    SelectionPlan selection = SelectionPlan::mapped();
    std::string message;
    std::vector<Expectation> expectations;
    std::vector<std::string> written;                     // texts the writer must keep
    std::function<bool(const ParseResult& reread)> check; // a finer test of the re-read text
};

// The verified result of a source command.
struct SourceEdit {
    std::vector<SourceReplacement> replacements; // as planned, in the old text
    IntRange selection;                          // UTF-16 offsets in the new text
    std::string message;
    std::string text; // the whole new text

    bool operator==(const SourceEdit&) const = default;
};

// The number of findings that say the next write would drop something.
std::int64_t willBeDroppedCount(const ParseResult& parse);

// Typed text made fit to stand between double quotes of the dialect: a backslash before
// every double quote and backslash, a space for every line break.
std::string escapeMarkupText(std::string_view text);

} // namespace ondrel::sketch

#pragma once

// The editorial commands: marks and notes put in parentheses or taken out of them,
// accidentals shown as cautionary, and a remark attached to a note as a footnote.

#include "sketch/planners/insert_context.hpp"
#include "sketch/planners/insert_plan.hpp"
#include "sketch/planners/source_command.hpp"

#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct EditorialPlanner {
    EditorialPlanner() = delete;

    // One written pitch of a selected note, for the cautionary-accidental command.
    struct Word {
        IntRange range; // a trailing "?" or "!" included
        bool shown = false;
        bool operator==(const Word&) const = default;
    };

    static InsertPlan plan(SourceCommand::Editorial command, const InsertContext& context);
    static std::optional<std::string> disabledReason(SourceCommand::Editorial command, const InsertContext& context);

    static InsertPlan parenthesiseMarks(const std::vector<LocatedEvent>& events, const InsertContext& context);
    static InsertPlan parenthesiseNotes(const std::vector<LocatedEvent>& events, const InsertContext& context);
    static InsertPlan cautionaryAccidentals(const std::vector<LocatedEvent>& events, const InsertContext& context);
    static InsertPlan remark(const LocatedEvent& event, const InsertContext& context);
    // The "\parenthesize" written before an event, with one space after it.
    static std::optional<IntRange> parenthesizeCommand(const LocatedEvent& event, const InsertContext& context);
};

} // namespace ondrel::sketch

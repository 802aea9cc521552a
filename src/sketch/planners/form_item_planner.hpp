#pragma once

// Bar lines, text marks, tempo texts and free-time bars: items of the form, written by
// changing the parsed song's form and replacing the whole form block with what the writer
// writes for it.

#include "sketch/model/song.hpp"
#include "sketch/planners/insert_context.hpp"
#include "sketch/planners/insert_plan.hpp"
#include "sketch/planners/source_command.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::sketch {

struct FormItemPlanner {
    FormItemPlanner() = delete;

    static InsertPlan plan(const SourceCommand& command, const InsertContext& context);
    static InsertPlan barLine(SourceCommand::BarLine style, std::int64_t afterBar, const Song& song,
                              const InsertContext& context);
    static InsertPlan textMark(std::int64_t atBar, const Song& song, const InsertContext& context);
    static InsertPlan tempoText(std::int64_t atBar, const Song& song, const InsertContext& context);
    static InsertPlan freeTime(std::int64_t bar, const Song& song, const InsertContext& context);
    // The typed text, untrimmed; refuses with "Enter some text first." when it is blank.
    static std::string requiredText(const InsertContext& context);
    // The whole form block replaced by the one the writer writes for the changed song.
    static SourceReplacement formReplacement(const Song& song, const InsertContext& context);
};

// Why the form already draws a bar line after a bar, or none.
std::optional<std::string> barLineConflict(const Form& form, std::int64_t afterBar);

} // namespace ondrel::sketch

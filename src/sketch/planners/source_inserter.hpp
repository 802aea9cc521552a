#pragma once

// The one road by which a source command changes sketch text: it plans the command, applies
// the plan to a copy of the text, reads the copy again and refuses what the reader or the
// writer would not keep. Beside it stand the questions the source editor asks while the
// selection moves: which commands are available, help lines, the chord-names note and the
// phrase menu.

#include "sketch/planners/insert_context.hpp"
#include "sketch/planners/insert_plan.hpp"
#include "sketch/planners/phrase_planner.hpp"
#include "sketch/planners/source_command.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::sketch {

struct Song;

// A verified edit or the sentence why there is none.
class SourceResult {
public:
    std::variant<SourceEdit, SourceRefusal> value;

    SourceResult(SourceEdit edit) : value(std::move(edit)) {}          // NOLINT: the success case
    SourceResult(SourceRefusal refusal) : value(std::move(refusal)) {} // NOLINT: the failure case

    bool isSuccess() const { return std::holds_alternative<SourceEdit>(value); }
    const SourceEdit* edit() const { return std::get_if<SourceEdit>(&value); }
    const SourceRefusal* refusal() const { return std::get_if<SourceRefusal>(&value); }
    bool operator==(const SourceResult&) const = default;
};

struct SourceInserter {
    SourceInserter() = delete;

    // Runs a command at a selection (UTF-16 offsets, clamped to the text) with a placement
    // direction and the typed text of a command that asks for one.
    static SourceResult edit(const SourceCommand& command, const ParseResult& parse, IntRange selection,
                             SourceDirection direction, const std::optional<std::string>& input);
    // Runs a phrase command, always with the neutral direction.
    static SourceResult performPhrase(const PhraseCommand& command, const ParseResult& parse, IntRange selection,
                                      const std::optional<std::string>& input);
    // The plan of a command's planner; throws SourceRefusal.
    static InsertPlan plan(const SourceCommand& command, const InsertContext& context);

    // Applies a plan to a copy of the text, re-reads and verifies it.
    static SourceResult apply(const InsertPlan& plan, const InsertContext& context);
    static IntRange newSelection(const InsertPlan& plan, const InsertContext& context, const ParseResult& reread);
    // " Now kept as written and read-only in the grid: ..." for bars that newly hold their
    // written text; empty when there are none.
    static std::string keptAsWrittenNote(const std::optional<Song>& oldSong, const std::optional<Song>& newSong);

    // Availability and help of the Source menu.
    static SourceAvailability availability(const SourceCommand& command, const ParseResult& parse,
                                           IntRange selection);
    static std::optional<std::string> help(const SourceCommand& command, const ParseResult& parse,
                                           IntRange selection);
    static std::optional<std::string> note(const ParseResult& parse, std::int64_t at);
    static SourceAvailability phraseAvailability(const PhraseCommand& command, const ParseResult& parse,
                                                 IntRange selection);
    static std::vector<PhraseChoice> phraseChoices(const ParseResult& parse, IntRange selection);
    static std::optional<std::string> phraseName(const ParseResult& parse, IntRange selection);
};

} // namespace ondrel::sketch

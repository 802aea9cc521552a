#pragma once

#include "sketch/edit/song_edit_command.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/syntax/findings.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::engine {

// What a document session answers to a change.
class EditResult {
public:
    // The change was written into the text.
    struct Applied {
        sketch::EditOutcome outcome;
        bool operator==(const Applied&) const = default;
    };
    // Nothing was done: the session has no current song; the findings of severity error of
    // the current parse.
    struct Stale {
        std::vector<sketch::Finding> findings;
        bool operator==(const Stale&) const = default;
    };
    // Nothing was written yet: writing the song back would change hand-written text.
    struct NeedsRewriteConfirmation {
        std::vector<std::string> losses;
        bool operator==(const NeedsRewriteConfirmation&) const = default;
    };
    // The change was refused, or a replacement text did not read.
    struct Failed {
        sketch::GridError error;
        bool operator==(const Failed&) const = default;
    };
    // The change left the song (or the text) as it was; nothing was recorded.
    struct NoChange {
        bool operator==(const NoChange&) const = default;
    };

    std::variant<Applied, Stale, NeedsRewriteConfirmation, Failed, NoChange> value;

    static EditResult applied(sketch::EditOutcome outcome) { return EditResult{Applied{std::move(outcome)}}; }
    static EditResult stale(std::vector<sketch::Finding> findings) { return EditResult{Stale{std::move(findings)}}; }
    static EditResult needsRewriteConfirmation(std::vector<std::string> losses) {
        return EditResult{NeedsRewriteConfirmation{std::move(losses)}};
    }
    static EditResult failed(sketch::GridError error) { return EditResult{Failed{std::move(error)}}; }
    static EditResult noChange() { return EditResult{NoChange{}}; }

    bool isApplied() const { return std::holds_alternative<Applied>(value); }
    // The sentence shown for a result that was not applied; none for applied and noChange.
    std::optional<std::string> message() const;

    static constexpr const char* staleMessage = "The text has errors; fix them first.";
    static constexpr const char* rewriteMessage =
        "The file holds content a rewrite would drop; the user has to agree first.";
    static constexpr const char* refusedMessage = "That edit was refused.";

    bool operator==(const EditResult&) const = default;
};

} // namespace ondrel::engine

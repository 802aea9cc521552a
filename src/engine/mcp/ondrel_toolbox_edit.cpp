// The one path every edit tool runs through: the document, the user's permission, the plan
// of the tool, one change through the document's session, and the answer the assistant
// reads.

#include "engine/mcp/ondrel_toolbox.hpp"
#include "sketch/pitch/blank_trimming.hpp"
#include "sketch/text/joined.hpp"

#include <chrono>

namespace ondrel::engine::mcp {

struct OndrelToolbox::EditPlan {
    // One or more commands applied as one change, or a whole new text.
    std::vector<sketch::SongEditCommand> commands;
    bool keepNotes = false;
    std::optional<std::string> text;
    std::string title;
    std::string summary;
};

std::string OndrelToolbox::editTitle(const std::string& name) {
    std::string title = name;
    for (char& c : title) {
        if (c == '_') {
            c = ' ';
        }
    }
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z') {
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
    }
    return title;
}

std::string OndrelToolbox::sentence(const std::string& text) {
    std::string trimmed = sketch::trimmed(text, true);
    if (trimmed.empty()) {
        return trimmed;
    }
    const char last = trimmed.back();
    if (last == '.' || last == '!' || last == '?') {
        return trimmed;
    }
    return trimmed + ".";
}

OndrelToolbox::EditPlan OndrelToolbox::plan(const std::string& name, const ToolArguments& arguments,
                                            const sketch::Song& song) {
    const bool keepNotes = arguments.boolean("keep_notes", false);
    EditPlan result;
    result.title = editTitle(name);
    if (name == "write_bars") {
        const auto& track = song.tracks[trackIndex(song, arguments, "track")].variableName;
        const std::int64_t from = arguments.integer("from", 1, 100000);
        std::string text = arguments.requiredString("text");
        result.commands.push_back(sketch::SongEditCommand::replaceBars(track, from, std::move(text)));
        result.keepNotes = keepNotes;
        return result;
    }
    if (name == "set_grid") {
        std::string grid = arguments.requiredString("grid");
        const auto& track = song.tracks[trackIndex(song, arguments, "track")].variableName;
        const auto [from, to] = arguments.barRange();
        result.commands.push_back(sketch::SongEditCommand::setGrid(std::move(grid), track, sketch::BarRange{from, to}));
        return result;
    }
    if (name == "quantise") {
        const auto& track = song.tracks[trackIndex(song, arguments, "track")].variableName;
        const std::int64_t bar = arguments.integer("bar", 1, 100000);
        result.commands.push_back(sketch::SongEditCommand::quantise(track, bar, arguments.requiredString("grid")));
        return result;
    }
    if (name == "replace_sketch") {
        result.text = arguments.requiredString("text");
        result.summary = "Replaced the sketch text";
        return result;
    }
    if (editToolNames().contains(name)) {
        throw ToolError("The tool \"" + name + "\" is not available in this version of Ondrel. Nothing was changed.");
    }
    throw ToolError("There is no tool called \"" + name + "\".");
}

void OndrelToolbox::recordRefusal(DocumentSession& session, const std::string& title, const std::string& text) const {
    session.activity().recordRefused(EditOrigin::claude(clientName()), title, text, std::chrono::system_clock::now());
}

void OndrelToolbox::runEdit(const std::string& name, const ToolArguments& arguments, Finish finish) {
    const auto lookup = document(arguments);
    const std::string title = editTitle(name);
    const EditOrigin origin = EditOrigin::claude(clientName());
    if (!editsAllowed()) {
        recordRefusal(*lookup.session, title, claudeEditingRefusal());
        throw ToolError(claudeEditingRefusal());
    }
    auto self = shared_from_this();
    std::weak_ptr<DocumentSession> weakSession = lookup.session;
    lookup.session->waitForParse([self, name, arguments, title, origin, weakSession,
                                  finish = std::move(finish)](const sketch::ParseResult&) mutable {
        const auto session = weakSession.lock();
        if (!session) {
            finish(ToolError("The document is not open in Ondrel any more. Nothing was changed."));
            return;
        }
        try {
            if (!session->song() || session->isStale()) {
                const auto result = session->apply(
                    SessionChange::closure(title, [](const sketch::Song& song) { return song; }), origin);
                answer(result, session, std::move(finish));
                return;
            }
            EditPlan planned;
            try {
                planned = plan(name, arguments, *session->song());
            } catch (const ToolError& refusal) {
                if (refusal.isInsertRefusal) {
                    self->recordRefusal(*session, title, refusal.message);
                }
                throw;
            }
            if (planned.text) {
                answer(session->replaceText(*planned.text, planned.title, planned.summary, origin), session,
                       std::move(finish));
            } else {
                // Every plan built here holds one command; the session names its undo step.
                answer(session->apply(SessionChange::command(planned.commands.front(), planned.keepNotes), origin),
                       session, std::move(finish));
            }
        } catch (const ToolError& failure) {
            finish(failure);
        } catch (const std::exception& failure) {
            finish(ToolError(failure.what()));
        }
    });
}

void OndrelToolbox::answer(const EditResult& result, const std::shared_ptr<DocumentSession>& session, Finish finish) {
    if (const auto* stale = std::get_if<EditResult::Stale>(&result.value)) {
        finish(ToolError("The sketch's text has errors, so edits are refused until they are fixed in Ondrel. Nothing "
                         "was changed.\n" +
                         sketch::text::joined(findingLines(stale->findings, 200), "\n")));
        return;
    }
    if (const auto* rewrite = std::get_if<EditResult::NeedsRewriteConfirmation>(&result.value)) {
        finish(ToolError("This edit rewrites the file, which would drop:\n- " +
                         sketch::text::joined(rewrite->losses, "\n- ") +
                         "\nThe user confirms that once in Ondrel (any edit in the window asks); after that Claude's "
                         "edits apply. Nothing was changed."));
        return;
    }
    if (const auto* failed = std::get_if<EditResult::Failed>(&result.value)) {
        std::string text = failed->error.errorDescription();
        if (text.empty()) {
            text = EditResult::refusedMessage;
        }
        finish(ToolError(text + " Nothing was changed."));
        return;
    }
    if (std::holds_alternative<EditResult::NoChange>(result.value)) {
        finish(Texts{"No change: the sketch already reads that way."});
        return;
    }
    const auto& outcome = std::get<EditResult::Applied>(result.value).outcome;
    std::vector<std::string> lines{"Done: " + sentence(outcome.summary) +
                                   " It is one undo step in Ondrel (Cmd-Z) and is listed in the Activity tab."};
    if (outcome.followReport && !outcome.followReport->isEmpty()) {
        lines.push_back("Following the harmony: " + outcome.followReport->summary());
    }
    if (outcome.rebarReport && !outcome.rebarReport->isEmpty()) {
        std::vector<std::string> rest;
        for (auto& line : outcome.rebarReport->lines()) {
            if (outcome.summary.find(line) == std::string::npos) {
                rest.push_back(std::move(line));
            }
        }
        if (!rest.empty()) {
            lines.push_back((outcome.rebarReport->sections.empty() ? "Also: " : "Re-bar: ") +
                            sentence(sketch::text::joined(rest, " \xC2\xB7 ")));
        }
    }
    if (outcome.phraseChange) {
        lines.push_back("Phrase: " + sentence(outcome.phraseChange->summary()));
    }
    session->waitForParse([lines = std::move(lines), finish = std::move(finish)](const sketch::ParseResult& parse) mutable {
        const auto findings = findingLines(parse.findings, 200);
        if (findings.empty()) {
            lines.push_back("Findings: none.");
        } else {
            lines.push_back("Findings (" + std::to_string(parse.findings.size()) + "):\n" +
                            sketch::text::joined(findings, "\n"));
        }
        finish(Texts{sketch::text::joined(lines, "\n")});
    });
}

} // namespace ondrel::engine::mcp

// The read tools that need only the session: the list of open documents, a sketch's text
// with its findings, the reading rule of the song-reading tools, and the reference texts.

#include "engine/mcp/ondrel_toolbox.hpp"
#include "sketch/text/joined.hpp"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace ondrel::engine::mcp {

using nlohmann::json;

std::optional<std::string> OndrelToolbox::editBlockedReason(const OpenDocumentEntry& entry) const {
    if (!editsAllowed()) {
        return "Editing by Claude is off in Ondrel's Settings (Claude section).";
    }
    const auto session = entry.session.lock();
    if (!session) {
        return "The window is closed.";
    }
    if (!session->hasCurrentSong()) {
        return "The text has errors; they must be fixed in Ondrel first (see get_sketch).";
    }
    return std::nullopt;
}

json OndrelToolbox::documentSummary(const OpenDocumentEntry& entry) const {
    const auto session = entry.session.lock();
    json summary{{"id", entry.id.uuidString()},
                 {"title", entry.title()},
                 {"changed_since_opened", session != nullptr && session->text() != entry.openedText}};
    const auto reason = editBlockedReason(entry);
    summary["editable"] = !reason.has_value();
    if (reason) {
        summary["edit_blocked_reason"] = *reason;
    }
    if (const auto document = entry.document.lock()) {
        if (const auto url = document->fileURL()) {
            summary["file"] = url->path().filename().string();
        }
    }
    return summary;
}

std::string OndrelToolbox::listDocuments() {
    json documents = json::array();
    for (const auto& entry : registry->entries()) {
        documents.push_back(documentSummary(entry));
    }
    return jsonText(json{{"documents", std::move(documents)}});
}

void OndrelToolbox::getSketch(const ToolArguments& arguments, Finish finish) {
    const auto lookup = document(arguments);
    lookup.session->waitForParse([finish = std::move(finish)](const sketch::ParseResult& parse) {
        std::string findings = "Findings (" + std::to_string(parse.findings.size()) + "): ";
        if (parse.findings.empty()) {
            findings += "none";
        } else {
            findings += "\n" + sketch::text::joined(findingLines(parse.findings, 200), "\n");
        }
        finish(Texts{parse.text, std::move(findings)});
    });
}

const sketch::Song& OndrelToolbox::readableSong(const DocumentSession& session) {
    if (!session.song()) {
        throw ToolError(
            "This sketch has never read cleanly, so there is no song to read. Use get_sketch for its text and "
            "findings.");
    }
    return *session.song();
}

std::string OndrelToolbox::withStaleNote(const DocumentSession& session, const json& answer) {
    std::string text = jsonText(answer);
    if (session.isStale()) {
        return "Note: the text has errors; this describes the last version that read cleanly.\n" + text;
    }
    return text;
}

const std::vector<std::string>& OndrelToolbox::referenceFiles() {
    static const std::vector<std::string> files{"dialect.md", "checklist.md", "techniques.md", "scales.md"};
    return files;
}

std::optional<std::string> OndrelToolbox::referenceTitle(const std::string& file) {
    static const std::map<std::string, std::string> titles{
        {"dialect.md", "Sketch dialect reference"},
        {"checklist.md", "Sketch checklist"},
        {"techniques.md", "Sketch techniques"},
        {"scales.md", "Scale reference"},
    };
    if (const auto found = titles.find(file); found != titles.end()) {
        return found->second;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> OndrelToolbox::referenceURL(const std::string& file) const {
    for (const auto& candidate : {bundle / "SkillReference" / file, bundle / file}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string OndrelToolbox::insertCategoryLine(sketch::SourceCommand::Category category) {
    std::vector<std::string> titles;
    for (const auto& command : sketch::SourceCommand::commands(category)) {
        titles.push_back(command.title());
    }
    return sketch::title(category) + ": " + sketch::text::joined(titles, ", ");
}

const std::string& OndrelToolbox::insertItemsText() {
    static const std::string text = [] {
        std::vector<std::string> parts;
        for (const auto category : sketch::SourceCommand::insertMenu()) {
            parts.push_back(insertCategoryLine(category));
        }
        return sketch::text::joined(parts, "; ");
    }();
    return text;
}

} // namespace ondrel::engine::mcp

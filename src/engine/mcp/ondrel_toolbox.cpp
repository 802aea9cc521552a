#include "engine/mcp/ondrel_toolbox.hpp"

#include "sketch/clips/editorial_kind.hpp"
#include "sketch/model/track_presets.hpp"
#include "sketch/text/joined.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

namespace ondrel::engine::mcp {

using nlohmann::json;

json ToolResult::json() const {
    nlohmann::json content = nlohmann::json::array();
    for (const auto& text : texts) {
        content.push_back({{"type", "text"}, {"text", text}});
    }
    return {{"content", std::move(content)}, {"isError", isError}};
}

const std::string& OndrelToolbox::claudeEditingRefusal() {
    static const std::string text =
        "Editing by Claude is off. Turn on \"Allow Claude to edit open sketches\" in Ondrel's Settings (Claude "
        "section). Nothing was changed.";
    return text;
}

OndrelToolbox::OndrelToolbox(std::shared_ptr<OpenDocuments> registry, std::function<std::string()> clientName,
                             std::function<bool()> editsAllowed, std::function<InstrumentResolver()> library,
                             std::filesystem::path referenceBundle)
    : registry(std::move(registry)),
      clientName(std::move(clientName)),
      editsAllowed(std::move(editsAllowed)),
      library(std::move(library)),
      bundle(std::move(referenceBundle)) {}

void OndrelToolbox::call(const std::string& name, const std::optional<json>& arguments,
                         std::function<void(ToolResult)> done) {
    const ToolArguments read(arguments.value_or(json::object()));
    try {
        run(name, read, [done](Outcome outcome) {
            if (auto* texts = std::get_if<Texts>(&outcome)) {
                done(ToolResult{std::move(*texts), false});
            } else {
                done(ToolResult{{std::get<ToolError>(outcome).message}, true});
            }
        });
    } catch (const ToolError& failure) {
        done(ToolResult{{failure.message}, true});
    } catch (const std::exception& failure) {
        done(ToolResult{{failure.what()}, true});
    }
}

void OndrelToolbox::run(const std::string& name, const ToolArguments& arguments, Finish finish) {
    if (name == "get_sketch") {
        getSketch(arguments, std::move(finish));
        return;
    }
    dispatch(name, arguments, std::move(finish));
}

void OndrelToolbox::dispatch(const std::string& name, const ToolArguments& arguments, Finish finish) {
    if (name == "list_documents") {
        finish(Texts{listDocuments()});
        return;
    }
    if (name == "describe_song") {
        describeSong(arguments, std::move(finish));
        return;
    }
    using Reader = std::string (OndrelToolbox::*)(const ToolArguments&) const;
    static const std::array<std::pair<std::string_view, Reader>, 7> readers{{
        {"read_bars", &OndrelToolbox::readBars},
        {"grid_options", &OndrelToolbox::gridOptions},
        {"scale_guide", &OndrelToolbox::scaleGuide},
        {"degree_chords", &OndrelToolbox::degreeChords},
        {"phrase_advice", &OndrelToolbox::phraseAdvice},
        {"transform_advice", &OndrelToolbox::transformAdvice},
        {"list_remarks", &OndrelToolbox::listRemarks},
    }};
    for (const auto& [tool, reader] : readers) {
        if (name == tool) {
            finish(Texts{(this->*reader)(arguments)});
            return;
        }
    }
    if (editToolNames().contains(name)) {
        runEdit(name, arguments, std::move(finish));
        return;
    }
    for (const auto& tool : readTools()) {
        if (tool["name"] == name) {
            // A read tool of the catalogue whose handler this build does not have yet.
            throw ToolError("The tool \"" + name + "\" is not available in this version of Ondrel.");
        }
    }
    throw ToolError("There is no tool called \"" + name + "\".");
}

OndrelToolbox::DocumentLookup OndrelToolbox::document(const ToolArguments& arguments) const {
    const std::string text = arguments.requiredString("document");
    if (const auto id = sketch::UUID::fromUuidString(text)) {
        if (auto entry = registry->entry(*id)) {
            if (auto session = entry->session.lock()) {
                return DocumentLookup{std::move(*entry), std::move(session)};
            }
        }
    }
    throw ToolError("The document \"" + text + "\" is not open in Ondrel. Call list_documents for the ones that are.");
}

std::size_t OndrelToolbox::trackIndex(const sketch::Song& song, const ToolArguments& arguments, std::string_view key) {
    const std::string name = arguments.requiredString(key);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < song.tracks.size(); ++i) {
        if (song.tracks[i].variableName == name) {
            return i;
        }
        names.push_back(song.tracks[i].variableName);
    }
    throw ToolError("There is no track named \"" + name + "\". Tracks: " + sketch::text::joined(names, ", ") + ".");
}

std::string OndrelToolbox::findingLine(const sketch::Finding& finding) {
    std::string severity = "info";
    if (finding.severity == sketch::Severity::error) {
        severity = "error";
    } else if (finding.severity == sketch::Severity::warning) {
        severity = "warning";
    }
    std::string line = severity + ": line " + std::to_string(finding.line);
    if (finding.bar) {
        line += ", bar " + std::to_string(*finding.bar);
    }
    if (finding.track) {
        line += ", " + *finding.track;
    }
    return line + ": " + finding.message;
}

std::vector<std::string> OndrelToolbox::findingLines(const std::vector<sketch::Finding>& findings, std::size_t limit) {
    std::vector<const sketch::Finding*> ordered;
    ordered.reserve(findings.size());
    for (const auto& finding : findings) {
        ordered.push_back(&finding);
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const sketch::Finding* a, const sketch::Finding* b) {
        return static_cast<int>(a->severity) > static_cast<int>(b->severity);
    });
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < ordered.size() && i < limit; ++i) {
        lines.push_back(findingLine(*ordered[i]));
    }
    if (ordered.size() > limit) {
        lines.push_back("(" + std::to_string(ordered.size() - limit) + " more findings not shown)");
    }
    return lines;
}

std::string OndrelToolbox::jsonText(const json& value) {
    try {
        return value.dump(2, ' ', false, json::error_handler_t::replace);
    } catch (const std::exception&) {
        return "{}";
    }
}

json OndrelToolbox::objectSchema(json properties, const std::vector<std::string>& required, bool withDocument) {
    if (!properties.is_object()) {
        properties = json::object();
    }
    json names = json::array();
    if (withDocument) {
        properties["document"] = documentProperty();
        names.push_back("document");
    }
    for (const auto& name : required) {
        names.push_back(name);
    }
    return {{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(names)}};
}

json OndrelToolbox::property(const std::string& description, const std::string& type) {
    return {{"type", type}, {"description", description}};
}

json OndrelToolbox::stringProperty(const std::string& description, const std::optional<std::vector<std::string>>& choices) {
    json schema{{"type", "string"}, {"description", description}};
    if (choices) {
        schema["enum"] = *choices;
    }
    return schema;
}

json OndrelToolbox::arraySchema(json items, const std::string& description) {
    return {{"type", "array"}, {"items", std::move(items)}, {"description", description}};
}

const json& OndrelToolbox::documentProperty() {
    static const json schema = stringProperty("The document id from list_documents.");
    return schema;
}

const json& OndrelToolbox::trackProperty() {
    static const json schema = stringProperty("The track's variable name, such as melody (see describe_song).");
    return schema;
}

const json& OndrelToolbox::moveNotesProperty() {
    static const json schema = property(
        "True to also re-render the notes of the tracks that follow the harmony (scale, chord or bass) by degree "
        "into the new key, in the same undo step (the same as Move Notes to Key). Default false: a key change "
        "moves nothing and renames nothing.",
        "boolean");
    return schema;
}

const json& OndrelToolbox::keepNotesProperty() {
    static const json schema = property(
        "True to change only the harmony itself and leave the following tracks' notes where they are. Default "
        "false: tracks that follow the harmony are re-rendered in the same undo step.",
        "boolean");
    return schema;
}

const std::string& OndrelToolbox::presetIdsText() {
    static const std::string text = [] {
        std::vector<std::string> ids;
        for (const auto& preset : sketch::TrackPreset::all()) {
            ids.push_back(preset.id);
        }
        return sketch::text::joined(ids, ", ");
    }();
    return text;
}

const std::vector<std::string>& OndrelToolbox::editorialKindNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> result;
        for (const auto kind : sketch::allCases<sketch::EditorialKind>()) {
            std::string snake;
            for (const char c : sketch::rawValue(kind)) {
                if (c >= 'A' && c <= 'Z') {
                    snake.push_back('_');
                    snake.push_back(static_cast<char>(c - 'A' + 'a'));
                } else {
                    snake.push_back(c);
                }
            }
            result.push_back(std::move(snake));
        }
        return result;
    }();
    return names;
}

std::filesystem::path engineResourceBundle() {
    std::array<char, PATH_MAX> buffer{};
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return std::filesystem::current_path();
    }
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length))).parent_path();
}

} // namespace ondrel::engine::mcp

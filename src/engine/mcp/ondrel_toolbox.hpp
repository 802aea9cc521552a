#pragma once

// The tools of one MCP client: the catalogue of 44 tools, the dispatch of a call to its
// handler, the lookups every tool shares (the open document, a track), the text forms of
// findings and JSON, the read tools, the edit tools and the reference texts. Every
// operation runs on the main thread; the tools that wait for a parse answer later, through
// their continuation.

#include "engine/mcp/open_documents.hpp"
#include "engine/mcp/tool_arguments.hpp"
#include "engine/session/document_session.hpp"
#include "playback/sound_source.hpp"
#include "sketch/grid/form_spec.hpp"
#include "sketch/model/song.hpp"
#include "sketch/steps/step_grid.hpp"
#include "sketch/values/instrument.hpp"
#include "sketch/planners/source_command.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/sourcemap/source_map.hpp"
#include "sketch/syntax/findings.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondrel::sketch {
struct DegreeChord;
struct ScaleResolution;
} // namespace ondrel::sketch

namespace ondrel::engine::mcp {

// How this install sounds one instrument: the fallback when it has no sound of its own, and
// the instrument that plays in its place.
struct InstrumentResolution {
    std::optional<playback::SoundFallback> fallback;
    std::optional<sketch::Instrument> plays;
};
// The instrument library of this install as the tools ask it.
using InstrumentResolver = std::function<InstrumentResolution(const sketch::Instrument&)>;

// The answer to one tool call: one text item per text, and the error flag.
struct ToolResult {
    std::vector<std::string> texts;
    bool isError = false;

    nlohmann::json json() const;
    bool operator==(const ToolResult&) const = default;
};

class OndrelToolbox : public std::enable_shared_from_this<OndrelToolbox> {
public:
    using Texts = std::vector<std::string>;
    // What a tool ends with: its texts, or the failure it raised.
    using Outcome = std::variant<Texts, ToolError>;
    using Finish = std::function<void(Outcome)>;

    // The refusal of every edit tool while the user does not allow assistant edits.
    static const std::string& claudeEditingRefusal();

    OndrelToolbox(std::shared_ptr<OpenDocuments> registry, std::function<std::string()> clientName,
                  std::function<bool()> editsAllowed, std::function<InstrumentResolver()> library,
                  std::filesystem::path referenceBundle);

    // --- Calling tools ---
    // Runs a tool and answers its result; never fails.
    void call(const std::string& name, const std::optional<nlohmann::json>& arguments,
              std::function<void(ToolResult)> done);
    void run(const std::string& name, const ToolArguments& arguments, Finish finish);
    void dispatch(const std::string& name, const ToolArguments& arguments, Finish finish);

    // --- Shared lookups and texts ---
    struct DocumentLookup {
        OpenDocumentEntry entry;
        std::shared_ptr<DocumentSession> session;
    };
    DocumentLookup document(const ToolArguments& arguments) const;
    static std::size_t trackIndex(const sketch::Song& song, const ToolArguments& arguments, std::string_view key);
    static std::vector<std::string> findingLines(const std::vector<sketch::Finding>& findings, std::size_t limit);
    static std::string findingLine(const sketch::Finding& finding);
    // Pretty-printed, keys sorted, slashes unescaped, invalid UTF-8 replaced.
    static std::string jsonText(const nlohmann::json& value);

    // --- The catalogue ---
    static const nlohmann::json& readTools();
    static const nlohmann::json& editTools();
    static const nlohmann::json& allTools();
    static const std::set<std::string>& editToolNames();

    // --- Schema builders and shared properties ---
    static nlohmann::json objectSchema(nlohmann::json properties, const std::vector<std::string>& required,
                                       bool withDocument);
    static nlohmann::json property(const std::string& description, const std::string& type);
    static nlohmann::json stringProperty(const std::string& description,
                                         const std::optional<std::vector<std::string>>& choices = std::nullopt);
    static nlohmann::json arraySchema(nlohmann::json items, const std::string& description);
    static const nlohmann::json& documentProperty();
    static const nlohmann::json& trackProperty();
    static const nlohmann::json& moveNotesProperty();
    static const nlohmann::json& keepNotesProperty();
    static const std::string& insertItemsText();
    // "Articulations: Staccato, Staccatissimo, ...": one Insert menu group and its items.
    static std::string insertCategoryLine(sketch::SourceCommand::Category category);
    static const std::string& presetIdsText();
    static const std::vector<std::string>& editorialKindNames();

    // --- Reference texts ---
    static const std::vector<std::string>& referenceFiles();
    static std::optional<std::string> referenceTitle(const std::string& file);
    std::optional<std::filesystem::path> referenceURL(const std::string& file) const;
    const std::filesystem::path& referenceBundle() const { return bundle; }

    // --- Read tools ---
    std::string listDocuments();
    nlohmann::json documentSummary(const OpenDocumentEntry& entry) const;
    std::optional<std::string> editBlockedReason(const OpenDocumentEntry& entry) const;
    void getSketch(const ToolArguments& arguments, Finish finish);
    void describeSong(const ToolArguments& arguments, Finish finish);
    std::string readBars(const ToolArguments& arguments) const;
    std::string gridOptions(const ToolArguments& arguments) const;
    std::string phraseAdvice(const ToolArguments& arguments) const;
    std::string transformAdvice(const ToolArguments& arguments) const;
    std::string listRemarks(const ToolArguments& arguments) const;
    std::string scaleGuide(const ToolArguments& arguments) const;
    std::string degreeChords(const ToolArguments& arguments) const;
    // One degree chord as degree_chords lists it: degree, label, steps and its chords-track token.
    static nlohmann::json degreeChordSummary(const sketch::DegreeChord& chord,
                                             const sketch::ScaleResolution& resolution);
    // The tokens of every step of a step view; a chords track writes a rest as "s".
    static std::vector<std::string> stepTokens(const sketch::StepBar& bar, bool chords);
    static std::string stepToken(std::size_t at, const sketch::StepBar& bar, bool chords);

    static nlohmann::json tempoSummary(const sketch::Tempo& tempo);
    static nlohmann::json roadmapSummary(const sketch::Roadmap& roadmap);
    static std::optional<sketch::KeyMode> keyMode(std::string_view named);
    // The name of a tonic without octave marks, spelled as the scale spells it.
    static std::string tonicName(std::int64_t tonic, const std::string& scaleCode);
    static std::optional<std::string> openingClef(const sketch::Bar& bar);

    // The reading rule of the song-reading tools: the session's last clean song, or the
    // never-read-cleanly refusal.
    static const sketch::Song& readableSong(const DocumentSession& session);
    // The stale note in front of a JSON answer when the session's song is stale.
    static std::string withStaleNote(const DocumentSession& session, const nlohmann::json& answer);

    // --- Edit tools ---
    void runEdit(const std::string& name, const ToolArguments& arguments, Finish finish);
    // "write_bars" gives "Write bars".
    static std::string editTitle(const std::string& name);
    // Trimmed, with a full stop added unless it ends in ".", "!" or "?"; empty stays empty.
    static std::string sentence(const std::string& text);
    // The plan of one edit tool against the current song.
    struct EditPlan;
    static EditPlan plan(const std::string& name, const ToolArguments& arguments, const sketch::Song& song,
                         const sketch::ParseResult& parse);
    // The insert tool's plan: the Insert item, the selection its bar and event arguments
    // name in the text, and the source inserter's edit, or its refusal as an insert refusal.
    static EditPlan insertPlan(const ToolArguments& arguments, const sketch::Song& song,
                               const sketch::ParseResult& parse);
    // A bar as written in a variable's text, with its events minus clef changes; refused
    // when the bar is a use of a phrase rather than written out.
    static sketch::BarMap writtenBar(std::int64_t bar, const std::string& variable, const sketch::ParseResult& parse);
    // Applies several commands in order as one change; the combined outcome goes into `box`.
    static sketch::Song applyAll(const std::vector<sketch::SongEditCommand>& commands, bool keepNotes,
                                 std::optional<sketch::EditOutcome>& box, const sketch::Song& start);
    static std::string unknownInstrumentMessage(const std::string& name);

private:
    static void answer(const EditResult& result, const std::shared_ptr<DocumentSession>& session, Finish finish);
    void recordRefusal(DocumentSession& session, const std::string& title, const std::string& text) const;
    nlohmann::json describeSongAnswer(const sketch::Song& song, const sketch::ParseResult& parse) const;

    std::shared_ptr<OpenDocuments> registry;
    std::function<std::string()> clientName;
    std::function<bool()> editsAllowed;
    std::function<InstrumentResolver()> library;
    std::filesystem::path bundle;
};

// The folder of the engine's resources: the folder of the running executable.
std::filesystem::path engineResourceBundle();

} // namespace ondrel::engine::mcp

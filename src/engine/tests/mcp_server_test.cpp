// The MCP server in one process: the toolbox's shared texts and readers, the edit run path
// against a session, and the connection's resources and subscriptions.

#include "engine/mcp/file_handle_transport.hpp"
#include "engine/mcp/ondrel_connection.hpp"
#include "session_harness.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace ondrel::engine {
namespace {

using namespace ondrel::engine::mcp;
using nlohmann::json;

// A transport that keeps what is sent and never receives anything.
class RecordingTransport : public McpTransport {
public:
    void connect() override {}
    void disconnect() override { stream->finish(); }
    void send(std::string_view message) override {
        std::lock_guard guard(lock);
        sent.push_back(json::parse(message));
    }
    std::shared_ptr<MessageStream> receive() override { return stream; }
    const McpLogger& logger() const override { return log; }

    std::vector<json> messages() {
        std::lock_guard guard(lock);
        return sent;
    }

private:
    std::mutex lock;
    std::vector<json> sent;
    std::shared_ptr<MessageStream> stream = std::make_shared<MessageStream>();
    McpLogger log;
};

struct McpBench {
    McpBench() { add(cleanSketchText()); }

    sketch::UUID add(const std::string& text) {
        benches.push_back(std::make_unique<SessionBench>(text));
        return registry->registerDocument(benches.back()->session, benches.back()->document);
    }
    std::shared_ptr<OndrelToolbox> toolbox(bool edits) {
        return std::make_shared<OndrelToolbox>(
            registry, [] { return std::string("tester"); }, [edits] { return edits; },
            [] { return InstrumentResolver([](const sketch::Instrument&) { return InstrumentResolution{}; }); },
            std::filesystem::path(ONDREL_BIN_DIR));
    }
    ToolResult call(OndrelToolbox& tools, const std::string& name, json arguments) {
        std::optional<ToolResult> result;
        tools.call(name, arguments, [&](ToolResult given) { result = std::move(given); });
        for (const auto& bench : benches) {
            bench->manual.settle();
        }
        EXPECT_TRUE(result.has_value()) << name;
        return result.value_or(ToolResult{});
    }
    std::string firstId() { return registry->entries().front().id.uuidString(); }

    std::shared_ptr<OpenDocuments> registry = std::make_shared<OpenDocuments>();
    std::vector<std::unique_ptr<SessionBench>> benches;
};

sketch::Finding findingOf(sketch::Severity severity, std::int64_t line) {
    return sketch::Finding(line, std::nullopt, "m" + std::to_string(line), severity, sketch::FindingCode::syntax);
}

TEST(McpToolbox, FindingLinesPutErrorsFirstAndStopAtTheLimit) {
    std::vector<sketch::Finding> findings;
    for (int i = 1; i <= 249; ++i) {
        findings.push_back(findingOf(sketch::Severity::warning, i));
    }
    findings.push_back(findingOf(sketch::Severity::error, 400));
    const auto lines = OndrelToolbox::findingLines(findings, 200);
    ASSERT_EQ(lines.size(), 201U);
    EXPECT_EQ(lines.front(), "error: line 400: m400");
    EXPECT_EQ(lines[1], "warning: line 1: m1");
    EXPECT_EQ(lines.back(), "(50 more findings not shown)");
    findings.erase(findings.begin() + 200, findings.end());
    EXPECT_EQ(OndrelToolbox::findingLines(findings, 200).size(), 200U);

    sketch::Finding placed(12, 3, "too long", sketch::Severity::error, sketch::FindingCode::syntax, std::nullopt,
                           std::string("melody"));
    EXPECT_EQ(OndrelToolbox::findingLine(placed), "error: line 12, bar 3, melody: too long");
}

TEST(McpToolbox, TitlesSentencesAndArgumentRefusals) {
    EXPECT_EQ(OndrelToolbox::editTitle("write_bars"), "Write bars");
    EXPECT_EQ(OndrelToolbox::sentence("  Replaced bar 2 \n"), "Replaced bar 2.");
    EXPECT_EQ(OndrelToolbox::sentence("Done?"), "Done?");
    EXPECT_EQ(OndrelToolbox::sentence(" "), "");
    EXPECT_EQ(OndrelToolbox::claudeEditingRefusal().size(), 130U);

    const struct {
        json arguments;
        std::function<void(const ToolArguments&)> read;
        std::string message;
    } cases[] = {
        {json::object(), [](const ToolArguments& a) { a.requiredString("track"); }, "Missing argument \"track\"."},
        {{{"track", nullptr}}, [](const ToolArguments& a) { a.requiredString("track"); },
         "Missing argument \"track\"."},
        {{{"keep_notes", "yes"}}, [](const ToolArguments& a) { a.boolean("keep_notes", false); },
         "Argument \"keep_notes\" must be true or false."},
        {{{"from", 2.5}}, [](const ToolArguments& a) { a.integer("from", 1, 100000); },
         "Argument \"from\" must be a whole number."},
        {{{"from", 3}, {"to", 2}}, [](const ToolArguments& a) { a.barRange(); },
         "\"to\" (2) comes before \"from\" (3)."},
    };
    for (const auto& item : cases) {
        try {
            item.read(ToolArguments(item.arguments));
            ADD_FAILURE() << "no refusal for " << item.arguments.dump();
        } catch (const ToolError& refusal) {
            EXPECT_EQ(refusal.message, item.message);
        }
    }
    EXPECT_EQ(ToolArguments(json{{"from", 4.0}}).integer("from", 1, 10), 4);
}

TEST(McpToolbox, EditsOffAreRefusedAndLoggedWhileTheShellMayEdit) {
    McpBench bench;
    auto& session = *bench.benches.front()->session;
    const std::string before = session.text();
    const json arguments{{"document", bench.firstId()}, {"track", "melody"}, {"from", 2}, {"text", "e'1 |"}};

    const ToolResult refused = bench.call(*bench.toolbox(false), "write_bars", arguments);
    EXPECT_EQ(refused, (ToolResult{{OndrelToolbox::claudeEditingRefusal()}, true}));
    EXPECT_EQ(session.text(), before);
    ASSERT_EQ(session.activity().entries().size(), 1U);
    EXPECT_EQ(session.activity().entries()[0].actionName, "Write bars");
    EXPECT_EQ(session.activity().entries()[0].origin, EditOrigin::claude("tester"));

    const ToolResult done = bench.call(*bench.toolbox(true), "write_bars", arguments);
    ASSERT_FALSE(done.isError) << done.texts[0];
    EXPECT_TRUE(done.texts[0].starts_with("Done: ")) << done.texts[0];
    EXPECT_NE(session.text(), before);
    EXPECT_EQ(bench.call(*bench.toolbox(true), "write_bars", arguments).texts[0],
              "No change: the sketch already reads that way.");
}

TEST(McpToolbox, ASketchWithErrorsRefusesEditsBeforeReadingArguments) {
    McpBench bench;
    auto& session = *bench.benches.front()->session;
    session.typeText(cleanSketchText() + "melody = { c'4 |\n");
    bench.benches.front()->manual.settle();
    ASSERT_TRUE(session.isStale());

    const ToolResult refused = bench.call(*bench.toolbox(true), "set_grid", {{"document", bench.firstId()}});
    ASSERT_TRUE(refused.isError);
    EXPECT_TRUE(refused.texts[0].starts_with(
        "The sketch's text has errors, so edits are refused until they are fixed in Ondrel. Nothing was changed.\n"
        "error: line "))
        << refused.texts[0];

    const ToolResult described = bench.call(*bench.toolbox(true), "describe_song", {{"document", bench.firstId()}});
    EXPECT_TRUE(described.texts[0].starts_with(
        "Note: the text has errors; this describes the last version that read cleanly.\n{"));
}

TEST(McpToolbox, EditToolsRefuseBadArgumentsWithTheirSentences) {
    McpBench bench;
    auto tools = bench.toolbox(true);
    const std::string id = bench.firstId();
    const struct {
        std::string tool;
        json arguments;
        std::string message;
    } cases[] = {
        {"write_bars", {{"track", "melody"}, {"from", 1}, {"text", "c'1 |"}, {"keep_notes", "yes"}},
         "Argument \"keep_notes\" must be true or false."},
        {"write_bars", {{"track", "piano"}, {"from", 1}, {"text", "c'1 |"}},
         "There is no track named \"piano\". Tracks: melody, bass."},
        {"set_steps", {{"track", "melody"}, {"bar", 1}, {"steps", {"c'", "d'", "c'4"}}},
         "Step 2: \"c'4\" is not one step for a notes track. A step is a single note, chord, hold (-) or rest with "
         "no duration."},
        {"set_track", {{"track", "melody"}, {"sound", "ney"}},
         "\"ney\" is not a General MIDI instrument name, so nothing changed. Ondrel's Ney plays as `shakuhachi`, the "
         "General MIDI name to write. The 128 names are ViruDaza's `midiInstrument` names; "
         "ondrel://reference/dialect.md (section 7) says where they are listed."},
        {"set_track", {{"track", "melody"}, {"range_low", "c'"}}, "Give both range_low and range_high."},
        {"set_track", {{"track", "melody"}, {"range_low", "g''"}, {"range_high", "c'"}},
         "range_low must not be above range_high."},
        {"set_track", {{"track", "melody"}, {"follows", ""}}, "follows must be scale, chord, bass or pitch."},
        {"set_track", {{"track", "melody"}}, "Nothing to change: give at least one setting that differs."},
        {"group_tracks", {{"tracks", {"melody", "bass"}}, {"kind", "duo"}},
         "kind must be piano_staff, choir_staff or staff_group."},
        {"edit_section", {{"section", 5}}, "There is no section 5 (sections run from 0 to 0)."},
        {"edit_section", {{"section", 0}, {"tempo_unit", "8"}}, "Nothing to change: give at least one setting."},
        {"edit_section", {{"section", 0}, {"meter", "6/8/4"}}, "\"6/8/4\" is not a time signature; write it like 4/4."},
        {"edit_section", {{"section", 0}, {"inherit_key", true}},
         "The first section's key is the song's opening key, so it cannot inherit one: give key_tonic and key_mode."},
        {"set_tempo_mark", {{"bar", 2}, {"remove", true}, {"text", "rit."}},
         "Give either remove or a tempo (tempo_bpm, text), not both."},
        {"set_tempo_mark", {{"bar", 2}}, "Give tempo_bpm, text (such as rit. or a tempo) or remove."},
        {"set_tempo_mark", {{"bar", 2}, {"text", "   "}},
         "text is empty; give words such as rit. or a tempo, or leave it out."},
        {"set_pickup", {{"duration", "3"}},
         "\"3\" is not a duration. Use 1, 2, 4, 8, 16 (a whole, half, quarter ...) with dots such as 4."},
        {"phrase_shift", {{"track", "melody"}, {"bar", 2}}, "Bar 2 of melody is not in a phrase use."},
        {"transform", {{"track", "melody"}, {"from", 1}, {"transform", "sequence"}}, "Missing argument \"degrees\"."},
        {"transform", {{"track", "melody"}, {"from", 1}, {"transform", "mirror"}},
         "transform must be invert, retrograde, sequence, fit_to_scale or transpose."},
        {"derive", {{"kind", "Pad"}}, "kind must be pad or bass."},
        {"mark_editorial", {{"track", "melody"}, {"from", 1}, {"kind", "noteHeads"}},
         "kind must be one of: articulations, dynamics, fingerings, words, slurs, ties, accidentals, notes, "
         "note_heads."},
    };
    const std::string before = bench.benches.front()->session->text();
    for (const auto& item : cases) {
        json arguments = item.arguments;
        arguments["document"] = id;
        const ToolResult result = bench.call(*tools, item.tool, arguments);
        EXPECT_TRUE(result.isError) << item.tool << " " << item.arguments.dump();
        EXPECT_EQ(result.texts.at(0), item.message) << item.tool << " " << item.arguments.dump();
    }
    EXPECT_EQ(bench.benches.front()->session->text(), before);
}

TEST(McpToolbox, TwoSettingsOfATrackAreOneUndoStepNamedAfterTheTool) {
    McpBench bench;
    auto& session = *bench.benches.front()->session;
    const ToolResult done = bench.call(*bench.toolbox(true), "set_track",
                                       {{"document", bench.firstId()}, {"track", "bass"}, {"name", "Low"},
                                        {"clef", "tenor"}});
    ASSERT_FALSE(done.isError) << done.texts[0];
    EXPECT_TRUE(done.texts[0].starts_with("Done: ")) << done.texts[0];
    ASSERT_FALSE(session.activity().entries().empty());
    EXPECT_EQ(session.activity().entries().back().actionName, "Set track");
    EXPECT_NE(session.text().find("\\clef tenor"), std::string::npos) << session.text();
}

TEST(McpInsertTool, TheCatalogueNamesEveryInsertItemAndAnUnknownCommandListsThem) {
    const std::string& items = OndrelToolbox::insertItemsText();
    EXPECT_TRUE(items.starts_with("Articulations: Staccato, ")) << items;
    EXPECT_TRUE(items.ends_with("; Ravor: Taqasim (Free Time)")) << items;
    EXPECT_EQ(OndrelToolbox::insertCategoryLine(sketch::SourceCommand::Category::graceNotes),
              "Grace Notes: Acciaccatura, Appoggiatura, Grace");
    for (const auto& tool : OndrelToolbox::allTools()) {
        if (tool["name"] == "insert") {
            EXPECT_NE(tool["description"].get<std::string>().find("matter). " + items + ". Name a start"), std::string::npos);
        }
    }

    McpBench bench;
    const ToolResult unknown = bench.call(*bench.toolbox(true), "insert",
                                          {{"document", bench.firstId()}, {"command", " Pizz "}, {"track", "melody"},
                                           {"bar", 1}});
    EXPECT_EQ(unknown, (ToolResult{{"\"pizz\" is not an Insert item. Items: " + items + "."}, true}));
}

TEST(McpInsertTool, MarksTheNamedEventsAndRefusesWhatItCannotPlace) {
    McpBench bench;
    auto tools = bench.toolbox(true);
    auto& session = *bench.benches.front()->session;
    const auto insert = [&](json arguments) {
        arguments["document"] = bench.firstId();
        return bench.call(*tools, "insert", arguments);
    };
    const std::string before = session.text();
    const struct {
        json arguments;
        std::string message;
    } refusals[] = {
        {{{"command", "staccato"}, {"track", "melody"}, {"bar", 1}, {"event", 5}},
         "Bar 1 of melody has 4 events; there is no event 5."},
        // The clef in front of the bass's first note is not an event.
        {{{"command", "staccato"}, {"track", "bass"}, {"bar", 1}, {"event", 2}},
         "Bar 1 of bass has 1 events; there is no event 2."},
        {{{"command", "slur"}, {"track", "melody"}, {"bar", 1}, {"event", 3}, {"to_event", 2}},
         "to_event must be from 3 to 4."},
        {{{"command", "slur"}, {"track", "melody"}, {"bar", 3}, {"to_bar", 2}}, "to_bar must not be before bar 3."},
        {{{"command", "slur"}, {"track", "melody"}, {"bar", 1}, {"to_bar", 9}},
         "Bar 9 of melody is not written out in the text (it is a use of a phrase). Edit the phrase's own bars, or "
         "detach the use first."},
    };
    for (const auto& item : refusals) {
        const ToolResult result = insert(item.arguments);
        EXPECT_EQ(result, (ToolResult{{item.message}, true})) << item.arguments.dump();
    }
    EXPECT_EQ(session.text(), before);
    EXPECT_TRUE(session.activity().entries().empty());

    // One event: the mark lands on its note, whatever case and blanks the title has; an
    // unknown direction counts as neutral.
    const ToolResult marked = insert({{"command", "  STACCATO\t"}, {"track", "melody"}, {"bar", 1}, {"event", 2},
                                      {"direction", "up"}});
    ASSERT_FALSE(marked.isError) << marked.texts[0];
    EXPECT_TRUE(marked.texts[0].starts_with("Done: ")) << marked.texts[0];
    EXPECT_NE(session.text().find("c'4 d'-. "), std::string::npos) << session.text();
    EXPECT_EQ(session.activity().entries().front().actionName, "Staccato");

    // A range across bars: a slur from the first event of bar 2 to the last of bar 3.
    const ToolResult slurred = insert({{"command", "Slur"}, {"track", "melody"}, {"bar", 2}, {"to_bar", 3}});
    ASSERT_FALSE(slurred.isError) << slurred.texts[0];
    EXPECT_NE(session.text().find("g'1( | a'1) |"), std::string::npos) << session.text();

    // The inserter's own refusal reaches the assistant and is listed as refused.
    const std::string marked_text = session.text();
    const ToolResult refused = insert({{"command", "slur"}, {"track", "melody"}, {"bar", 4}, {"event", 1}});
    ASSERT_TRUE(refused.isError);
    EXPECT_EQ(session.text(), marked_text);
    EXPECT_EQ(refused.texts[0], "A slur needs a selection of two or more notes.");
    EXPECT_EQ(session.activity().entries().front().actionName, "Insert");
    EXPECT_EQ(session.activity().entries().front().result, ActivityEntry::Result::refused(refused.texts[0]));
}

TEST(McpDegreeChords, ListsTheChordsOfTheSectionsScaleWithTheirTokens) {
    McpBench bench;
    auto tools = bench.toolbox(true);
    const json document{{"document", bench.firstId()}};
    const ToolResult triads = bench.call(*tools, "degree_chords", document);
    ASSERT_FALSE(triads.isError) << triads.texts[0];
    const json answer = json::parse(triads.texts[0]);
    EXPECT_EQ(answer["section"], 0);
    EXPECT_EQ(answer["scale"], "MAJ");
    EXPECT_EQ(answer["size"], "triads");
    ASSERT_EQ(answer["chords"].size(), 7U);
    EXPECT_EQ(answer["chords"][1], (json{{"degree", 2}, {"label", "Dm"}, {"steps", {0, 6, 14}}, {"token", "d:m"}}));
    EXPECT_EQ(answer["chords"][6]["degree"], 7);

    json sevenths = document;
    sevenths["size"] = "sevenths";
    const json seventhAnswer = json::parse(bench.call(*tools, "degree_chords", sevenths).texts[0]);
    EXPECT_EQ(seventhAnswer["chords"][4]["token"], "g:7");

    const struct {
        json arguments;
        std::string message;
    } refusals[] = {
        {{{"section", 1}}, "There is no section 1 (sections run from 0 to 0)."},
        {{{"section", -1}}, "There is no section -1 (sections run from 0 to 0)."},
        {{{"size", "seventh"}}, "size must be triads, sevenths, open or extended."},
    };
    for (const auto& item : refusals) {
        json arguments = item.arguments;
        arguments["document"] = bench.firstId();
        EXPECT_EQ(bench.call(*tools, "degree_chords", arguments), (ToolResult{{item.message}, true}))
            << item.arguments.dump();
    }
}

TEST(McpSharedDescriptor, TheReaderKeepsItsSocketOpenUntilItHasStoppedReading) {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    auto socket = std::make_shared<const SharedDescriptor>(ends[0]);
    const std::weak_ptr<const SharedDescriptor> watched = socket;
    auto transport = std::make_shared<FileHandleTransport>(std::move(socket));
    transport->connect();
    const auto stream = transport->receive();
    transport.reset();
    // The reader is still blocked in its read: the descriptor stays open under it.
    EXPECT_FALSE(watched.expired());
    EXPECT_NE(::fcntl(ends[0], F_GETFD), -1);
    ::shutdown(ends[1], SHUT_RDWR);
    EXPECT_FALSE(stream->next().has_value());
    for (int wait = 0; wait < 200 && !watched.expired(); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(watched.expired());
    ::close(ends[1]);
}

TEST(McpConnectionResources, ListsDocumentsThenReferencesAndRefusesWhatIsNotThere) {
    McpBench bench;
    const auto second = bench.add(remarkedSketchText());
    const json list = OndrelConnection::resourceList(*bench.registry);
    ASSERT_EQ(list.size(), 6U);
    EXPECT_EQ(list[0]["name"], "Untitled (sketch)");
    EXPECT_EQ(list[0]["description"], "The text of the open sketch \"Untitled\", live.");
    EXPECT_EQ(list[1]["uri"], "ondrel://documents/" + second.uuidString() + "/sketch.vd");
    EXPECT_EQ(list[2]["name"], "dialect.md");
    EXPECT_EQ(list[5]["name"], "scales.md");

    auto tools = bench.toolbox(false);
    const auto read = [&](const std::string& uri) { return OndrelConnection::readResource(uri, *bench.registry, *tools); };
    EXPECT_EQ(std::get<McpError>(read("ondrel://documents/not-a-uuid/sketch.vd")),
              McpError::invalidParams("Unknown resource ondrel://documents/not-a-uuid/sketch.vd."));
    const std::string closedId = sketch::UUID::make().uuidString();
    EXPECT_EQ(std::get<McpError>(read("ondrel://documents/" + closedId + "/sketch.vd")),
              McpError::invalidParams("The document " + closedId + " is not open."));
    EXPECT_EQ(std::get<McpError>(read("ondrel://reference/other.md")),
              McpError::invalidParams("Unknown resource ondrel://reference/other.md."));
    const json scales = std::get<json>(read("ondrel://reference/scales.md"));
    EXPECT_EQ(scales[0]["mimeType"], "text/markdown");

    bench.benches.pop_back();
    EXPECT_EQ(OndrelConnection::resourceList(*bench.registry).size(), 5U);
}

TEST(McpConnectionResources, OneNotificationPerChangeAndNoneAfterStop) {
    McpBench bench;
    auto& manual = bench.benches.front()->manual;
    auto connection = OndrelConnection::make(
        bench.registry, "1", "", [] { return true; },
        [] { return InstrumentResolver([](const sketch::Instrument&) { return InstrumentResolution{}; }); },
        manual.main, std::filesystem::path(ONDREL_BIN_DIR));
    auto transport = std::make_shared<RecordingTransport>();
    connection->start(transport);
    const std::string uri = "ondrel://documents/" + bench.firstId() + "/sketch.vd";
    EXPECT_FALSE(connection->subscribe(uri));
    EXPECT_FALSE(connection->subscribe(uri));
    EXPECT_EQ(connection->subscribe("ondrel://reference/dialect.md"),
              McpError::invalidParams("Only an open document's sketch.vd can be subscribed to."));

    auto& session = *bench.benches.front()->session;
    session.edit("Respell", EditOrigin::grid(), respellNote(1, 0, 1));
    manual.settle();
    const auto updates = [&] {
        const auto sent = transport->messages();
        return std::count_if(sent.begin(), sent.end(), [&](const json& message) {
            return message.value("method", "") == "notifications/resources/updated" &&
                   message["params"].value("uri", "") == uri;
        });
    };
    EXPECT_EQ(updates(), 1);

    bench.add(cleanSketchText());
    manual.settle();
    const auto sent = transport->messages();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const json& m) { return m.value("method", "") == "notifications/resources/list_changed"; }),
              1);

    connection->stop();
    session.edit("Respell", EditOrigin::grid(), respellNote(1, 0, 2));
    manual.settle();
    EXPECT_EQ(updates(), 1);
    EXPECT_TRUE(connection->subscriptions().empty());
}

} // namespace
} // namespace ondrel::engine

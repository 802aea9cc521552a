// ondrel-engine and ondrel-mcp as an assistant's client meets them: JSON-RPC lines over the
// bridge's standard streams, the socket host, and the bridge's own failures.

#include "mcp_child_process.hpp"
#include "scratch_folder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace ondrel::engine {
namespace {

using nlohmann::json;
using testing_mcp::McpChild;

const std::filesystem::path programFolder = ONDREL_BIN_DIR;

const std::string writerSketch = R"(\version "2.24.0"
\language "english"

form = {
  \key c \major \time 4/4 \tempo 4 = 120
  s1*2 |
}

melody = {
  c'1 | d'1 |
}

\score {
  <<
    \new Staff = "melody" \with { instrumentName = "Melody" } << \form \melody >>
  >>
  \layout { \context { \Score skipBars = ##t } }
}
)";

std::string fileText(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

std::vector<std::string> baseEnvironment() {
    std::vector<std::string> environment;
    for (const char* name : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            environment.push_back(std::string(name) + "=" + value);
        }
    }
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    return environment;
}

json request(int id, const std::string& method, json params = json::object()) {
    return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
}

json toolCall(int id, const std::string& name, json arguments) {
    return request(id, "tools/call", json{{"name", name}, {"arguments", std::move(arguments)}});
}

// A client of one bridge process: requests out, answers (and the notifications before them) in.
class McpSpeaker {
public:
    explicit McpSpeaker(McpChild& child) : child(child) {}

    json ask(const json& message) {
        child.sendLine(message.dump());
        for (;;) {
            const auto line = child.readLine();
            if (!line) {
                ADD_FAILURE() << "no answer to " << message.dump();
                return json();
            }
            json answer = json::parse(*line);
            if (answer.contains("id") && answer["id"] == message.value("id", json())) {
                return answer;
            }
            notifications.push_back(std::move(answer));
        }
    }
    json askRaw(const std::string& bytes) {
        child.sendLine(bytes);
        const auto line = child.readLine();
        return line ? json::parse(*line) : json();
    }
    json initialize() {
        return ask(request(1, "initialize",
                           json{{"protocolVersion", "2025-06-18"},
                                {"capabilities", json::object()},
                                {"clientInfo", {{"name", "gtest"}, {"version", "1"}}}}));
    }

    McpChild& child;
    std::vector<json> notifications;
};

// A scratch folder holding the writer-made sketch "song.vd".
class McpSketchFolder : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        sketch = root / "song.vd";
        write(sketch, writerSketch);
    }
    std::filesystem::path sketch;
};

class McpEngineProgram : public McpSketchFolder {
protected:
    std::unique_ptr<McpChild> bridge(bool editsAllowed) {
        auto environment = baseEnvironment();
        environment.push_back("ONDREL_ENGINE=" + (programFolder / "ondrel-engine").string());
        environment.push_back("ONDREL_DOCUMENTS=" + sketch.string());
        environment.push_back(std::string("ONDREL_EDITS_ALLOWED=") + (editsAllowed ? "1" : "0"));
        return std::make_unique<McpChild>(
            std::vector<std::string>{(programFolder / "ondrel-mcp").string(), "--engine"}, environment);
    }
};

TEST_F(McpEngineProgram, InitializesListsToolsAndReadsTheSketch) {
    auto child = bridge(false);
    ASSERT_TRUE(child->started());
    McpSpeaker speaker(*child);

    const json init = speaker.initialize()["result"];
    EXPECT_EQ(init["serverInfo"]["name"], "ondrel");
    EXPECT_EQ(init["capabilities"], json::parse(R"({"resources":{"listChanged":true,"subscribe":true},
                                                     "tools":{"listChanged":false}})"));
    const std::string instructions = init["instructions"];
    EXPECT_EQ(instructions.size(), 396U);
    EXPECT_TRUE(instructions.starts_with("Ondrel is a 24-TET sketching app. Call list_documents first."));
    EXPECT_TRUE(instructions.ends_with("Edit tools need the user to allow Claude editing in Ondrel's Settings."));

    const json tools = speaker.ask(request(2, "tools/list"))["result"]["tools"];
    ASSERT_EQ(tools.size(), 44U);
    const std::vector<std::string> someNames{"list_documents", "get_sketch", "describe_song", "read_bars"};
    for (std::size_t i = 0; i < someNames.size(); ++i) {
        EXPECT_EQ(tools[i]["name"], someNames[i]);
    }
    EXPECT_EQ(tools[10]["name"], "write_bars");
    EXPECT_EQ(tools[43]["name"], "replace_sketch");
    for (const auto& tool : tools) {
        EXPECT_TRUE(tool.contains("annotations")) << tool["name"];
        EXPECT_EQ(tool["inputSchema"]["type"], "object") << tool["name"];
    }

    const json listed = speaker.ask(toolCall(3, "list_documents", json::object()))["result"];
    ASSERT_EQ(listed["isError"], false);
    const json documents = json::parse(listed["content"][0]["text"].get<std::string>());
    ASSERT_EQ(documents["documents"].size(), 1U);
    const std::string id = documents["documents"][0]["id"];
    EXPECT_EQ(listed["content"][0]["text"],
              "{\n  \"documents\": [\n    {\n      \"changed_since_opened\": false,\n      \"edit_blocked_reason\": "
              "\"Editing by Claude is off in Ondrel's Settings (Claude section).\",\n      \"editable\": false,\n      "
              "\"file\": \"song.vd\",\n      \"id\": \"" +
                  id + "\",\n      \"title\": \"song\"\n    }\n  ]\n}");

    const json sketchAnswer = speaker.ask(toolCall(4, "get_sketch", {{"document", id}}))["result"];
    EXPECT_EQ(sketchAnswer, (json{{"content", json::array({json{{"type", "text"}, {"text", writerSketch}},
                                                            json{{"type", "text"}, {"text", "Findings (0): none"}}})},
                                  {"isError", false}}));

    const json described = speaker.ask(toolCall(41, "describe_song", {{"document", id}}))["result"];
    EXPECT_EQ(described["isError"], false);
    EXPECT_EQ(described["content"][0]["text"], json::parse(R"({
        "bar_count": 2, "errors": 0, "warnings": 0, "groups": [], "phrases": [], "header": {"title": ""},
        "roadmap": {"kind": "none"},
        "sections": [{"bars": "1-2", "body_bars": 2, "index": 0, "key_is_own": true, "key_mode": "major",
                      "key_tonic": "c", "meter": "4/4", "repeat": 1, "scale": "MAJ", "scale_name": "Major",
                      "scale_root": "c", "tempo": {"bpm": 120, "unit": "4"}}],
        "tracks": [{"display_name": "Melody", "follows": "scale", "instrument": "acoustic grand", "kind": "notes",
                    "name": "melody", "own_sound": true, "plays_as": null}]})")
                                                    .dump(2));
    const json bars =
        speaker.ask(toolCall(42, "read_bars", {{"document", id}, {"track", "melody"}, {"from", 1}, {"to", 2}}))["result"];
    EXPECT_EQ(bars["content"][0]["text"], json::parse(R"({"track": "melody", "bars": [
        {"bar": 1, "grid": "4", "steps": ["c'", "-", "-", "-"], "text": "c'1 |"},
        {"bar": 2, "grid": "4", "steps": ["d'", "-", "-", "-"], "text": "d'1 |"}]})")
                                              .dump(2));
    const json pastEnd =
        speaker.ask(toolCall(43, "read_bars", {{"document", id}, {"track", "melody"}, {"from", 2}, {"to", 3}}))["result"];
    EXPECT_EQ(pastEnd["isError"], true);
    EXPECT_EQ(pastEnd["content"][0]["text"], "The song has 2 bars; bar 3 is past the end.");

    // With edits off the edit answers the refusal and the file stays byte for byte.
    const json refused =
        speaker.ask(toolCall(5, "write_bars", {{"document", id}, {"track", "melody"}, {"from", 1}, {"text", "e'1 |"}}))
            ["result"];
    EXPECT_EQ(refused["isError"], true);
    EXPECT_EQ(refused["content"][0]["text"],
              "Editing by Claude is off. Turn on \"Allow Claude to edit open sketches\" in Ondrel's Settings (Claude "
              "section). Nothing was changed.");
    EXPECT_EQ(fileText(sketch), writerSketch);

    const json resources = speaker.ask(request(6, "resources/list"))["result"]["resources"];
    ASSERT_EQ(resources.size(), 5U);
    EXPECT_EQ(resources[0]["uri"], "ondrel://documents/" + id + "/sketch.vd");
    EXPECT_EQ(resources[0]["name"], "song (sketch)");
    EXPECT_EQ(resources[1]["uri"], "ondrel://reference/dialect.md");
    EXPECT_EQ(resources[4]["title"], "Scale reference");
    const json read = speaker.ask(request(7, "resources/read", {{"uri", resources[0]["uri"]}}))["result"];
    EXPECT_EQ(read["contents"][0]["text"], writerSketch);
    EXPECT_EQ(read["contents"][0]["mimeType"], "text/x-virudaza");
    const json reference = speaker.ask(request(8, "resources/read", {{"uri", "ondrel://reference/dialect.md"}}));
    EXPECT_TRUE(reference["result"]["contents"][0]["text"].get<std::string>().starts_with("# Sketch dialect"));
    const json unknown = speaker.ask(request(9, "resources/read", {{"uri", "ondrel://reference/Dialect.md"}}));
    EXPECT_EQ(unknown["error"]["code"], -32602);
    EXPECT_EQ(unknown["error"]["message"], "Unknown resource ondrel://reference/Dialect.md.");

    child->closeInput();
    EXPECT_EQ(child->wait(), 0);
    EXPECT_EQ(speaker.notifications.size(), 0U);
}

TEST_F(McpEngineProgram, AppliedEditsAreSavedAndNotifiedOncePerChange) {
    auto child = bridge(true);
    McpSpeaker speaker(*child);
    speaker.initialize();
    const json listed = speaker.ask(toolCall(2, "list_documents", json::object()))["result"];
    const std::string id =
        json::parse(listed["content"][0]["text"].get<std::string>())["documents"][0]["id"].get<std::string>();
    const std::string uri = "ondrel://documents/" + id + "/sketch.vd";
    EXPECT_EQ(speaker.ask(request(3, "resources/subscribe", {{"uri", uri}}))["result"], json::object());
    EXPECT_EQ(speaker.ask(request(4, "resources/subscribe", {{"uri", uri}}))["result"], json::object());

    const json written =
        speaker.ask(toolCall(5, "write_bars", {{"document", id}, {"track", "melody"}, {"from", 2}, {"text", "e'1 |"}}))
            ["result"];
    ASSERT_EQ(written["isError"], false) << written.dump();
    EXPECT_TRUE(written["content"][0]["text"].get<std::string>().starts_with("Done: "));
    EXPECT_TRUE(written["content"][0]["text"].get<std::string>().ends_with("\nFindings: none."));
    const std::string onDisk = fileText(sketch);
    EXPECT_NE(onDisk.find("c'1 | e'1 |"), std::string::npos) << onDisk;

    const json again = speaker.ask(toolCall(6, "get_sketch", {{"document", id}}))["result"];
    EXPECT_EQ(again["content"][0]["text"], onDisk);
    const json readBack =
        speaker.ask(toolCall(61, "read_bars", {{"document", id}, {"track", "melody"}, {"from", 2}}))["result"];
    EXPECT_EQ(json::parse(readBack["content"][0]["text"].get<std::string>())["bars"][0]["text"], "e'1 |");
    // The answer to a later request comes after the notification of the change.
    std::size_t updates = 0;
    for (const auto& message : speaker.notifications) {
        if (message["method"] == "notifications/resources/updated") {
            EXPECT_EQ(message["params"]["uri"], uri);
            ++updates;
        }
    }
    EXPECT_EQ(updates, 1U);

    EXPECT_EQ(speaker.ask(request(7, "resources/unsubscribe", {{"uri", uri}}))["result"], json::object());
    speaker.notifications.clear();
    const json rewritten =
        speaker.ask(toolCall(8, "write_bars", {{"document", id}, {"track", "melody"}, {"from", 1}, {"text", "g'1 |"}}))
            ["result"];
    EXPECT_EQ(rewritten["isError"], false) << rewritten.dump();
    EXPECT_EQ(speaker.ask(request(9, "ping"))["result"], json::object());
    EXPECT_TRUE(speaker.notifications.empty());

    const json unchanged =
        speaker.ask(toolCall(10, "write_bars", {{"document", id}, {"track", "melody"}, {"from", 1}, {"text", "g'1 |"}}))
            ["result"];
    EXPECT_EQ(unchanged["content"][0]["text"], "No change: the sketch already reads that way.");

    child->closeInput();
    EXPECT_EQ(child->wait(), 0);
}

TEST_F(McpEngineProgram, BadInputGetsItsErrorAndServingGoesOn) {
    auto child = bridge(true);
    McpSpeaker speaker(*child);
    speaker.initialize();
    EXPECT_EQ(speaker.askRaw("{not json")["error"]["code"], -32700);
    EXPECT_EQ(speaker.askRaw(R"([{"jsonrpc":"2.0","id":5,"method":"ping"}])")["error"]["code"], -32600);
    EXPECT_EQ(speaker.askRaw(std::string(10 * 1024 * 1024 + 10, 'x'))["error"]["code"], -32600);
    EXPECT_EQ(speaker.ask(request(2, "no/such/method"))["error"]["code"], -32601);
    EXPECT_EQ(speaker.ask(request(3, "tools/call", {{"name", 7}}))["error"]["code"], -32602);

    const struct {
        json arguments;
        std::string name;
        std::string message;
    } cases[] = {
        {json::object(), "get_sketch", "Missing argument \"document\"."},
        {{{"document", 12}}, "get_sketch", "Argument \"document\" must be a string."},
        {{{"document", "not-an-id"}}, "get_sketch",
         "The document \"not-an-id\" is not open in Ondrel. Call list_documents for the ones that are."},
        {json::object(), "Get_Sketch", "There is no tool called \"Get_Sketch\"."},
    };
    int id = 10;
    for (const auto& item : cases) {
        const json answer = speaker.ask(toolCall(id++, item.name, item.arguments))["result"];
        EXPECT_EQ(answer["isError"], true);
        EXPECT_EQ(answer["content"][0]["text"], item.message);
    }
    EXPECT_EQ(speaker.ask(request(99, "ping"))["result"], json::object());
    child->closeInput();
    EXPECT_EQ(child->wait(), 0);
}

TEST_F(McpEngineProgram, UnreadableFilesAreSkippedWithOneLine) {
    write(root / "latin1.vd", std::string("title \xE9\xFF"));
    auto environment = baseEnvironment();
    environment.push_back("ONDREL_DOCUMENTS=" + (root / "missing.vd").string() + "::" + (root / "latin1.vd").string() +
                          ":" + sketch.string());
    McpChild engine({(programFolder / "ondrel-engine").string()}, environment);
    McpSpeaker speaker(engine);
    speaker.initialize();
    const json listed = speaker.ask(toolCall(2, "list_documents", json::object()))["result"];
    EXPECT_EQ(json::parse(listed["content"][0]["text"].get<std::string>())["documents"].size(), 1U);
    engine.closeInput();
    EXPECT_EQ(engine.wait(), 0);
    const std::string errors = engine.errorText();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
}

class McpBridge : public ScratchFolder {};

TEST_F(McpBridge, ReportsAMissingEngineAndPassesTheEngineStatusOn) {
    auto environment = baseEnvironment();
    environment.push_back("ONDREL_ENGINE=" + (root / "nothing-here").string());
    McpChild missing({(programFolder / "ondrel-mcp").string(), "--engine"}, environment);
    EXPECT_EQ(missing.wait(), 1);
    EXPECT_EQ(missing.errorText(),
              "ondrel-mcp: could not find ondrel-engine (looked beside this helper and on PATH; ONDREL_ENGINE names "
              "one)\n");

    write(root / "engine.sh", "#!/bin/sh\nexit 3\n");
    std::filesystem::permissions(root / "engine.sh", std::filesystem::perms::owner_all);
    environment.back() = "ONDREL_ENGINE=" + (root / "engine.sh").string();
    McpChild failing({(programFolder / "ondrel-mcp").string(), "--engine"}, environment);
    EXPECT_EQ(failing.wait(), 3);
    EXPECT_EQ(failing.errorText(), "");
}

TEST_F(McpBridge, GivesUpAfterTenSecondsWithoutAListenerAndOnOverlongPaths) {
    // 104 bytes never connect, whatever listens there.
    std::string longPath = (root / "s").string();
    longPath += std::string(104 - longPath.size(), 'x');
    ASSERT_EQ(longPath.size(), 104U);
    const std::string message =
        "ondrel-mcp: could not reach Ondrel (is it installed? tried to open it and waited 10 seconds)\n";
    std::vector<std::unique_ptr<McpChild>> bridges;
    for (const std::string& path : {(root / "nobody.sock").string(), longPath}) {
        auto environment = baseEnvironment();
        environment.push_back("ONDREL_MCP_SOCKET=" + path);
        bridges.push_back(std::make_unique<McpChild>(std::vector<std::string>{(programFolder / "ondrel-mcp").string()},
                                                     environment));
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto& bridge : bridges) {
        EXPECT_EQ(bridge->wait(30), 1);
        EXPECT_EQ(bridge->errorText(), message);
        EXPECT_EQ(bridge->restOfOutput(), "");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

class McpHostProgram : public McpSketchFolder {
protected:
    std::unique_ptr<McpChild> host(const std::filesystem::path& socket) {
        auto environment = baseEnvironment();
        environment.push_back("ONDREL_MCP_SOCKET=" + socket.string());
        return std::make_unique<McpChild>(
            std::vector<std::string>{(programFolder / "ondrel-engine").string(), "host", sketch.string()},
            environment);
    }
    static bool answers(const std::filesystem::path& socket) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return connected;
    }
    static bool waitUntil(const std::function<bool()>& condition, double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return condition();
    }
};

TEST_F(McpHostProgram, ListensPrivatelyAndServesTheBridge) {
    const auto socket = root / "support" / "Ondrel" / "mcp.sock";
    auto first = host(socket);
    ASSERT_TRUE(waitUntil([&] { return answers(socket); }, 20));
    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(::stat(socket.parent_path().c_str(), &folder), 0);
    ASSERT_EQ(::stat(socket.c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700U);
    EXPECT_EQ(file.st_mode & 07777, 0600U);
    EXPECT_TRUE(S_ISSOCK(file.st_mode));

    auto environment = baseEnvironment();
    environment.push_back("ONDREL_MCP_SOCKET=" + socket.string());
    McpChild bridge({(programFolder / "ondrel-mcp").string()}, environment);
    McpSpeaker speaker(bridge);
    EXPECT_EQ(speaker.initialize()["result"]["serverInfo"]["name"], "ondrel");
    const json listed = speaker.ask(toolCall(2, "list_documents", json::object()))["result"];
    EXPECT_EQ(json::parse(listed["content"][0]["text"].get<std::string>())["documents"][0]["file"], "song.vd");
    bridge.closeInput();
    EXPECT_EQ(bridge.wait(), 0);

    // A second host stands back while the first serves, and takes over once it stopped.
    // Time enough for the second host to start under a loaded test run and find the first.
    auto second = host(socket);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    ::kill(first->id(), SIGTERM);
    EXPECT_EQ(first->wait(), 0);
    EXPECT_TRUE(waitUntil([&] { return answers(socket); }, 15));
    ::kill(second->id(), SIGTERM);
    EXPECT_EQ(second->wait(), 0);
    EXPECT_NE(second->errorText().find("another Ondrel serves assistants"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(McpHostProgram, ReplacesALeftoverSocketAndLeavesAFileAlone) {
    const auto socket = root / "mcp.sock";
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    ASSERT_FALSE(answers(socket));
    auto replacing = host(socket);
    EXPECT_TRUE(waitUntil([&] { return answers(socket); }, 20));
    ::kill(replacing->id(), SIGTERM);
    EXPECT_EQ(replacing->wait(), 0);

    write(socket, "keep me");
    auto refused = host(socket);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ::kill(refused->id(), SIGTERM);
    EXPECT_EQ(refused->wait(), 0);
    EXPECT_EQ(fileText(socket), "keep me");
}

} // namespace
} // namespace ondrel::engine

#pragma once

// The protocol side of an MCP server: JSON-RPC 2.0 over a transport, one object per
// message. A thread of the server takes the incoming messages, checks and decodes them,
// answers what is wrong and the protocol's own methods at once, and hands every other
// request to its handler on the main queue. Answers and notifications may be sent from any
// thread; they leave one at a time, whole.

#include "engine/mcp/mcp_transport.hpp"
#include "ports/main_queue.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace ondrel::engine::mcp {

// The error codes of JSON-RPC 2.0.
struct JsonRpcCode {
    static constexpr int parseError = -32700;
    static constexpr int invalidRequest = -32600;
    static constexpr int methodNotFound = -32601;
    static constexpr int invalidParams = -32602;
    static constexpr int internalError = -32603;
};

// An MCP error that a handler answers with: a JSON-RPC code and its message.
struct McpError {
    int code = JsonRpcCode::internalError;
    std::string message;

    static McpError invalidParams(std::string message) { return {JsonRpcCode::invalidParams, std::move(message)}; }
    static McpError internalError(std::string message) { return {JsonRpcCode::internalError, std::move(message)}; }

    bool operator==(const McpError&) const = default;
};

class McpServer;

// The answer to one request, given exactly once; copies share it. A reply dropped without
// an answer answers an internal error, so that no request stays unanswered.
class McpReply {
public:
    void result(nlohmann::json value) const;
    void error(const McpError& error) const;

private:
    friend class McpServer;
    struct State;
    explicit McpReply(std::shared_ptr<State> state) : state(std::move(state)) {}
    std::shared_ptr<State> state;
};

class McpServer : public std::enable_shared_from_this<McpServer> {
public:
    struct Information {
        std::string name;
        std::string version;
        std::optional<std::string> instructions;
        nlohmann::json capabilities = nlohmann::json::object();
    };
    // Runs on the main queue with the request's params (an object; empty when absent).
    using Handler = std::function<void(const nlohmann::json& params, McpReply reply)>;
    // Runs on the main queue with the client's information of its initialize request.
    using InitializeHook = std::function<void(const nlohmann::json& clientInfo)>;

    // Objects nested deeper than this are refused before they are decoded.
    static constexpr std::size_t maxDepth = 64;
    // The protocol versions this server speaks; the first is answered to a client that asks
    // for one it does not know.
    static const std::vector<std::string>& protocolVersions();

    McpServer(Information information, std::shared_ptr<ports::MainQueue> main);
    ~McpServer();
    McpServer(const McpServer&) = delete;
    McpServer& operator=(const McpServer&) = delete;

    const Information& information() const { return information_; }
    // Installs the handler of a method; main thread, before `start`.
    void setHandler(const std::string& method, Handler handler);
    // Connects the transport and starts taking its messages. Throws when started twice.
    void start(std::shared_ptr<McpTransport> transport, InitializeHook onInitialize = {});
    // Sends a notification; a failing send is dropped. Any thread.
    void notify(const std::string& method, std::optional<nlohmann::json> params = std::nullopt);
    // Ends the message loop: the transport's stream is finished and the reading thread
    // joined. Requests already handed on are still answered.
    void stop();
    // Calls `done` on the main queue once the message loop has ended and every request it
    // handed on has been answered (at once when that is already so).
    void whenFinished(std::function<void()> done);
    bool isFinished() const;

    // The text of one message as it is sent: compact, invalid UTF-8 replaced.
    static std::string wireText(const nlohmann::json& message);
    // Whether a text nests arrays and objects deeper than `limit` (strings skipped).
    static bool nestsDeeperThan(std::string_view text, std::size_t limit);

private:
    friend class McpReply;

    void readLoop(std::shared_ptr<MessageStream> stream);
    void handleMessage(const IncomingMessage& message);
    void handleRequest(nlohmann::json id, const std::string& method, nlohmann::json params);
    void sendMessage(const nlohmann::json& message);
    void sendError(const nlohmann::json& id, int code, const std::string& message);
    void answered();
    void loopEnded();
    void finishIfDone();

    Information information_;
    std::shared_ptr<ports::MainQueue> main;
    std::map<std::string, Handler> handlers;
    InitializeHook onInitialize;
    std::shared_ptr<McpTransport> transport;
    std::mutex sending;
    mutable std::mutex state;
    std::size_t inFlight = 0;
    bool ended = false;
    bool finished = false;
    std::vector<std::function<void()>> finishedCalls;
    std::thread reader;
};

} // namespace ondrel::engine::mcp

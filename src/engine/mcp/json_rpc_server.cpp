#include "engine/mcp/json_rpc_server.hpp"

#include <atomic>
#include <exception>
#include <stdexcept>
#include <utility>

namespace ondrel::engine::mcp {

using nlohmann::json;

struct McpReply::State {
    std::weak_ptr<McpServer> server;
    json id;
    std::atomic<bool> done{false};

    State(std::weak_ptr<McpServer> server, json id) : server(std::move(server)), id(std::move(id)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ~State() {
        if (done.exchange(true)) {
            return;
        }
        if (auto owner = server.lock()) {
            owner->sendError(id, JsonRpcCode::internalError, "The request was not answered.");
            owner->answered();
        }
    }
};

void McpReply::result(json value) const {
    if (state->done.exchange(true)) {
        return;
    }
    if (auto owner = state->server.lock()) {
        owner->sendMessage(json{{"jsonrpc", "2.0"}, {"id", state->id}, {"result", std::move(value)}});
        owner->answered();
    }
}

void McpReply::error(const McpError& error) const {
    if (state->done.exchange(true)) {
        return;
    }
    if (auto owner = state->server.lock()) {
        owner->sendError(state->id, error.code, error.message);
        owner->answered();
    }
}

const std::vector<std::string>& McpServer::protocolVersions() {
    static const std::vector<std::string> versions{"2025-06-18", "2025-11-25", "2025-03-26", "2024-11-05"};
    return versions;
}

McpServer::McpServer(Information information, std::shared_ptr<ports::MainQueue> main)
    : information_(std::move(information)), main(std::move(main)) {}

McpServer::~McpServer() {
    if (transport) {
        transport->disconnect();
    }
    if (reader.joinable()) {
        if (reader.get_id() == std::this_thread::get_id()) {
            reader.detach();
        } else {
            reader.join();
        }
    }
}

void McpServer::setHandler(const std::string& method, Handler handler) { handlers[method] = std::move(handler); }

void McpServer::start(std::shared_ptr<McpTransport> newTransport, InitializeHook hook) {
    if (transport) {
        throw std::logic_error("The MCP server was started twice.");
    }
    transport = std::move(newTransport);
    onInitialize = std::move(hook);
    transport->connect();
    reader = std::thread([this, stream = transport->receive()] { readLoop(stream); });
}

void McpServer::stop() {
    if (!transport) {
        return;
    }
    transport->disconnect();
    if (reader.joinable() && reader.get_id() != std::this_thread::get_id()) {
        reader.join();
    }
}

void McpServer::readLoop(std::shared_ptr<MessageStream> stream) {
    while (auto message = stream->next()) {
        handleMessage(*message);
    }
    loopEnded();
}

bool McpServer::nestsDeeperThan(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

void McpServer::handleMessage(const IncomingMessage& message) {
    if (message.oversized) {
        sendError(nullptr, JsonRpcCode::invalidRequest, "Invalid Request: the message is longer than 10 MiB.");
        return;
    }
    if (nestsDeeperThan(message.bytes, maxDepth)) {
        sendError(nullptr, JsonRpcCode::invalidRequest, "Invalid Request: the message nests too deeply.");
        return;
    }
    json decoded = json::parse(message.bytes, nullptr, false);
    if (decoded.is_discarded()) {
        sendError(nullptr, JsonRpcCode::parseError, "Parse error");
        return;
    }
    if (decoded.is_array()) {
        sendError(nullptr, JsonRpcCode::invalidRequest, "Invalid Request: batches are not supported.");
        return;
    }
    if (!decoded.is_object()) {
        sendError(nullptr, JsonRpcCode::invalidRequest, "Invalid Request");
        return;
    }
    const auto idField = decoded.find("id");
    const bool hasId = idField != decoded.end();
    json id = nullptr;
    if (hasId) {
        if (!idField->is_string() && !idField->is_number_integer() && !idField->is_null()) {
            sendError(nullptr, JsonRpcCode::invalidRequest, "Invalid Request: the id must be a string or an integer.");
            return;
        }
        id = *idField;
    }
    const auto version = decoded.find("jsonrpc");
    if (version == decoded.end() || *version != "2.0") {
        sendError(id, JsonRpcCode::invalidRequest, "Invalid Request: jsonrpc must be \"2.0\".");
        return;
    }
    const auto methodField = decoded.find("method");
    if (methodField == decoded.end()) {
        if (hasId && (decoded.contains("result") || decoded.contains("error"))) {
            return; // a response; this server sends no requests of its own
        }
        sendError(id, JsonRpcCode::invalidRequest, "Invalid Request: no method.");
        return;
    }
    if (!methodField->is_string()) {
        sendError(id, JsonRpcCode::invalidRequest, "Invalid Request: the method must be a string.");
        return;
    }
    const std::string method = methodField->get<std::string>();
    if (!hasId) {
        return; // notifications (initialized, cancelled ...) need no answer
    }
    json params = json::object();
    if (const auto given = decoded.find("params"); given != decoded.end() && !given->is_null()) {
        if (!given->is_object()) {
            sendError(id, JsonRpcCode::invalidParams, "Invalid params: params must be an object.");
            return;
        }
        params = std::move(*given);
    }
    if (method == "ping") {
        sendMessage(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", json::object()}});
        return;
    }
    if (method != "initialize" && handlers.find(method) == handlers.end()) {
        sendError(id, JsonRpcCode::methodNotFound, "Method not found: " + method);
        return;
    }
    {
        std::lock_guard guard(state);
        ++inFlight;
    }
    main->post([self = shared_from_this(), id = std::move(id), method, params = std::move(params)]() mutable {
        self->handleRequest(std::move(id), method, std::move(params));
    });
}

void McpServer::handleRequest(json id, const std::string& method, json params) {
    McpReply reply(std::make_shared<McpReply::State>(weak_from_this(), std::move(id)));
    try {
        if (method == "initialize") {
            json clientInfo = params.contains("clientInfo") && params["clientInfo"].is_object()
                                  ? params["clientInfo"]
                                  : json::object();
            if (onInitialize) {
                onInitialize(clientInfo);
            }
            std::string version = protocolVersions().front();
            if (const auto asked = params.find("protocolVersion"); asked != params.end() && asked->is_string()) {
                for (const auto& known : protocolVersions()) {
                    if (*asked == known) {
                        version = known;
                    }
                }
            }
            json result{{"protocolVersion", version},
                        {"capabilities", information_.capabilities},
                        {"serverInfo", {{"name", information_.name}, {"version", information_.version}}}};
            if (information_.instructions) {
                result["instructions"] = *information_.instructions;
            }
            reply.result(std::move(result));
            return;
        }
        handlers.at(method)(params, reply);
    } catch (const std::exception& failure) {
        reply.error(McpError::internalError(failure.what()));
    }
}

std::string McpServer::wireText(const json& message) {
    return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

void McpServer::sendMessage(const json& message) {
    if (!transport) {
        return;
    }
    const std::string text = wireText(message);
    std::lock_guard guard(sending);
    try {
        transport->send(text);
    } catch (const std::exception&) {
        // The peer went away; what it does not read is lost with it.
    }
}

void McpServer::sendError(const json& id, int code, const std::string& message) {
    sendMessage(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void McpServer::notify(const std::string& method, std::optional<json> params) {
    json message{{"jsonrpc", "2.0"}, {"method", method}};
    if (params) {
        message["params"] = std::move(*params);
    }
    sendMessage(message);
}

void McpServer::answered() {
    {
        std::lock_guard guard(state);
        if (inFlight > 0) {
            --inFlight;
        }
    }
    finishIfDone();
}

void McpServer::loopEnded() {
    {
        std::lock_guard guard(state);
        ended = true;
    }
    finishIfDone();
}

void McpServer::finishIfDone() {
    std::vector<std::function<void()>> calls;
    {
        std::lock_guard guard(state);
        if (finished || !ended || inFlight > 0) {
            return;
        }
        finished = true;
        calls.swap(finishedCalls);
    }
    for (auto& call : calls) {
        main->post(std::move(call));
    }
}

void McpServer::whenFinished(std::function<void()> done) {
    {
        std::lock_guard guard(state);
        if (!finished) {
            finishedCalls.push_back(std::move(done));
            return;
        }
    }
    main->post(std::move(done));
}

bool McpServer::isFinished() const {
    std::lock_guard guard(state);
    return finished;
}

} // namespace ondrel::engine::mcp

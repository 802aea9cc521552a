#pragma once

// The server of one connected MCP client: its protocol server with the information,
// capabilities and instructions of this program, the handlers of the tools and resources,
// the client's subscriptions and the pump that turns changes of the open documents into
// notifications. Main thread, except where said.

#include "engine/mcp/json_rpc_server.hpp"
#include "engine/mcp/ondrel_toolbox.hpp"
#include "engine/mcp/open_documents.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ondrel::engine::mcp {

class OndrelConnection : public std::enable_shared_from_this<OndrelConnection> {
public:
    // The server's instructions to every client.
    static const std::string& instructionsText();

    struct Subscription {
        std::weak_ptr<DocumentSession> session;
        ObserverToken token;
    };

    static std::shared_ptr<OndrelConnection> make(std::shared_ptr<OpenDocuments> registry, std::string version,
                                                  const std::string& instructions,
                                                  std::function<bool()> editsAllowed,
                                                  std::function<InstrumentResolver()> library,
                                                  std::shared_ptr<ports::MainQueue> main,
                                                  std::filesystem::path referenceBundle);
    OndrelConnection(const OndrelConnection&) = delete;
    OndrelConnection& operator=(const OndrelConnection&) = delete;

    // Starts serving the client over the transport.
    void start(std::shared_ptr<McpTransport> transport);
    // Removes the subscriptions and the registry listener, ends the pump and the server.
    void stop();

    const std::string& clientName() const { return clientName_; }
    std::function<void(const std::string&)> onInitialize;
    const std::shared_ptr<McpServer>& server() const { return server_; }
    const std::map<std::string, Subscription>& subscriptions() const { return subscriptions_; }

    // Runs a tool as the engine shell: edits always allowed, client "ondrel-engine shell".
    void callShellTool(const std::string& name, const std::optional<nlohmann::json>& arguments,
                       std::function<void(ToolResult)> done);
    static bool isEditTool(const std::string& name) { return OndrelToolbox::editToolNames().contains(name); }

    // --- Resources ---
    static nlohmann::json resourceList(OpenDocuments& registry);
    static nlohmann::json documentResource(const OpenDocumentEntry& entry);
    // The contents of a resource, or the error to answer.
    static std::variant<nlohmann::json, McpError> readResource(const std::string& uri, OpenDocuments& registry,
                                                                const OndrelToolbox& toolbox);
    std::optional<McpError> subscribe(const std::string& uri);
    void unsubscribe(const std::string& uri);
    // The identifier of a document URI; none for any other URI.
    static std::optional<sketch::UUID> documentIdentifier(const std::string& uri);

private:
    struct Passkey {};

public:
    OndrelConnection(Passkey, std::shared_ptr<OpenDocuments> registry, std::shared_ptr<ports::MainQueue> main);

private:
    struct NameHolder {
        std::string name = "MCP client";
    };
    // The event stream: posted to the main queue in order while the pump runs.
    struct Pump {
        std::weak_ptr<McpServer> server;
        std::shared_ptr<ports::MainQueue> main;
        bool running = true;
    };
    // Hands one notification to the pump; it leaves after those posted before it.
    static void postEvent(const std::shared_ptr<Pump>& pump, std::string method, std::optional<nlohmann::json> params);

    void installHandlers();

    std::shared_ptr<McpServer> server_;
    std::shared_ptr<OndrelToolbox> toolbox;
    std::shared_ptr<OndrelToolbox> shellToolbox;
    std::shared_ptr<OpenDocuments> registry;
    std::shared_ptr<ports::MainQueue> main;
    std::string clientName_ = "MCP client";
    std::map<std::string, Subscription> subscriptions_;
    std::optional<sketch::UUID> listenerID;
    std::shared_ptr<Pump> pump;
    std::shared_ptr<NameHolder> nameHolder = std::make_shared<NameHolder>();
};

} // namespace ondrel::engine::mcp

#include "engine/mcp/ondrel_connection.hpp"

#include "sketch/text/unicode_text.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

namespace ondrel::engine::mcp {

using nlohmann::json;

namespace {

constexpr std::string_view connectionDocumentPrefix = "ondrel://documents/";
constexpr std::string_view connectionDocumentSuffix = "/sketch.vd";
constexpr std::string_view connectionReferencePrefix = "ondrel://reference/";

// The "uri" of a resource request; none, with the error answered, when it is not text.
std::optional<std::string> requestedURI(const json& params, const McpReply& reply) {
    const auto uri = params.find("uri");
    if (uri == params.end() || !uri->is_string()) {
        reply.error(McpError::invalidParams("Invalid params: the uri must be a string."));
        return std::nullopt;
    }
    return uri->get<std::string>();
}

} // namespace

const std::string& OndrelConnection::instructionsText() {
    static const std::string text =
        "Ondrel is a 24-TET sketching app. Call list_documents first. Tracks are named by variable name, bars by "
        "printed bar number from 1, sections from 0. Music is the Sketch dialect: ViruDaza English note names, "
        "absolute pitch, quarter tones qf/qs, complete bars ending in |. Read ondrel://reference/dialect.md before "
        "writing bars. Edit tools need the user to allow Claude editing in Ondrel's Settings.";
    return text;
}

void OndrelConnection::postEvent(const std::shared_ptr<Pump>& pump, std::string method, std::optional<json> params) {
    pump->main->post([pump, method = std::move(method), params = std::move(params)] {
        if (!pump->running) {
            return;
        }
        if (const auto live = pump->server.lock()) {
            live->notify(method, params);
        }
    });
}

OndrelConnection::OndrelConnection(Passkey, std::shared_ptr<OpenDocuments> registry,
                                   std::shared_ptr<ports::MainQueue> main)
    : registry(std::move(registry)), main(std::move(main)) {}

std::shared_ptr<OndrelConnection> OndrelConnection::make(std::shared_ptr<OpenDocuments> registry, std::string version,
                                                         const std::string& instructions,
                                                         std::function<bool()> editsAllowed,
                                                         std::function<InstrumentResolver()> library,
                                                         std::shared_ptr<ports::MainQueue> main,
                                                         std::filesystem::path referenceBundle) {
    auto connection = std::make_shared<OndrelConnection>(Passkey{}, registry, main);
    auto holder = connection->nameHolder;
    connection->toolbox = std::make_shared<OndrelToolbox>(
        registry, [holder] { return holder->name; }, std::move(editsAllowed), library, referenceBundle);
    connection->shellToolbox = std::make_shared<OndrelToolbox>(
        registry, [] { return std::string("ondrel-engine shell"); }, [] { return true; }, library, referenceBundle);

    McpServer::Information information;
    information.name = "ondrel";
    information.version = std::move(version);
    information.instructions = instructions.empty() ? instructionsText() : instructionsText() + " " + instructions;
    information.capabilities = json{{"resources", {{"subscribe", true}, {"listChanged", true}}},
                                    {"tools", {{"listChanged", false}}}};
    connection->server_ = std::make_shared<McpServer>(std::move(information), main);
    connection->installHandlers();

    connection->pump = std::make_shared<Pump>();
    connection->pump->server = connection->server_;
    connection->pump->main = main;
    connection->listenerID = registry->addListener(
        [pump = connection->pump] { postEvent(pump, "notifications/resources/list_changed", std::nullopt); });
    return connection;
}

void OndrelConnection::installHandlers() {
    server_->setHandler("tools/list", [](const json&, McpReply reply) {
        reply.result(json{{"tools", OndrelToolbox::allTools()}});
    });
    server_->setHandler("tools/call", [tools = toolbox](const json& params, McpReply reply) {
        const auto name = params.find("name");
        if (name == params.end() || !name->is_string()) {
            reply.error(McpError::invalidParams("Invalid params: the tool name must be a string."));
            return;
        }
        std::optional<json> arguments;
        if (const auto given = params.find("arguments"); given != params.end() && !given->is_null()) {
            arguments = *given;
        }
        tools->call(name->get<std::string>(), arguments, [reply](ToolResult result) { reply.result(result.json()); });
    });
    server_->setHandler("resources/list", [documents = registry](const json&, McpReply reply) {
        reply.result(json{{"resources", resourceList(*documents)}});
    });
    server_->setHandler("resources/read", [documents = registry, tools = toolbox](const json& params, McpReply reply) {
        const auto uri = requestedURI(params, reply);
        if (!uri) {
            return;
        }
        auto read = readResource(*uri, *documents, *tools);
        if (auto* error = std::get_if<McpError>(&read)) {
            reply.error(*error);
        } else {
            reply.result(json{{"contents", std::move(std::get<json>(read))}});
        }
    });
    std::weak_ptr<OndrelConnection> weak = weak_from_this();
    server_->setHandler("resources/subscribe", [weak](const json& params, McpReply reply) {
        const auto uri = requestedURI(params, reply);
        if (!uri) {
            return;
        }
        if (const auto connection = weak.lock()) {
            if (const auto error = connection->subscribe(*uri)) {
                reply.error(*error);
                return;
            }
        }
        reply.result(json::object());
    });
    server_->setHandler("resources/unsubscribe", [weak](const json& params, McpReply reply) {
        const auto uri = requestedURI(params, reply);
        if (!uri) {
            return;
        }
        if (const auto connection = weak.lock()) {
            connection->unsubscribe(*uri);
        }
        reply.result(json::object());
    });
}

void OndrelConnection::start(std::shared_ptr<McpTransport> transport) {
    std::weak_ptr<OndrelConnection> weak = weak_from_this();
    server_->start(std::move(transport), [weak, holder = nameHolder](const json& clientInfo) {
        std::string name = holder->name;
        if (const auto given = clientInfo.find("name"); given != clientInfo.end() && given->is_string()) {
            name = given->get<std::string>();
        }
        holder->name = name;
        if (const auto connection = weak.lock()) {
            connection->clientName_ = name;
            if (connection->onInitialize) {
                connection->onInitialize(name);
            }
        }
    });
}

void OndrelConnection::stop() {
    for (const auto& [uri, subscription] : subscriptions_) {
        if (const auto session = subscription.session.lock()) {
            session->removeObserver(subscription.token);
        }
    }
    subscriptions_.clear();
    if (const auto id = std::exchange(listenerID, std::nullopt)) {
        registry->removeListener(*id);
    }
    if (pump) {
        pump->running = false;
    }
    server_->stop();
}

void OndrelConnection::callShellTool(const std::string& name, const std::optional<json>& arguments,
                                     std::function<void(ToolResult)> done) {
    shellToolbox->call(name, arguments, std::move(done));
}

json OndrelConnection::documentResource(const OpenDocumentEntry& entry) {
    const std::string title = entry.title();
    return json{{"name", title + " (sketch)"},
                {"uri", std::string(connectionDocumentPrefix) + entry.id.uuidString() +
                            std::string(connectionDocumentSuffix)},
                {"title", title},
                {"description", "The text of the open sketch \"" + title + "\", live."},
                {"mimeType", "text/x-virudaza"}};
}

json OndrelConnection::resourceList(OpenDocuments& registry) {
    json list = json::array();
    for (const auto& entry : registry.entries()) {
        list.push_back(documentResource(entry));
    }
    for (const auto& file : OndrelToolbox::referenceFiles()) {
        json resource{{"name", file},
                      {"uri", std::string(connectionReferencePrefix) + file},
                      {"description", "From the ondrel-sketch skill: how to write Ondrel's Sketch dialect."},
                      {"mimeType", "text/markdown"}};
        if (const auto title = OndrelToolbox::referenceTitle(file)) {
            resource["title"] = *title;
        }
        list.push_back(std::move(resource));
    }
    return list;
}

std::optional<sketch::UUID> OndrelConnection::documentIdentifier(const std::string& uri) {
    if (!uri.starts_with(connectionDocumentPrefix) || !uri.ends_with(connectionDocumentSuffix)) {
        return std::nullopt;
    }
    const std::string rest = uri.substr(connectionDocumentPrefix.size());
    if (rest.size() < connectionDocumentSuffix.size()) {
        return std::nullopt;
    }
    return sketch::UUID::fromUuidString(rest.substr(0, rest.size() - connectionDocumentSuffix.size()));
}

std::variant<json, McpError> OndrelConnection::readResource(const std::string& uri, OpenDocuments& registry,
                                                            const OndrelToolbox& toolbox) {
    if (const auto id = documentIdentifier(uri)) {
        if (const auto entry = registry.entry(*id)) {
            if (const auto session = entry->session.lock()) {
                return json::array({json{{"uri", uri}, {"mimeType", "text/x-virudaza"}, {"text", session->text()}}});
            }
        }
        return McpError::invalidParams("The document " + id->uuidString() + " is not open.");
    }
    if (uri.starts_with(connectionReferencePrefix)) {
        const std::string file = uri.substr(connectionReferencePrefix.size());
        const auto& files = OndrelToolbox::referenceFiles();
        if (std::find(files.begin(), files.end(), file) != files.end()) {
            if (const auto path = toolbox.referenceURL(file)) {
                std::ifstream stream(*path, std::ios::binary);
                std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
                if (stream.good() || stream.eof()) {
                    if (sketch::text::isValidUtf8(text)) {
                        return json::array({json{{"uri", uri}, {"mimeType", "text/markdown"}, {"text", text}}});
                    }
                }
            }
            return McpError::internalError("The reference " + file + " is missing from the app.");
        }
    }
    return McpError::invalidParams("Unknown resource " + uri + ".");
}

std::optional<McpError> OndrelConnection::subscribe(const std::string& uri) {
    const McpError refusal = McpError::invalidParams("Only an open document's sketch.vd can be subscribed to.");
    const auto id = documentIdentifier(uri);
    if (!id) {
        return refusal;
    }
    const auto entry = registry->entry(*id);
    const auto session = entry ? entry->session.lock() : nullptr;
    if (!session) {
        return refusal;
    }
    if (subscriptions_.contains(uri)) {
        return std::nullopt;
    }
    const auto token = session->observe([events = pump, uri](const TextChange& change) {
        if (!std::holds_alternative<TextChange::ParseLanded>(change.value)) {
            postEvent(events, "notifications/resources/updated", json{{"uri", uri}});
        }
    });
    subscriptions_.emplace(uri, Subscription{session, token});
    return std::nullopt;
}

void OndrelConnection::unsubscribe(const std::string& uri) {
    const auto found = subscriptions_.find(uri);
    if (found == subscriptions_.end()) {
        return;
    }
    if (const auto session = found->second.session.lock()) {
        session->removeObserver(found->second.token);
    }
    subscriptions_.erase(found);
}

} // namespace ondrel::engine::mcp

#pragma once

// The program's end of the assistant road: a Unix-domain socket in the user's application
// support folder, one MCP connection per accepted client, and the rule that one instance
// owns the socket while another stands back and retries. Main thread, except the thread
// that accepts.

#include "engine/mcp/file_handle_transport.hpp"
#include "engine/mcp/ondrel_connection.hpp"
#include "ports/clock.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ondrel::engine::mcp {

class MCPHost : public std::enable_shared_from_this<MCPHost> {
public:
    enum class Status { stopped, listening, servedByAnotherOndrel };
    struct Client {
        sketch::UUID id;
        std::string name;
        bool operator==(const Client&) const = default;
    };

    static std::shared_ptr<MCPHost> make(std::shared_ptr<OpenDocuments> registry, std::string version,
                                         std::function<bool()> editsAllowed,
                                         std::function<InstrumentResolver()> library,
                                         std::shared_ptr<ports::MainQueue> main, std::filesystem::path bundle,
                                         std::shared_ptr<ports::Clock> clock = nullptr);
    ~MCPHost();
    MCPHost(const MCPHost&) = delete;
    MCPHost& operator=(const MCPHost&) = delete;

    // Listens on the path unless something already answers there; a problem that kept it
    // from listening is answered for the log, the outcome shows in `status()`.
    std::optional<std::string> start(const std::string& path);
    void stop();

    Status status() const { return status_; }
    const std::optional<std::string>& socketPath() const { return socketPath_; }
    const std::vector<Client>& clients() const { return clients_; }
    std::size_t connectionCount() const { return connections.size(); }

    // Whether something accepts connections on the path within the time-out.
    static bool socketAnswers(const std::string& path, double timeout);

private:
    struct Passkey {};

public:
    MCPHost(Passkey, std::shared_ptr<OpenDocuments> registry, std::string version,
            std::function<bool()> editsAllowed, std::function<InstrumentResolver()> library,
            std::shared_ptr<ports::MainQueue> main, std::filesystem::path bundle,
            std::shared_ptr<ports::Clock> clock);

private:
    struct Accepted {
        std::shared_ptr<OndrelConnection> connection;
        // Shared with the connection's transport and reader thread; closed by the last.
        std::shared_ptr<const SharedDescriptor> socket;
    };

    void serve(int fd);
    void clientInitialized(const sketch::UUID& id, const std::string& name);
    void connectionEnded(const sketch::UUID& id);
    void scheduleRetry();
    void acceptLoop(int listening);

    std::shared_ptr<OpenDocuments> registry;
    std::string version;
    std::function<bool()> editsAllowed;
    std::function<InstrumentResolver()> library;
    std::shared_ptr<ports::MainQueue> main;
    std::filesystem::path bundle;
    std::shared_ptr<ports::Clock> clock;

    std::vector<Client> clients_;
    std::optional<std::string> socketPath_;
    Status status_ = Status::stopped;
    std::optional<std::string> requestedPath;
    std::shared_ptr<ports::Clock::Timer> retryTimer;
    int listenerFd = -1;
    std::thread acceptor;
    std::map<sketch::UUID, Accepted> connections;
};

} // namespace ondrel::engine::mcp

#include "engine/mcp/mcp_host.hpp"

#include "engine/mcp/file_handle_transport.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ondrel::engine::mcp {

namespace {

// The address of a socket path; none for a path that does not fit (more than 103 bytes).
std::optional<sockaddr_un> hostSocketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() + 1 > sizeof(address.sun_path)) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// Makes the missing folders of a path with mode 0700; existing ones keep theirs.
void makeOwnFolders(const std::filesystem::path& folder) {
    if (folder.empty()) {
        return;
    }
    std::error_code error;
    if (std::filesystem::exists(folder, error)) {
        return;
    }
    makeOwnFolders(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

// The peer runs as this user.
bool peerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == ::geteuid();
}

} // namespace

MCPHost::MCPHost(Passkey, std::shared_ptr<OpenDocuments> registry, std::string version,
                 std::function<bool()> editsAllowed, std::function<InstrumentResolver()> library,
                 std::shared_ptr<ports::MainQueue> main, std::filesystem::path bundle,
                 std::shared_ptr<ports::Clock> clock)
    : registry(std::move(registry)),
      version(std::move(version)),
      editsAllowed(std::move(editsAllowed)),
      library(std::move(library)),
      main(std::move(main)),
      bundle(std::move(bundle)),
      clock(std::move(clock)) {}

std::shared_ptr<MCPHost> MCPHost::make(std::shared_ptr<OpenDocuments> registry, std::string version,
                                       std::function<bool()> editsAllowed,
                                       std::function<InstrumentResolver()> library,
                                       std::shared_ptr<ports::MainQueue> main, std::filesystem::path bundle,
                                       std::shared_ptr<ports::Clock> clock) {
    return std::make_shared<MCPHost>(Passkey{}, std::move(registry), std::move(version), std::move(editsAllowed),
                                     std::move(library), std::move(main), std::move(bundle), std::move(clock));
}

MCPHost::~MCPHost() { stop(); }

bool MCPHost::socketAnswers(const std::string& path, double timeout) {
    const auto address = hostSocketAddress(path);
    if (!address) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0) {
        ::close(fd);
        return true;
    }
    if (errno != EAGAIN && errno != EINPROGRESS) {
        ::close(fd);
        return false;
    }
    pollfd waiting{fd, POLLOUT, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(timeout * 1000));
    ::close(fd);
    if (ready > 0 && (waiting.revents & (POLLERR | POLLHUP)) != 0) {
        return false;
    }
    return true;
}

std::optional<std::string> MCPHost::start(const std::string& path) {
    if (listenerFd >= 0) {
        return std::nullopt;
    }
    requestedPath = path;
    if (retryTimer) {
        retryTimer->cancel();
        retryTimer.reset();
    }
    struct stat existing {};
    const bool present = ::lstat(path.c_str(), &existing) == 0;
    if (present && socketAnswers(path, 0.25)) {
        status_ = Status::servedByAnotherOndrel;
        scheduleRetry();
        return "another Ondrel serves assistants on " + path;
    }
    const auto address = hostSocketAddress(path);
    if (!address) {
        status_ = Status::stopped;
        return "the socket path is too long: " + path;
    }
    makeOwnFolders(std::filesystem::path(path).parent_path());
    // Only a leftover socket is removed; any other file at the path stays, and binding fails.
    if (present && S_ISSOCK(existing.st_mode)) {
        ::unlink(path.c_str());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        status_ = Status::stopped;
        return std::string("cannot create a socket: ") + std::strerror(errno);
    }
    const mode_t previous = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    const int boundErrno = errno;
    ::umask(previous);
    if (bound != 0 || ::listen(fd, 16) != 0) {
        const int failure = bound != 0 ? boundErrno : errno;
        ::close(fd);
        status_ = Status::stopped;
        return "cannot listen on " + path + ": " + std::strerror(failure);
    }
    ::chmod(path.c_str(), 0600);
    listenerFd = fd;
    socketPath_ = path;
    status_ = Status::listening;
    acceptor = std::thread([this, fd] { acceptLoop(fd); });
    return std::nullopt;
}

void MCPHost::acceptLoop(int listening) {
    std::weak_ptr<MCPHost> weak = weak_from_this();
    for (;;) {
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return; // the listener was shut down
        }
        if (!peerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        main->post([weak, fd] {
            if (const auto host = weak.lock(); host && host->listenerFd >= 0) {
                host->serve(fd);
            } else {
                ::close(fd);
            }
        });
    }
}

void MCPHost::scheduleRetry() {
    if (!clock) {
        return;
    }
    std::weak_ptr<MCPHost> weak = weak_from_this();
    retryTimer = clock->after(5.0, [weak] {
        const auto host = weak.lock();
        if (host && host->status_ == Status::servedByAnotherOndrel && host->requestedPath) {
            host->start(*host->requestedPath);
        }
    });
}

void MCPHost::serve(int fd) {
    const auto id = sketch::UUID::make();
    auto connection = OndrelConnection::make(registry, version, "", editsAllowed, library, main, bundle);
    auto socket = std::make_shared<const SharedDescriptor>(fd);
    connections.emplace(id, Accepted{connection, socket});
    std::weak_ptr<MCPHost> weak = weak_from_this();
    connection->onInitialize = [weak, id](const std::string& name) {
        if (const auto host = weak.lock()) {
            host->clientInitialized(id, name);
        }
    };
    try {
        connection->start(std::make_shared<FileHandleTransport>(std::move(socket)));
    } catch (const std::exception&) {
        connectionEnded(id);
        return;
    }
    connection->server()->whenFinished([weak, id, connection] {
        if (const auto host = weak.lock()) {
            host->connectionEnded(id);
        }
    });
}

void MCPHost::clientInitialized(const sketch::UUID& id, const std::string& name) {
    if (!connections.contains(id)) {
        return;
    }
    for (auto& client : clients_) {
        if (client.id == id) {
            client.name = name;
            return;
        }
    }
    clients_.push_back(Client{id, name});
}

void MCPHost::connectionEnded(const sketch::UUID& id) {
    std::erase_if(clients_, [&](const Client& client) { return client.id == id; });
    const auto found = connections.find(id);
    if (found == connections.end()) {
        return;
    }
    Accepted accepted = std::move(found->second);
    connections.erase(found);
    // The socket is shut first, so that the reader of the connection sees its end; it is
    // closed once the reader thread has let it go too.
    ::shutdown(accepted.socket->fd, SHUT_RDWR);
    accepted.connection->stop();
}

void MCPHost::stop() {
    if (retryTimer) {
        retryTimer->cancel();
        retryTimer.reset();
    }
    status_ = Status::stopped;
    if (listenerFd >= 0) {
        ::shutdown(listenerFd, SHUT_RDWR);
        if (acceptor.joinable()) {
            acceptor.join();
        }
        ::close(listenerFd);
        listenerFd = -1;
    }
    if (socketPath_) {
        struct stat existing {};
        if (::lstat(socketPath_->c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode)) {
            ::unlink(socketPath_->c_str());
        }
        socketPath_.reset();
    }
    auto taken = std::move(connections);
    connections.clear();
    clients_.clear();
    for (auto& [id, accepted] : taken) {
        ::shutdown(accepted.socket->fd, SHUT_RDWR);
        accepted.connection->stop();
    }
}

} // namespace ondrel::engine::mcp

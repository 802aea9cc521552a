#include "ondrel_mcp_pipe.hpp"

#include "ports/application_support.hpp"

#include <fcntl.h>
#include <semaphore.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace ondrel::bridge {

namespace {

void writeAllToStderr(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(2, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void copyBytes(int from, int to) {
    std::vector<char> buffer(65536, 0);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (got == 0) {
            return;
        }
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(got)) {
            const ssize_t wrote = ::write(to, buffer.data() + done, static_cast<std::size_t>(got) - done);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                return;
            }
            done += static_cast<std::size_t>(wrote);
        }
    }
}

} // namespace

std::optional<std::filesystem::path> ownExecutable() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return path;
}

std::string OndrelMCPPipe::socketPath() { return ports::mcpSocketPath(); }

std::optional<int> OndrelMCPPipe::connectOnce(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() > 103 || path.size() >= sizeof(address.sun_path)) {
        ::close(fd);
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return fd;
}

std::optional<int> OndrelMCPPipe::connect(const std::string& path, const std::function<void()>& launch,
                                          double timeout, double interval) {
    if (const auto fd = connectOnce(path)) {
        return fd;
    }
    launch();
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeout));
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::duration<double>(interval));
        if (const auto fd = connectOnce(path)) {
            return fd;
        }
    }
    return std::nullopt;
}

void OndrelMCPPipe::pump(int input, int output, int socket) {
    // Left allocated: the caller ends the process at once, while the other copy thread may
    // still signal it.
    auto* ended = new sem_t;
    ::sem_init(ended, 0, 0);
    std::thread([input, socket, ended] {
        copyBytes(input, socket);
        ::sem_post(ended);
    }).detach();
    std::thread([output, socket, ended] {
        copyBytes(socket, output);
        ::sem_post(ended);
    }).detach();
    while (::sem_wait(ended) != 0 && errno == EINTR) {
    }
}

void OndrelMCPPipe::launchApplication() {
    const auto own = ownExecutable();
    if (!own) {
        return;
    }
    const std::string program = (own->parent_path() / "ondrel").string();
    const pid_t child = ::fork();
    if (child < 0) {
        return;
    }
    if (child == 0) {
        // Detached: a new session, reparented at once, streams on /dev/null.
        ::setsid();
        if (::fork() != 0) {
            ::_exit(0);
        }
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        ::execve(program.c_str(), arguments, environ);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

std::optional<std::filesystem::path> OndrelEngineLauncher::locate(
    const std::optional<std::filesystem::path>& executableFolder, const Environment& environment,
    const std::function<bool(const std::filesystem::path&)>& isExecutable) {
    if (const auto given = environment.find("ONDREL_ENGINE"); given != environment.end() && !given->second.empty()) {
        if (isExecutable(given->second)) {
            return std::filesystem::path(given->second);
        }
        return std::nullopt;
    }
    if (executableFolder) {
        const auto candidate = *executableFolder / "ondrel-engine";
        if (isExecutable(candidate)) {
            return candidate;
        }
    }
    std::string list;
    if (const auto path = environment.find("PATH"); path != environment.end()) {
        list = path->second;
    } else if (const auto other = environment.find("Path"); other != environment.end()) {
        list = other->second;
    }
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string piece = list.substr(start, end - start);
        if (!piece.empty()) {
            const auto candidate = std::filesystem::path(piece) / "ondrel-engine";
            if (isExecutable(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<int> OndrelEngineLauncher::run(const std::filesystem::path& engine,
                                             const std::vector<std::string>& arguments) {
    const std::string program = engine.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        return std::nullopt;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return 1;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return 1;
}

int OndrelEngineLauncher::main(const std::optional<std::filesystem::path>& executable, const char* argv0,
                               const Environment& environment) {
    std::filesystem::path own = executable ? *executable : std::filesystem::path(argv0 ? argv0 : "");
    std::error_code error;
    const auto real = std::filesystem::canonical(own, error);
    const std::optional<std::filesystem::path> folder =
        error ? std::optional(own.parent_path()) : std::optional(real.parent_path());
    const auto engine = locate(folder, environment, [](const std::filesystem::path& path) {
        std::error_code statError;
        return std::filesystem::is_regular_file(path, statError) && ::access(path.c_str(), X_OK) == 0;
    });
    if (!engine) {
        writeAllToStderr(
            "ondrel-mcp: could not find ondrel-engine (looked beside this helper and on PATH; ONDREL_ENGINE names "
            "one)\n");
        return 1;
    }
    const auto status = run(*engine, {});
    if (!status) {
        writeAllToStderr("ondrel-mcp: could not start " + engine->string() + "\n");
        return 1;
    }
    return *status;
}

} // namespace ondrel::bridge

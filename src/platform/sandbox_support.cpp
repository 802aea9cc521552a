#include "platform/sandbox_support.hpp"

#include "engrave/engraver_location.hpp"

#include "platform/child_process.hpp"
#include "ports/cancellation.hpp"
#include "sketch/model/uuid.hpp"
#include "sketch/text/unicode_text.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace ondrel::platform {

namespace {

using ProcessClock = std::chrono::steady_clock;

UniqueFd openOrThrow(const char* path, int flags) {
    const int fd = ::open(path, flags);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), path);
    }
    return UniqueFd(fd);
}

// Keeps the first `SandboxSupport::outputLimit` bytes and counts the rest.
struct CappedOutput {
    std::string bytes;
    std::uint64_t dropped = 0;

    void append(const char* data, std::size_t size) {
        const std::size_t room = SandboxSupport::outputLimit - std::min(bytes.size(), SandboxSupport::outputLimit);
        const std::size_t kept = std::min(room, size);
        bytes.append(data, kept);
        dropped += size - kept;
    }

    std::string text() const {
        std::string out = sketch::text::repairedUtf8(bytes);
        if (dropped > 0) {
            out += "\n[The program wrote more than 16 MiB; the last " + std::to_string(dropped) +
                   " bytes were dropped.]\n";
        }
        return out;
    }
};

// Waits for the program and its output, stopping it when `stopEvent` fires: the terminate
// signal at once, the kill signal after the grace period if it still runs.
ProcessOutcome collectProcessOutcome(ChildProcess& child, const UniqueFd& output,
                                     const UniqueFd& stopEvent) {
    CappedOutput captured;
    bool ended = false;
    bool drained = false;
    bool stopping = false;
    bool killPending = false;
    ProcessClock::time_point killAt{};
    int status = 0;
    char buffer[65536];
    while (!(ended && drained)) {
        pollfd watched[3];
        nfds_t count = 0;
        int outputSlot = -1;
        int exitSlot = -1;
        int stopSlot = -1;
        if (!drained) {
            outputSlot = static_cast<int>(count);
            watched[count++] = {output.get(), POLLIN, 0};
        }
        if (!ended) {
            exitSlot = static_cast<int>(count);
            watched[count++] = {child.exitDescriptor(), POLLIN, 0};
            if (!stopping) {
                stopSlot = static_cast<int>(count);
                watched[count++] = {stopEvent.get(), POLLIN, 0};
            }
        }
        int timeout = -1;
        if (killPending && !ended) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(killAt - ProcessClock::now());
            timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        if (::poll(watched, count, timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (outputSlot >= 0 && watched[outputSlot].revents != 0) {
            const ssize_t got = ::read(output.get(), buffer, sizeof buffer);
            if (got > 0) {
                captured.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                drained = true; // the end of the data, or a read error: keep what was read
            }
        }
        if (exitSlot >= 0 && watched[exitSlot].revents != 0) {
            status = child.wait();
            ended = true;
        }
        if (stopSlot >= 0 && watched[stopSlot].revents != 0 && !ended) {
            stopping = true;
            child.signal(SIGTERM);
            killAt = ProcessClock::now() + SandboxSupport::killGrace;
            killPending = true;
        }
        if (killPending && !ended && ProcessClock::now() >= killAt) {
            child.signal(SIGKILL);
            killPending = false;
        }
    }
    return ProcessOutcome{status, captured.text()};
}

std::filesystem::path runningExecutable() {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

} // namespace

ProcessOutcome SandboxSupport::runProcess(const std::filesystem::path& program,
                                          const std::vector<std::string>& arguments,
                                          const std::optional<ports::Environment>& environment,
                                          const std::optional<std::filesystem::path>& directory,
                                          std::stop_token stop) {
    if (stop.stop_requested()) {
        throw ports::CancellationError();
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe");
    }
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    const UniqueFd nullInput = openOrThrow("/dev/null", O_RDONLY | O_CLOEXEC);
    const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (event < 0) {
        throw std::system_error(errno, std::generic_category(), "eventfd");
    }
    const UniqueFd stopEvent(event);
    std::stop_callback onStop(stop, [&stopEvent] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopEvent.get(), &one, sizeof one);
    });
    if (stop.stop_requested()) {
        throw ports::CancellationError();
    }

    ChildProcessPlan plan;
    plan.program = program;
    plan.arguments = arguments;
    if (environment) {
        std::vector<std::string> entries;
        for (const auto& [name, value] : *environment) {
            entries.push_back(name + "=" + value);
        }
        plan.environment = std::move(entries);
    }
    plan.directory = directory;
    plan.descriptors = {{nullInput.get(), 0}, {writeEnd.get(), 1}, {writeEnd.get(), 2}};
    ChildProcess child = ChildProcess::spawn(plan);
    // Only the program holds the write end now, so the end of the data comes when it (and
    // whatever it started) has closed it.
    writeEnd.reset();
    return collectProcessOutcome(child, readEnd, stopEvent);
}

std::filesystem::path SandboxSupport::sandboxExec() {
    const std::filesystem::path beside = runningExecutable().parent_path() / "ondrel-sandbox";
#if !defined(NDEBUG) && defined(ONDREL_SANDBOX_BUILD_PATH)
    if (!isExecutableFile(beside)) {
        return ONDREL_SANDBOX_BUILD_PATH;
    }
#endif
    return beside;
}

std::filesystem::path SandboxSupport::makeTemporaryFolder(std::string_view prefix) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         (std::string(prefix) + sketch::UUID::make().uuidString());
    std::filesystem::create_directories(folder);
    std::error_code error;
    const auto resolved = std::filesystem::canonical(folder, error);
    return error ? folder : resolved;
}

std::string SandboxSupport::canonicalPath(const std::filesystem::path& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return trimmingTrailingSlashes(path.native());
}

std::string SandboxSupport::trimmingTrailingSlashes(std::string_view text) {
    while (text.size() >= 2 && text.back() == '/') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string SandboxSupport::regexEscaped(std::string_view text) {
    std::string out;
    for (const std::string& character : sketch::text::characterTexts(text)) {
        const char32_t first = sketch::text::decodeScalar(character, 0).scalar;
        if (first == U'"') {
            return "\\x00";
        }
        if (character == "/" || character == "-" || character == "_" ||
            sketch::text::isLetter(first) || sketch::text::isNumeric(first)) {
            out += character;
        } else {
            out += '\\';
            out += character;
        }
    }
    return out;
}

std::string SandboxSupport::profileStringEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    return out;
}

bool SandboxSupport::isExecutableFile(const std::filesystem::path& path) {
    return engrave::isExecutableFile(path);
}

} // namespace ondrel::platform

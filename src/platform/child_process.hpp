#pragma once

#include "platform/unique_fd.hpp"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::platform {

// How to start a child program with posix_spawn.
struct ChildProcessPlan {
    std::filesystem::path program;              // started by this path, never looked up
    std::vector<std::string> arguments;         // without the program itself
    std::optional<std::vector<std::string>> environment; // "NAME=value"; none: inherit ours
    std::optional<std::filesystem::path> directory;      // none: our working folder
    // Descriptors the child gets, as (ours, the child's number); numbers above 2 are given
    // from 3 upwards without gaps. Every other descriptor is closed in the child; signal
    // dispositions and the signal mask start clean.
    std::vector<std::pair<int, int>> descriptors;
};

// A started child, held by a process descriptor, so that signals never reach a process
// that merely reuses its ID.
class ChildProcess {
public:
    // Starts the child; throws std::system_error when it cannot be started.
    static ChildProcess spawn(const ChildProcessPlan& plan);

    // The descriptor that becomes readable when the child has ended.
    int exitDescriptor() const { return pidfd.get(); }
    // Sends a signal unless the child was already reaped; false when it could not be sent.
    bool signal(int signalNumber) const;
    // Waits for the child to end and reaps it: its exit code, or the number of the signal
    // that ended it.
    int wait();
    pid_t id() const { return pid; }

private:
    pid_t pid = -1;
    UniqueFd pidfd;
    bool reaped = false;
};

} // namespace ondrel::platform

#include "platform/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

extern char** environ;

namespace ondrel::platform {

namespace {

// Owns posix_spawn's two attribute records for one start.
struct SpawnAttributes {
    posix_spawn_file_actions_t actions{};
    posix_spawnattr_t attributes{};

    SpawnAttributes() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnAttributes() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

std::vector<char*> childArgumentPointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The process-descriptor calls, made directly: the C library's header for them lacks C++
// linkage here.
int openProcessDescriptor(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

int signalProcessDescriptor(int descriptor, int signalNumber) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, descriptor, signalNumber, nullptr, 0));
}

void checkSpawnCall(int result, const char* what) {
    if (result != 0) {
        throw std::system_error(result, std::generic_category(), what);
    }
}

} // namespace

ChildProcess ChildProcess::spawn(const ChildProcessPlan& plan) {
    SpawnAttributes spawn;
    // Numbers above every target, so that no dup2 overwrites a source still to be copied.
    int highest = 2;
    for (const auto& [ours, theirs] : plan.descriptors) {
        highest = std::max({highest, ours, theirs});
    }
    std::vector<UniqueFd> staged;
    for (const auto& [ours, theirs] : plan.descriptors) {
        const int copy = ::fcntl(ours, F_DUPFD_CLOEXEC, highest + 1);
        if (copy < 0) {
            throw std::system_error(errno, std::generic_category(), "fcntl");
        }
        staged.emplace_back(copy);
        checkSpawnCall(posix_spawn_file_actions_adddup2(&spawn.actions, copy, theirs), "dup2");
    }
    int lowestClosed = 3;
    for (const auto& [ours, theirs] : plan.descriptors) {
        (void)ours;
        lowestClosed = std::max(lowestClosed, theirs + 1);
    }
    // Targets above 2 must survive: close only what lies above the highest one.
    checkSpawnCall(posix_spawn_file_actions_addclosefrom_np(&spawn.actions, lowestClosed),
                   "closefrom");
    if (plan.directory) {
        checkSpawnCall(
            posix_spawn_file_actions_addchdir_np(&spawn.actions, plan.directory->c_str()), "chdir");
    }
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&spawn.attributes, &none);
    posix_spawnattr_setsigdefault(&spawn.attributes, &all);
    posix_spawnattr_setflags(&spawn.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argumentTexts;
    argumentTexts.push_back(plan.program.native());
    argumentTexts.insert(argumentTexts.end(), plan.arguments.begin(), plan.arguments.end());
    std::vector<char*> argv = childArgumentPointers(argumentTexts);
    std::vector<std::string> environmentTexts = plan.environment.value_or(std::vector<std::string>{});
    std::vector<char*> envp = childArgumentPointers(environmentTexts);

    ChildProcess child;
    const int result = posix_spawn(&child.pid, plan.program.c_str(), &spawn.actions,
                                   &spawn.attributes, argv.data(),
                                   plan.environment ? envp.data() : environ);
    if (result != 0) {
        throw std::system_error(result, std::generic_category(),
                                "cannot start " + plan.program.native());
    }
    // The child is ours and not yet reaped, so its ID cannot have been reused here.
    const int descriptor = openProcessDescriptor(child.pid);
    if (descriptor < 0) {
        const int error = errno;
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, nullptr, 0);
        throw std::system_error(error, std::generic_category(), "pidfd_open");
    }
    child.pidfd.reset(descriptor);
    return child;
}

bool ChildProcess::signal(int signalNumber) const {
    if (reaped || !pidfd.valid()) {
        return false;
    }
    return signalProcessDescriptor(pidfd.get(), signalNumber) == 0;
}

int ChildProcess::wait() {
    siginfo_t info{};
    while (::waitid(P_PIDFD, static_cast<id_t>(pidfd.get()), &info, WEXITED) != 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitid");
        }
    }
    reaped = true;
    return info.si_status;
}

} // namespace ondrel::platform

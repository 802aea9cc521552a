// ondrel-sandbox: runs a helper program confined to what a sandbox profile grants.
//
//   ondrel-sandbox -p PROFILE [-D NAME=VALUE]... PROGRAM [ARGUMENT]...
//
// The profile (see platform/sandbox_profile.hpp) is enforced with bubblewrap: new namespaces
// (so no network), a new session, no capabilities, only this runner's own environment, a
// read-only root holding what the profile grants, and a seccomp filter against the system
// calls a helper never needs. The helper's output reaches our standard output unchanged.
// When the sandbox cannot be set up, nothing of the helper runs and our output begins with
// "ondrel-sandbox:" followed by the reason.

#include "platform/child_process.hpp"
#include "platform/sandbox_profile.hpp"
#include "platform/unique_fd.hpp"

#include <fcntl.h>
#include <linux/sched.h>
#include <poll.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace {

using ondrel::platform::ChildProcess;
using ondrel::platform::UniqueFd;

constexpr const char* bubblewrapPath = "/usr/bin/bwrap";
constexpr int setupFailureStatus = 71;

// A reason the sandbox could not be set up; nothing of the helper has run.
struct RunnerComplaint {
    std::string reason;
};

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return; // the reader has gone; nothing more can be said
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

[[noreturn]] void complainAndExit(const std::string& reason) {
    const std::string text = "ondrel-sandbox: " + reason + "\n";
    writeAll(STDOUT_FILENO, text.data(), text.size());
    std::_Exit(setupFailureStatus);
}

struct RunnerCommand {
    std::string profile;
    std::map<std::string, std::string> parameters;
    std::string program;
    std::vector<std::string> arguments;
};

RunnerCommand readRunnerCommand(int argc, char** argv) {
    RunnerCommand command;
    bool haveProfile = false;
    int index = 1;
    while (index < argc) {
        const std::string option = argv[index];
        if (option == "-p" && index + 1 < argc) {
            command.profile = argv[index + 1];
            haveProfile = true;
            index += 2;
        } else if (option == "-D" && index + 1 < argc) {
            const std::string definition = argv[index + 1];
            const std::size_t equals = definition.find('=');
            if (equals == std::string::npos || equals == 0) {
                throw RunnerComplaint{"a parameter must be written NAME=VALUE: " + definition};
            }
            command.parameters[definition.substr(0, equals)] = definition.substr(equals + 1);
            index += 2;
        } else if (option.starts_with('-')) {
            throw RunnerComplaint{"unknown option " + option};
        } else {
            break;
        }
    }
    if (!haveProfile || index >= argc) {
        throw RunnerComplaint{"usage: ondrel-sandbox -p PROFILE [-D NAME=VALUE]... PROGRAM [ARGUMENT]..."};
    }
    command.program = argv[index++];
    for (; index < argc; ++index) {
        command.arguments.emplace_back(argv[index]);
    }
    if (!command.program.starts_with('/')) {
        throw RunnerComplaint{"the program must be named by an absolute path: " + command.program};
    }
    return command;
}

UniqueFd memoryFile(const char* name) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        throw RunnerComplaint{std::string("cannot make a memory file: ") + std::strerror(errno)};
    }
    return UniqueFd(fd);
}

// System calls a helper never needs, refused with EPERM: tracing other processes, kernel
// keyrings, mounting, new namespaces, loading kernel code and the like.
UniqueFd seccompProgram() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        throw RunnerComplaint{"cannot make the system call filter"};
    }
    const char* refused[] = {
        "ptrace", "process_vm_readv", "process_vm_writev", "keyctl", "add_key", "request_key",
        "perf_event_open", "bpf", "userfaultfd", "kexec_load", "kexec_file_load", "init_module",
        "finit_module", "delete_module", "mount", "umount2", "pivot_root", "swapon", "swapoff",
        "reboot", "acct", "setns", "unshare", "open_by_handle_at", "name_to_handle_at", "fsopen",
        "fsmount", "fsconfig", "fspick", "move_mount", "open_tree", "syslog", "quotactl", "iopl",
        "ioperm", "settimeofday", "clock_settime", "clock_adjtime", "adjtimex", "io_uring_setup",
        "io_uring_enter", "io_uring_register", "mount_setattr"};
    bool ok = true;
    for (const char* name : refused) {
        const int number = seccomp_syscall_resolve_name(name);
        if (number != __NR_SCMP_ERROR) {
            ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), number, 0) == 0;
        }
    }
    // No new user namespaces from inside; clone3 hides its flags, so callers fall back to clone.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_NEWUSER, CLONE_NEWUSER)) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // No typing into a terminal from outside the session.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                                SCMP_A1(SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, TIOCSTI)) == 0;
    UniqueFd program = memoryFile("ondrel-sandbox-seccomp");
    ok = ok && seccomp_export_bpf(filter, program.get()) == 0;
    seccomp_release(filter);
    if (!ok || ::lseek(program.get(), 0, SEEK_SET) != 0) {
        throw RunnerComplaint{"cannot make the system call filter"};
    }
    return program;
}

UniqueFd argumentFile(const std::vector<std::string>& arguments) {
    UniqueFd file = memoryFile("ondrel-sandbox-arguments");
    std::string bytes;
    for (const std::string& argument : arguments) {
        if (argument.find('\0') != std::string::npos) {
            throw RunnerComplaint{"an argument holds a NUL character"};
        }
        bytes += argument;
        bytes += '\0';
    }
    writeAll(file.get(), bytes.data(), bytes.size());
    if (::lseek(file.get(), 0, SEEK_SET) != 0) {
        throw RunnerComplaint{"cannot hand the arguments to bubblewrap"};
    }
    return file;
}

std::pair<UniqueFd, UniqueFd> makePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw RunnerComplaint{std::string("cannot make a pipe: ") + std::strerror(errno)};
    }
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

std::string trimmedRunnerText(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Relays the sandbox's output and passes stop signals on to bubblewrap. Until bubblewrap
// reports that the helper started, output is held back: when the sandbox fails to start, it
// is bubblewrap's own complaint and becomes ours.
int superviseSandbox(ChildProcess& bubblewrap, const UniqueFd& output, const UniqueFd& status,
                     const UniqueFd& signals) {
    std::string heldOutput;
    std::string statusText;
    bool started = false;
    bool outputDone = false;
    bool statusDone = false;
    bool ended = false;
    int exitStatus = 0;
    int forwardedSignal = 0;
    char buffer[65536];
    while (!(ended && outputDone)) {
        pollfd watched[4];
        nfds_t count = 0;
        int statusSlot = -1;
        int outputSlot = -1;
        int signalSlot = -1;
        int exitSlot = -1;
        if (!statusDone) {
            statusSlot = static_cast<int>(count);
            watched[count++] = {status.get(), POLLIN, 0};
        }
        if (!outputDone) {
            outputSlot = static_cast<int>(count);
            watched[count++] = {output.get(), POLLIN, 0};
        }
        if (!ended) {
            signalSlot = static_cast<int>(count);
            watched[count++] = {signals.get(), POLLIN, 0};
            exitSlot = static_cast<int>(count);
            watched[count++] = {bubblewrap.exitDescriptor(), POLLIN, 0};
        }
        if (::poll(watched, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // The status first: the start is reported before the helper can write anything.
        if (statusSlot >= 0 && watched[statusSlot].revents != 0) {
            const ssize_t got = ::read(status.get(), buffer, sizeof buffer);
            if (got > 0) {
                statusText.append(buffer, static_cast<std::size_t>(got));
                if (!started && statusText.find("\"child-pid\"") != std::string::npos) {
                    started = true;
                    writeAll(STDOUT_FILENO, heldOutput.data(), heldOutput.size());
                    heldOutput.clear();
                }
            } else if (got == 0 || errno != EINTR) {
                statusDone = true;
            }
        }
        if (outputSlot >= 0 && watched[outputSlot].revents != 0) {
            const ssize_t got = ::read(output.get(), buffer, sizeof buffer);
            if (got > 0) {
                if (started) {
                    writeAll(STDOUT_FILENO, buffer, static_cast<std::size_t>(got));
                } else if (heldOutput.size() < 65536) {
                    heldOutput.append(buffer, static_cast<std::size_t>(got));
                }
            } else if (got == 0 || errno != EINTR) {
                outputDone = true;
            }
        }
        if (signalSlot >= 0 && watched[signalSlot].revents != 0) {
            signalfd_siginfo info{};
            if (::read(signals.get(), &info, sizeof info) == sizeof info) {
                forwardedSignal = static_cast<int>(info.ssi_signo);
                bubblewrap.signal(forwardedSignal);
            }
        }
        if (exitSlot >= 0 && watched[exitSlot].revents != 0) {
            exitStatus = bubblewrap.wait();
            ended = true;
        }
    }
    if (!started) {
        const std::string said = trimmedRunnerText(heldOutput);
        complainAndExit("the sandbox could not be set up" + (said.empty() ? "" : ": " + said));
    }
    if (forwardedSignal != 0 && exitStatus == forwardedSignal) {
        // Stopped from outside: end the same way, so the caller sees the signal.
        ::signal(forwardedSignal, SIG_DFL);
        sigset_t unblocked;
        sigemptyset(&unblocked);
        sigaddset(&unblocked, forwardedSignal);
        ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
        ::raise(forwardedSignal);
    }
    return exitStatus;
}

int runConfined(int argc, char** argv) {
    const RunnerCommand command = readRunnerCommand(argc, argv);
    ondrel::platform::SandboxGrants grants;
    try {
        grants = ondrel::platform::readSandboxProfile(command.profile, command.parameters);
    } catch (const ondrel::platform::SandboxProfileError& error) {
        throw RunnerComplaint{error.message};
    }
    if (::access(bubblewrapPath, X_OK) != 0) {
        throw RunnerComplaint{std::string("bubblewrap is not installed (") + bubblewrapPath + ")"};
    }
    std::vector<std::string> patternFiles;
    for (const auto& pattern : grants.patterns) {
        const auto files = ondrel::platform::sandboxPatternFiles(pattern);
        patternFiles.insert(patternFiles.end(), files.begin(), files.end());
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment.emplace_back(*entry);
    }
    std::error_code error;
    const std::string directory = std::filesystem::current_path(error).native();

    // Descriptors 3, 4 and 5 of bubblewrap: its arguments, the filter and its status.
    std::vector<std::string> options = {"--seccomp", "4", "--json-status-fd", "5"};
    const auto confined = ondrel::platform::bubblewrapArguments(
        grants, patternFiles, environment, error ? std::string("/") : directory, command.program,
        command.arguments);
    // bubblewrap reads its options from the file; "--", the program and its arguments (the
    // tail of the list) stay on its command line.
    const std::size_t tail = command.arguments.size() + 2;
    options.insert(options.end(), confined.begin(), confined.end() - static_cast<std::ptrdiff_t>(tail));
    const UniqueFd arguments = argumentFile(options);
    const UniqueFd filter = seccompProgram();
    auto [outputRead, outputWrite] = makePipe();
    auto [statusRead, statusWrite] = makePipe();

    sigset_t stopping;
    sigemptyset(&stopping);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&stopping, number);
    }
    ::sigprocmask(SIG_BLOCK, &stopping, nullptr);
    const UniqueFd signals(::signalfd(-1, &stopping, SFD_CLOEXEC));
    if (!signals.valid()) {
        throw RunnerComplaint{std::string("cannot watch for signals: ") + std::strerror(errno)};
    }

    ondrel::platform::ChildProcessPlan plan;
    plan.program = bubblewrapPath;
    plan.arguments = {"--args", "3"};
    plan.arguments.insert(plan.arguments.end(), confined.end() - static_cast<std::ptrdiff_t>(tail),
                          confined.end());
    plan.descriptors = {{STDIN_FILENO, 0},     {outputWrite.get(), 1}, {outputWrite.get(), 2},
                        {arguments.get(), 3},  {filter.get(), 4},      {statusWrite.get(), 5}};
    ChildProcess bubblewrap = [&] {
        try {
            return ChildProcess::spawn(plan);
        } catch (const std::system_error& failure) {
            throw RunnerComplaint{std::string("cannot start bubblewrap: ") + failure.what()};
        }
    }();
    outputWrite.reset();
    statusWrite.reset();
    return superviseSandbox(bubblewrap, outputRead, statusRead, signals);
}

} // namespace

int main(int argc, char** argv) {
    ::signal(SIGPIPE, SIG_IGN);
    try {
        const int status = runConfined(argc, argv);
        // bubblewrap reports a helper ended by a signal as 128 plus its number.
        return status;
    } catch (const RunnerComplaint& complaint) {
        complainAndExit(complaint.reason);
    } catch (const std::exception& failure) {
        complainAndExit(failure.what());
    }
}

#include "scheme/prims/popen.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <unordered_map>
#include <variant>

#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/system.hpp"

extern char** environ;

namespace kestrun_scheme::prims::popen {

using namespace value;

namespace {

constexpr std::uint32_t CANNOT_RUN = 127 * 256;

struct RunningChild {
    pid_t pid;
};
using PipeEntry = std::variant<std::uint32_t, RunningChild>;

std::unordered_map<std::uint64_t, PipeEntry>& pipe_table() {
    thread_local std::unordered_map<std::uint64_t, PipeEntry> table;
    return table;
}

std::error_code last_error() { return {errno, std::generic_category()}; }

// Which descriptor of the child a pipe end replaces.
struct Redirect {
    int child_fd = -1; // 0 or 1; -1 for none
    int fd = -1;       // the end the child gets
};

// Starts program with the argument vector; the child's pid or the error.
std::variant<pid_t, std::error_code> spawn(const std::string& program, const std::vector<std::string>& args,
                                           Redirect redirect) {
    // An argument with a NUL would reach the program cut short.
    if (program.find('\0') != std::string::npos) return std::make_error_code(std::errc::invalid_argument);
    for (const auto& a : args)
        if (a.find('\0') != std::string::npos) return std::make_error_code(std::errc::invalid_argument);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (redirect.child_fd >= 0) posix_spawn_file_actions_adddup2(&actions, redirect.fd, redirect.child_fd);
    // The interpreter thread blocks SIGPIPE for its output pipes; children
    // start with a clean mask and the default SIGPIPE action.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return std::error_code(rc, std::generic_category());
    return pid;
}

std::optional<int> wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    return status;
}

// The status word of a pipe's command: the signal number after a signal.
std::uint32_t pipe_status(std::optional<int> waited) {
    if (!waited) return CANNOT_RUN;
    auto s = static_cast<std::uint32_t>(*waited);
    std::uint32_t t = s & 0x7f;
    if (t == 0x7f) return 1;
    if (t != 0) return t;
    return s & 0xff00;
}

void block_sigpipe() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Value open_output_pipe(std::string_view subr, const std::string& program, const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return error::system(subr, last_error());
    auto child = spawn(program, args, {0, fds[0]});
    ::close(fds[0]);
    if (auto* ec = std::get_if<std::error_code>(&child)) {
        ::close(fds[1]);
        return error::system(subr, *ec);
    }
    // A command that stops reading must not end the interpreter.
    block_sigpipe();
    Value port = port::open_output_fd(fds[1], kFalse);
    pipe_table()[port.bits] = RunningChild{std::get<pid_t>(child)};
    return port;
}

Value open_input_pipe(const std::string& program, const std::vector<std::string>& args) {
    std::string output;
    std::uint32_t status = CANNOT_RUN;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        auto child = spawn(program, args, {1, fds[1]});
        ::close(fds[1]);
        if (auto* pid = std::get_if<pid_t>(&child)) {
            char buf[8192];
            while (true) {
                ssize_t n = ::read(fds[0], buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                output.append(buf, static_cast<std::size_t>(n));
            }
            ::close(fds[0]);
            status = pipe_status(wait_for(*pid));
        } else {
            ::close(fds[0]);
        }
    }
    Value port = port::open_input_string(output);
    pipe_table()[port.bits] = status;
    return port;
}

// ---- primitives ----

std::optional<std::vector<std::string>> string_args(std::string_view subr, const Value* a, std::size_t n,
                                                    std::size_t first) {
    std::vector<std::string> out;
    for (std::size_t i = first; i < n; ++i) {
        auto s = system::string_arg(subr, static_cast<std::int64_t>(i + 1), a[i]);
        if (!s) return std::nullopt;
        out.push_back(std::move(*s));
    }
    return out;
}

Value p_open_pipe_star(const Value* a, std::size_t n) {
    auto all = string_args("open-pipe*", a, n, 0);
    if (!all) return kThrown;
    std::vector<std::string> args(all->begin() + 2, all->end());
    return open_pipe("open-pipe*", (*all)[0], (*all)[1], args);
}

Value p_open_pipe(const Value* a, std::size_t n) {
    auto all = string_args("open-pipe", a, n, 0);
    if (!all) return kThrown;
    return open_pipe("open-pipe", (*all)[1], "/bin/sh", shell_command_args((*all)[0]));
}

Value p_open_input_pipe(const Value* a, std::size_t) {
    auto command = system::string_arg("open-input-pipe", 1, a[0]);
    if (!command) return kThrown;
    return open_pipe("open-input-pipe", "r", "/bin/sh", shell_command_args(*command));
}

Value p_open_output_pipe(const Value* a, std::size_t) {
    auto command = system::string_arg("open-output-pipe", 1, a[0]);
    if (!command) return kThrown;
    return open_pipe("open-output-pipe", "w", "/bin/sh", shell_command_args(*command));
}

Value p_close_pipe(const Value* a, std::size_t) {
    port::Port* p = port::as_port(a[0]);
    if (p == nullptr) return error::wrong_type("close-pipe", 1, a[0]);
    p->close();
    auto& table = pipe_table();
    auto it = table.find(a[0].bits);
    if (it == table.end()) return error::misc("close-pipe", "bad pipe", {});
    PipeEntry entry = it->second;
    table.erase(it);
    if (auto* status = std::get_if<std::uint32_t>(&entry)) return Value::fixnum(*status);
    return Value::fixnum(pipe_status(wait_for(std::get<RunningChild>(entry).pid)));
}

Value p_system(const Value* a, std::size_t n) {
    if (n == 0 || a[0] == kUndefined) return kTrue;
    auto command = system::string_arg("system", 1, a[0]);
    if (!command) return kThrown;
    return Value::fixnum(run_command_status("/bin/sh", shell_command_args(*command)));
}

Value p_system_star(const Value* a, std::size_t n) {
    auto all = string_args("system*", a, n, 0);
    if (!all) return kThrown;
    std::vector<std::string> args(all->begin() + 1, all->end());
    return Value::fixnum(run_command_status((*all)[0], args));
}

Value p_status_exit_val(const Value* a, std::size_t) {
    auto s = system::exact_integer_arg("status:exit-val", 1, a[0]);
    if (!s) return kThrown;
    std::int64_t low = *s & 0xffff;
    if ((low & 0x7f) != 0) return kFalse;
    return Value::fixnum(low >> 8);
}

Value p_status_term_sig(const Value* a, std::size_t) {
    auto s = system::exact_integer_arg("status:term-sig", 1, a[0]);
    if (!s) return kThrown;
    std::int64_t sig = *s & 0x7f;
    return sig == 0 ? kFalse : Value::fixnum(sig);
}

Value p_status_stop_sig(const Value*, std::size_t) { return kFalse; }

} // namespace

std::vector<std::string> shell_command_args(std::string command) { return {"-c", std::move(command)}; }

Value open_pipe(std::string_view subr, std::string_view mode, const std::string& program,
                const std::vector<std::string>& args) {
    port::flush_all();
    if (mode == "w") return open_output_pipe(subr, program, args);
    if (mode == "r") return open_input_pipe(program, args);
    return error::misc(subr, "unsupported pipe mode: ~S", {Value::str(mode)});
}

std::uint32_t run_command_status(const std::string& program, const std::vector<std::string>& args) {
    port::flush_all();
    auto child = spawn(program, args, {});
    auto* pid = std::get_if<pid_t>(&child);
    if (pid == nullptr) return CANNOT_RUN;
    auto waited = wait_for(*pid);
    if (!waited) return CANNOT_RUN;
    auto s = static_cast<std::uint32_t>(*waited);
    return (s & 0x7f) != 0 ? 1 : s & 0xff00;
}

void install_command_bindings() {
    using module::defprim;
    defprim("system", 0, 1, false, p_system);
    defprim("system*", 1, 0, true, p_system_star);
    defprim("status:exit-val", 1, 0, false, p_status_exit_val);
    defprim("status:term-sig", 1, 0, false, p_status_term_sig);
    defprim("status:stop-sig", 1, 0, false, p_status_stop_sig);
}

void install_pipe_bindings() {
    system::define_core_variable("OPEN_READ", Value::str("r"));
    system::define_core_variable("OPEN_WRITE", Value::str("w"));
    system::define_core_variable("OPEN_BOTH", Value::str("r+"));
    using module::defprim;
    defprim("open-pipe*", 2, 0, true, p_open_pipe_star);
    defprim("open-pipe", 2, 0, false, p_open_pipe);
    defprim("open-input-pipe", 1, 0, false, p_open_input_pipe);
    defprim("open-output-pipe", 1, 0, false, p_open_output_pipe);
    defprim("close-pipe", 1, 0, false, p_close_pipe);
}

} // namespace kestrun_scheme::prims::popen

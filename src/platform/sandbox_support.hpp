#pragma once

#include "ports/confined_process_port.hpp"

#include <cstddef>
#include <cstdint>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::platform {

// What a finished program answered: its termination status (the exit code, or the number of
// the signal that ended it) and everything it wrote to standard output and standard error.
struct ProcessOutcome {
    std::int32_t status = 0;
    std::string output;

    bool operator==(const ProcessOutcome&) const = default;
};

// What every run of another program shares: starting it with its output collected, stopping
// it for real when the caller withdraws, fresh run folders, the sandbox runner and the
// canonical path form the sandbox profiles are written with.
struct SandboxSupport {
    SandboxSupport() = delete;

    // The most output kept of one run; the rest is read and dropped, and a note says so.
    static constexpr std::size_t outputLimit = 16 * 1024 * 1024;
    // Between the terminate request and the kill of a stopped program.
    static constexpr std::chrono::milliseconds killGrace{2000};
    // What the sandbox runner writes first when the sandbox could not be set up.
    static constexpr std::string_view runnerComplaintPrefix = "ondrel-sandbox:";

    // Starts `program` (a path, not looked up in PATH) with `arguments`, waits for it to end
    // and answers its status and combined output (invalid UTF-8 read as U+FFFD). With an
    // environment the program's whole environment is that map, else it inherits this
    // process's; with a directory it starts there. Standard input is the null device.
    //
    // A stop request before the launch throws ports::CancellationError and starts nothing. A
    // stop request while it runs sends the terminate signal at once and the kill signal
    // `killGrace` later if it still runs (both through a process descriptor, never by a
    // process ID that may have been reused); the call then answers normally with the
    // termination status and the output written until then. A launch failure throws the
    // system's error (std::system_error).
    static ProcessOutcome runProcess(const std::filesystem::path& program,
                                     const std::vector<std::string>& arguments,
                                     const std::optional<ports::Environment>& environment,
                                     const std::optional<std::filesystem::path>& directory,
                                     std::stop_token stop = {});

    // The sandbox runner `ondrel-sandbox`: the one beside this program's executable, else (in
    // debug builds) the one of this build tree.
    static std::filesystem::path sandboxExec();

    // A new, empty folder in the user's temporary folder, named `prefix` and a fresh UUID,
    // by its real path. Throws std::filesystem::filesystem_error when it cannot be made.
    static std::filesystem::path makeTemporaryFolder(std::string_view prefix);

    // The real path (links, "." and ".." resolved) when the path exists, else the path with
    // its trailing slashes removed.
    static std::string canonicalPath(const std::filesystem::path& path);
    // Removes final "/" characters while at least two characters remain.
    static std::string trimmingTrailingSlashes(std::string_view text);
    // A path escaped as a literal inside a sandbox profile's regular expression: letters,
    // numbers, "/", "-" and "_" stay, every other character gets a backslash; a path holding
    // a double quote becomes "\x00", which matches no file.
    static std::string regexEscaped(std::string_view text);
    // A path as a double-quoted profile string's contents: backslashes doubled, then double
    // quotes escaped.
    static std::string profileStringEscaped(std::string_view text);

    // Whether a file exists at the path and this user may execute it.
    static bool isExecutableFile(const std::filesystem::path& path);
};

} // namespace ondrel::platform

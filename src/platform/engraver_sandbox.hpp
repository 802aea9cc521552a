#pragma once

#include "ports/confined_process_port.hpp"

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::platform {

// Runs the engraver confined. The engraver reads files that come from users, and ViruDaza
// input may carry Scheme code it evaluates, so it never runs on such a file directly: the
// sandbox runner starts it under a profile written for the run, a fixed base profile followed
// by read rules for the include folders' ViruDaza files and any further readable paths. The
// run folder, the engraver and its data folder reach the base profile as the parameters
// "RUN", "HELPER" and "DATA".
struct EngraverSandbox {
    // The engraver program and its data folder (the value of "KESTRUN_DATADIR").
    struct Helper {
        std::filesystem::path program;
        std::filesystem::path dataFolder;

        // The engraver installed with the application: the bundle's "bin/kestrun" with its
        // data in "share/kestrun"; none unless the program is an executable file (the data
        // folder is not checked).
        static std::optional<Helper> fromBundle(const std::filesystem::path& bundle);

        bool operator==(const Helper&) const = default;
    };

    // The canonical paths of one run.
    struct Plan {
        std::string run;                   // the run folder
        std::string helper;                // the engraver program
        std::string data;                  // its data folder
        std::vector<std::string> includes; // the include folders, in order
        std::vector<std::string> readable; // further readable paths, in order

        // Throws ports::ConfinedProcessRefusal when the request's program is not the
        // helper's, or the helper is not an executable file.
        static Plan make(const ports::ConfinedRunRequest& request, const Helper& helper);

        bool operator==(const Plan&) const = default;
    };

    static constexpr const char* programInBundle = "bin/kestrun";
    static constexpr const char* dataFolderInBundle = "share/kestrun";
    static constexpr const char* searchPath = "/usr/bin:/bin";

    EngraverSandbox(Helper helper, std::filesystem::path baseProfile)
        : helper(std::move(helper)), baseProfile(std::move(baseProfile)) {}

    // The base profile among the application's resources ("EngraverSandbox.sb").
    static std::filesystem::path defaultProfile();

    // The base profile followed by one subpath line per readable path and one regex line per
    // include folder, and a final line feed. Throws ports::ConfinedProcessRefusal when the
    // base profile cannot be read.
    std::string profile(const Plan& plan) const;
    // The engraver's whole environment: the request's variables with "PATH", "HOME",
    // "TMPDIR" and "KESTRUN_DATADIR" set by the sandbox.
    static ports::Environment environment(const Plan& plan, const ports::Environment& adding);
    // The sandbox runner's arguments: the profile, the three parameters, the helper by its
    // canonical path, then the request's arguments.
    static std::vector<std::string> runnerArguments(const Plan& plan, const std::string& profileText,
                                                    const std::vector<std::string>& arguments);

    // Runs the request confined in its run folder (which the caller made) and answers the
    // engraver's status and combined output, whatever the status. Refusals are
    // ports::ConfinedProcessRefusal; launch errors and cancellation pass through.
    ports::ConfinedRunResult run(const ports::ConfinedRunRequest& request, std::stop_token stop) const;

    Helper helper;
    std::filesystem::path baseProfile;
};

// The profile's first lines: the base profile at `path` without its final line feed, then
// one "(allow OPERATION (subpath PATH))" line per readable path, in order. Throws
// ports::ConfinedProcessRefusal with `missing` when the base profile cannot be read.
std::vector<std::string> sandboxProfileLines(const std::filesystem::path& path,
                                             const std::string& missing,
                                             const std::string& operation,
                                             const std::vector<std::string>& readable);
// A profile's lines joined with line feeds, with a final line feed.
std::string joinedSandboxProfile(const std::vector<std::string>& lines);
// The sandbox runner's command line: "-p" and the profile, "-D" and "NAME=value" for each
// parameter in order, the program, then its arguments.
std::vector<std::string>
sandboxRunnerArguments(const std::string& profileText,
                       const std::vector<std::pair<std::string, std::string>>& parameters,
                       const std::string& program, const std::vector<std::string>& arguments);
// Starts the sandbox runner in `runFolder` and answers the helper's status and output. When
// the output begins with the runner's complaint prefix, the sandbox did not start: throws
// ports::ConfinedProcessRefusal with `didNotStart` followed by the trimmed output.
ports::ConfinedRunResult runSandboxRunner(const std::filesystem::path& runner,
                                          const std::vector<std::string>& arguments,
                                          const ports::Environment& environment,
                                          const std::string& runFolder, std::stop_token stop,
                                          const std::string& didNotStart);

} // namespace ondrel::platform

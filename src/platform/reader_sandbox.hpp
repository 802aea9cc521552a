#pragma once

#include "ports/confined_process_port.hpp"

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

namespace ondrel::platform {

// Runs the score-reader add-on confined: an outside recognition program run with the
// interpreter inside its add-on folder. Unlike the engraver's sandbox it makes the run folder
// itself, gives the program a home and a temporary folder inside it, and insists that the
// program lies inside the add-on folder. The run folder, the add-on folder and the user's
// home folder reach the base profile as "RUN", "ADDON" and "HOME_DIR"; the base profile
// grants nothing of the home folder.
struct ReaderSandbox {
    // The canonical paths of one run.
    struct Plan {
        std::string run;                   // the run folder
        std::string addon;                 // the add-on folder: the request's first readable
        std::string home;                  // the user's home folder
        std::string program;               // the program
        std::vector<std::string> readable; // the request's other readable paths, in order

        // Throws ports::ConfinedProcessRefusal when the request names no add-on folder, or
        // its program is not inside it, or the add-on folder lies too near the root.
        static Plan make(const ports::ConfinedRunRequest& request, const ReaderSandbox& sandbox);

        bool operator==(const Plan&) const = default;
    };

    static constexpr const char* searchPath = "/usr/bin:/bin";

    ReaderSandbox(std::filesystem::path profile, std::string home)
        : profile(std::move(profile)), home(std::move(home)) {}

    // The base profile among the application's resources ("ReaderSandbox.sb").
    static std::filesystem::path defaultProfile();

    // The base profile followed by one subpath line per further readable path, and a final
    // line feed. Throws ports::ConfinedProcessRefusal when the base profile cannot be read.
    std::string profileFor(const Plan& plan) const;
    // The program's whole environment: the request's variables with "PATH", "HOME" (the run's
    // own home), "TMPDIR" and "PYTHONDONTWRITEBYTECODE" set by the sandbox.
    static ports::Environment environment(const std::string& run, const ports::Environment& adding);
    // The sandbox runner's arguments: the profile, the three parameters, the program by its
    // canonical path, then the request's arguments.
    static std::vector<std::string> runnerArguments(const Plan& plan, const std::string& profileText,
                                                    const std::vector<std::string>& arguments);

    // Makes the run folder with "home" and "tmp" inside it, runs the request confined and
    // answers the program's status and combined output. Refusals are
    // ports::ConfinedProcessRefusal; folder, launch and cancellation errors pass through.
    ports::ConfinedRunResult run(const ports::ConfinedRunRequest& request, std::stop_token stop) const;

    std::filesystem::path profile; // the base profile
    std::string home;              // the user's home folder
};

} // namespace ondrel::platform

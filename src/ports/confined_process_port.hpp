#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ondrel::ports {

// Environment variables given to a program: name to value.
using Environment = std::map<std::string, std::string>;

// A request to run a helper program confined: what to run, the one folder it may write in,
// what else it may read or start, why it runs (which chooses its confinement), its
// environment and an optional time limit.
//
// Engraver runs give include folders and leave `readable` and `startable` empty; reader
// add-on runs leave `includeFolders` and `startable` empty and name what they read in
// `readable`, the add-on folder first.
struct ConfinedRunRequest {
    enum class Purpose {
        engraving,     // the engraver producing pages, MIDI or PDF
        importReading, // the engraver reading a ViruDaza file for import
        scoreReading,  // the reader add-on reading scanned pages
    };

    ConfinedRunRequest(std::filesystem::path program, std::vector<std::string> arguments,
                       std::filesystem::path runFolder,
                       std::vector<std::filesystem::path> includeFolders,
                       std::vector<std::filesystem::path> readable,
                       std::vector<std::filesystem::path> startable, Purpose purpose,
                       Environment environment,
                       std::optional<std::chrono::nanoseconds> timeLimit = std::nullopt)
        : program(std::move(program)), arguments(std::move(arguments)),
          runFolder(std::move(runFolder)), includeFolders(std::move(includeFolders)),
          readable(std::move(readable)), startable(std::move(startable)), purpose(purpose),
          environment(std::move(environment)), timeLimit(timeLimit) {}

    std::filesystem::path program;                     // the executable to start
    std::vector<std::string> arguments;                // its arguments, without the program
    std::filesystem::path runFolder;                   // where it writes what it produces
    std::vector<std::filesystem::path> includeFolders; // folders of files it may read
    std::vector<std::filesystem::path> readable;       // further files or folders it may read
    std::vector<std::filesystem::path> startable;      // further programs it may start
    Purpose purpose;
    Environment environment;
    std::optional<std::chrono::nanoseconds> timeLimit; // none: no limit

    bool operator==(const ConfinedRunRequest&) const = default;
};

// How a confined run ended: its exit status and everything it wrote to standard output and
// standard error, combined. A non-zero status is still a result, not a failure.
struct ConfinedRunResult {
    std::int32_t status = 0;
    std::string output;

    bool operator==(const ConfinedRunResult&) const = default;
};

// The program was still running when the request's time limit ran out, and was stopped.
class ConfinedRunTimeout : public std::exception {
public:
    explicit ConfinedRunTimeout(std::chrono::nanoseconds limit) : limit(limit) {}

    // The same sentence whatever the limit.
    static constexpr const char* descriptionText = "The program ran out of time and was stopped.";
    std::string description() const { return descriptionText; }
    const char* what() const noexcept override { return descriptionText; }

    bool operator==(const ConfinedRunTimeout& other) const { return limit == other.limit; }

    std::chrono::nanoseconds limit;
};

// The implementation refused the run by its own checks; the message says why, in a sentence
// for the user.
class ConfinedProcessRefusal : public std::exception {
public:
    explicit ConfinedProcessRefusal(std::string message) : message(std::move(message)) {}

    std::string description() const { return message; }
    const char* what() const noexcept override { return message.c_str(); }

    bool operator==(const ConfinedProcessRefusal& other) const { return message == other.message; }

    std::string message;
};

// Runs helper programs confined. A thread-free port: any number of runs may be in flight at
// once, from any thread.
class ConfinedProcessPort {
public:
    virtual ~ConfinedProcessPort() = default;

    // Starts the program as the request says, waits for it to end (blocking the calling
    // thread) and answers its exit status and combined output. A stop request on `stop` is
    // the caller's cancellation. Throws:
    // - ConfinedRunTimeout with the request's limit when the limit ran out first (the
    //   program has been stopped);
    // - ConfinedProcessRefusal when the implementation refused the run;
    // - the platform's own error when the program could not be launched or a folder the run
    //   needs could not be created;
    // - CancellationError when `stop` was requested before the program started, or while a
    //   run with a time limit was in flight (the program has then been stopped).
    // A run without a time limit that is stopped after it started answers a result: the
    // program's termination status and the output written so far.
    virtual ConfinedRunResult run(const ConfinedRunRequest& request, std::stop_token stop) = 0;
};

} // namespace ondrel::ports

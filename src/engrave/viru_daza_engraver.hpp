#pragma once

#include "engrave/engraving_run.hpp"
#include "engrave/viru_daza_diagnostic.hpp"
#include "ports/confined_process_port.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondrel::engrave {

// Runs the engraver once for a run kind and judges the outcome by its exit status. It does
// not talk to the platform itself but through a host of three operations. Its callers have
// written the input file into a run folder and staged the settings include there before they
// call it, and remove the run folder afterwards.
struct ViruDazaEngraver {
    // Where the engraver is, how to run it and how to ask it for its version banner. Each
    // operation may be called from any thread, several at once; the blocking ones take the
    // caller's stop token.
    struct Host {
        // The engraver program, or none when there is no engraver.
        using Locate = std::function<std::optional<std::filesystem::path>()>;
        // Runs the program with the arguments in the run folder, reading the include
        // folders; answers its exit status and log (standard output and standard error).
        using Run = std::function<ports::ConfinedRunResult(
            const std::filesystem::path& program, const std::vector<std::string>& arguments,
            const std::filesystem::path& runFolder,
            const std::vector<std::filesystem::path>& includeFolders, std::stop_token stop)>;
        // The program's answer to "--version", whatever its exit status.
        using Banner =
            std::function<std::string(const std::filesystem::path& program, std::stop_token stop)>;

        Locate locate;
        Run run;
        Banner banner;

        // Runs and version queries through the confined-process port, with `environment`
        // added to every run. A refused run reads as an engraver failure with status -1 and
        // the log "error: " followed by the refusal's sentence; time-outs, cancellation and
        // launch errors pass through. The version query runs in a fresh folder
        // "OndrelVersion-<UUID>" of the temporary folder, removed afterwards.
        static Host live(std::shared_ptr<ports::ConfinedProcessPort> process,
                         ports::Environment environment, Locate locate);
    };

    // Why an engraving failed.
    class Error : public std::exception {
    public:
        // The engraver ran and ended with a non-zero status, or the run was refused (-1).
        struct Failed {
            std::int32_t status = 0;
            std::string log;
            bool operator==(const Failed&) const = default;
        };
        // No engraver was found.
        struct Missing {
            bool operator==(const Missing&) const = default;
        };
        using Value = std::variant<Failed, Missing>;

        static constexpr std::string_view missingDescription =
            "Ondrel's engraver is missing from the app; reinstall Ondrel.";

        explicit Error(Value value);
        static Error failed(std::int32_t status, std::string log);
        static Error missing();

        // "The engraver exited with status N. " and the log's summary; for a missing
        // engraver the reinstall sentence.
        const std::string& errorDescription() const { return description; }
        const char* what() const noexcept override { return description.c_str(); }

        bool operator==(const Error& other) const { return value == other.value; }

        Value value;

    private:
        std::string description;
    };

    // A run that ended with status 0, whatever its log reports.
    struct Engraving {
        std::filesystem::path output; // the output base the run was given
        std::string log;

        std::vector<ViruDazaDiagnostic> diagnostics() const;
        std::vector<ViruDazaDiagnostic> warnings() const;
        // The first diagnostic about the input file that carries a position (relative file
        // names taken from the run folder, the output base's folder).
        std::optional<ViruDazaLog::Position> firstLocation(const std::filesystem::path& input) const;

        bool operator==(const Engraving&) const = default;
    };

    Host host;

    // Locates the engraver (Error::missing when there is none; nothing runs), builds the run
    // kind's arguments and runs it in the output base's folder with the include folder, if
    // any. A non-zero status is Error::failed with that status and the log. The host's own
    // failures (a time-out, cancellation) pass through unchanged.
    Engraving engrave(const std::filesystem::path& input, const std::filesystem::path& output,
                      EngravingRun kind, const std::filesystem::path& settings,
                      const std::optional<std::filesystem::path>& includes,
                      std::stop_token stop = {}) const;
};

// The page files an SVG engraving leaves beside its output base, and their published names.
struct EngravedPages {
    EngravedPages() = delete;

    // The names (of a folder listing) that begin with "score" and end with ".svg", by page
    // number, equal numbers by name: a total order, whatever the order of the listing.
    static std::vector<std::string> pageFiles(const std::vector<std::string>& names);
    // The same for pages named after another base than "score".
    static std::vector<std::string> pageFiles(const std::vector<std::string>& names, std::string_view base);
    // The digits between "score" and ".svg" read as a decimal number: score.svg is page 0,
    // score-2.svg page 2; 0 when there are none or they do not read.
    static std::int64_t pageNumber(std::string_view name);
    // The same after as many characters as `base` has.
    static std::int64_t pageNumber(std::string_view name, std::string_view base);
    // "page-" and the index plus one, then ".svg".
    static std::string pageFileName(std::int64_t index);
};

} // namespace ondrel::engrave

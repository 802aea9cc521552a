#pragma once

// What the preview and print jobs share: one engraving in a run folder of its own, made in
// the temporary folder, given the input and the house style, engraved, read back and
// removed again in every outcome.

#include "engrave/engraving_run.hpp"
#include "engrave/viru_daza_engraver.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace ondrel::engine {

// Engraves `input` into files beside `output` (a base without extension) and gives the
// engraver's log; its arguments in this order: the input file, the output base, the include
// folder or none, the settings file, the run kind. Blocks; throws the engraver's error.
using EngraveOperation = std::function<std::string(
    const std::filesystem::path& input, const std::filesystem::path& output,
    const std::optional<std::filesystem::path>& includeFolder, const std::filesystem::path& settings,
    engrave::EngravingRun kind, std::stop_token stop)>;

// The operation that runs an engraver.
EngraveOperation engraveOperation(engrave::ViruDazaEngraver engraver);

// Why an engraving job failed: what failed (a file-system error, the engraver's error, a
// cancellation, or the job's own) and the input file of the attempt, whose folder is gone.
class EngravingJobFailure : public std::exception {
public:
    EngravingJobFailure(std::exception_ptr underlying, std::filesystem::path file);

    const char* what() const noexcept override { return text.c_str(); }

    std::exception_ptr underlying;
    std::filesystem::path file;

private:
    std::string text;
};

// One run folder's engraving as the jobs see it while the folder exists.
struct EngravingJobRun {
    std::filesystem::path folder;
    std::filesystem::path input;
    std::string name; // the base name of the input and of what the run writes
    std::string log;
};

// "OndrelPrint-" and a new UUID in the temporary folder; the input named after `name` with
// ".vd" (a name never reaches outside the folder: "/" and NUL become "-"). Creates the
// folder, writes the text atomically, stages the house style, engraves and hands the run to
// `collect`; removes the folder before returning or throwing. Every failure is thrown as
// the error itself; the input file comes back through `input` for the caller's failure.
void engraveInRunFolder(const std::string& text, const std::string& name, engrave::EngravingRun kind,
                        const std::optional<std::filesystem::path>& includeFolder,
                        const std::filesystem::path& temporaryFolder, const EngraveOperation& engrave,
                        std::stop_token stop, std::filesystem::path& input,
                        const std::function<void(const EngravingJobRun&)>& collect);

// The user-facing sentence of an error.
std::string errorSentence(const std::exception_ptr& error);

} // namespace ondrel::engine

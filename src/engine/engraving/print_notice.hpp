#pragma once

// The one-line notices shown after an engraving, whether printing may start, and the
// user's engraving choices.

#include "engine/engraving/engraving_job.hpp"
#include "engrave/viru_daza_diagnostic.hpp"
#include "sketch/model/uuid.hpp"
#include "sketch/reader/parse_result.hpp"
#include "sketch/writer/engraving_remarks.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::engine {

class DocumentSession;

struct PrintNotice {
    std::string text;
    std::optional<std::int64_t> line; // the source line of the engraver input to show
    bool isWarning = false;           // a warning after a successful engraving
    sketch::UUID id;                  // new for every notice; no part of equality

    PrintNotice(std::string text, std::optional<std::int64_t> line, bool isWarning);

    // "The engraver warned: " and the first two warnings; none without warnings.
    static std::optional<PrintNotice> warnings(const std::string& log,
                                               const std::optional<std::filesystem::path>& file);
    // "Could not engrave <title>. " and the first two errors (or diagnostics), else the
    // log's first non-blank line, else "it reported no error.".
    static PrintNotice failure(const std::string& log, const std::optional<std::filesystem::path>& file,
                               const std::string& title);
    static PrintNotice engraverMissing();
    static PrintNotice couldNotEngrave(const std::string& title, const std::exception_ptr& error);
    // Up to two diagnostics, each "line N: message" or its message alone, joined by a space.
    static std::string summary(const std::vector<engrave::ViruDazaDiagnostic>& diagnostics);

    // The notice for a failed engraving job: the missing engraver, the engraver's failure
    // with its log (and the job's input file unless `withFile` is false), or any other error.
    static PrintNotice afterFailure(const EngravingJobFailure& failure, const std::string& title,
                                    bool withFile = true);

    bool operator==(const PrintNotice& other) const {
        return text == other.text && line == other.line && isWarning == other.isWarning;
    }
};

enum class PrintAvailability { ready, documentHasErrors };

// "Fix the errors shown in Source first." while the document has errors.
std::optional<std::string> message(PrintAvailability availability);
// "fix the errors in Source first" while the document has errors.
std::optional<std::string> hint(PrintAvailability availability);
// Whether a document may be printed: not while its parse has an error or it has no song.
PrintAvailability currentPrintAvailability(const DocumentSession& session);
// The title, followed by " — fix the errors in Source first" when `hasErrors`.
std::string sourceErrorsHint(const std::string& title, bool hasErrors);

struct EngravingChoices {
    sketch::EngravingSettings::Remarks remarks = sketch::EngravingSettings::Remarks::foot;
    bool editionNote = false;

    // The engraver input of a read sketch; none when it has an error or no song.
    std::optional<std::string> engravingText(const sketch::ParseResult& parse) const;

    bool operator==(const EngravingChoices&) const = default;
};

} // namespace ondrel::engine

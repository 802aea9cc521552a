#include "engine/engraving/print_notice.hpp"

#include "engine/session/document_session.hpp"
#include "engine/session/parse_errors.hpp"
#include "sketch/writer/engraving_input.hpp"

namespace ondrel::engine {

namespace {

using engrave::ViruDazaDiagnostic;
using engrave::ViruDazaLog;

std::optional<std::int64_t> noticeLine(const std::string& log, const std::optional<std::filesystem::path>& file) {
    if (!file) {
        return std::nullopt;
    }
    if (const auto position = ViruDazaLog::firstError(log, *file)) {
        return position->line;
    }
    return std::nullopt;
}

bool isBlankLine(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

PrintNotice::PrintNotice(std::string text, std::optional<std::int64_t> line, bool isWarning)
    : text(std::move(text)), line(line), isWarning(isWarning), id(sketch::UUID::make()) {}

std::string PrintNotice::summary(const std::vector<ViruDazaDiagnostic>& diagnostics) {
    std::string text;
    for (std::size_t i = 0; i < diagnostics.size() && i < 2; ++i) {
        const auto& diagnostic = diagnostics[i];
        std::string part = diagnostic.line ? "line " + std::to_string(*diagnostic.line) + ": " + diagnostic.message
                                           : diagnostic.message;
        text += (i == 0 ? "" : " ") + part;
    }
    return text;
}

std::optional<PrintNotice> PrintNotice::warnings(const std::string& log,
                                                 const std::optional<std::filesystem::path>& file) {
    std::vector<ViruDazaDiagnostic> warned;
    for (const auto& diagnostic : ViruDazaLog::diagnostics(log)) {
        if (diagnostic.severity == ViruDazaDiagnostic::Severity::warning) {
            warned.push_back(diagnostic);
        }
    }
    if (warned.empty()) {
        return std::nullopt;
    }
    return PrintNotice("The engraver warned: " + summary(warned), noticeLine(log, file), true);
}

PrintNotice PrintNotice::failure(const std::string& log, const std::optional<std::filesystem::path>& file,
                                 const std::string& title) {
    const std::vector<ViruDazaDiagnostic> all = ViruDazaLog::diagnostics(log);
    std::vector<ViruDazaDiagnostic> relevant;
    for (const auto& diagnostic : all) {
        if (diagnostic.severity == ViruDazaDiagnostic::Severity::error) {
            relevant.push_back(diagnostic);
        }
    }
    if (relevant.empty()) {
        relevant = all;
    }
    std::string detail;
    if (!relevant.empty()) {
        detail = summary(relevant);
    } else {
        detail = "it reported no error.";
        std::size_t start = 0;
        while (start <= log.size()) {
            const std::size_t end = std::min(log.find('\n', start), log.size());
            const std::string line = log.substr(start, end - start);
            if (!line.empty() && !isBlankLine(line)) {
                detail = line;
                break;
            }
            start = end + 1;
        }
    }
    return PrintNotice("Could not engrave " + title + ". " + detail, noticeLine(log, file), false);
}

PrintNotice PrintNotice::engraverMissing() {
    return PrintNotice("Could not engrave. Ondrel's engraver is missing from the app; reinstall Ondrel.", std::nullopt,
                       false);
}

PrintNotice PrintNotice::couldNotEngrave(const std::string& title, const std::exception_ptr& error) {
    return PrintNotice("Could not engrave " + title + ". " + errorSentence(error), std::nullopt, false);
}

PrintNotice PrintNotice::afterFailure(const EngravingJobFailure& failure, const std::string& title, bool withFile) {
    try {
        std::rethrow_exception(failure.underlying);
    } catch (const engrave::ViruDazaEngraver::Error& error) {
        if (std::holds_alternative<engrave::ViruDazaEngraver::Error::Missing>(error.value)) {
            return engraverMissing();
        }
        const auto& failed = std::get<engrave::ViruDazaEngraver::Error::Failed>(error.value);
        return PrintNotice::failure(failed.log, withFile ? std::optional(failure.file) : std::nullopt, title);
    } catch (...) {
        return couldNotEngrave(title, failure.underlying);
    }
}

std::optional<std::string> message(PrintAvailability availability) {
    if (availability == PrintAvailability::documentHasErrors) {
        return std::string("Fix the errors shown in Source first.");
    }
    return std::nullopt;
}

std::optional<std::string> hint(PrintAvailability availability) {
    if (availability == PrintAvailability::documentHasErrors) {
        return std::string("fix the errors in Source first");
    }
    return std::nullopt;
}

PrintAvailability currentPrintAvailability(const DocumentSession& session) {
    if (hasErrors(session.parse()) || !session.song()) {
        return PrintAvailability::documentHasErrors;
    }
    return PrintAvailability::ready;
}

std::string sourceErrorsHint(const std::string& title, bool hasErrors) {
    return hasErrors ? title + " \u2014 fix the errors in Source first" : title;
}

std::optional<std::string> EngravingChoices::engravingText(const sketch::ParseResult& parse) const {
    return sketch::engravingSource(parse, editionNote);
}

} // namespace ondrel::engine

#include "engrave/viru_daza_diagnostic.hpp"

#include "sketch/sourcemap/text_edit_link.hpp"
#include "sketch/text/joined.hpp"

#include <system_error>

namespace ondrel::engrave {

namespace fs = std::filesystem;

namespace {

// The log split at line feeds, empty lines dropped.
std::vector<std::string_view> nonEmptyLogLines(std::string_view log) {
    std::vector<std::string_view> out;
    std::size_t begin = 0;
    while (begin < log.size()) {
        std::size_t end = log.find('\n', begin);
        if (end == std::string_view::npos) {
            end = log.size();
        }
        if (end > begin) {
            out.push_back(log.substr(begin, end - begin));
        }
        begin = end + 1;
    }
    return out;
}

std::vector<std::string_view> colonFields(std::string_view head) {
    std::vector<std::string_view> fields;
    std::size_t begin = 0;
    while (true) {
        const std::size_t colon = head.find(':', begin);
        if (colon == std::string_view::npos) {
            fields.push_back(head.substr(begin));
            return fields;
        }
        fields.push_back(head.substr(begin, colon - begin));
        begin = colon + 1;
    }
}

std::optional<ViruDazaDiagnostic> locatedDiagnostic(std::string_view line,
                                                    ViruDazaDiagnostic::Severity severity) {
    const std::string marker = ": " + rawValue(severity) + ": ";
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::vector<std::string_view> fields = colonFields(line.substr(0, at));
    if (fields.size() <= 2) {
        return std::nullopt;
    }
    const auto lineNumber = sketch::parseLinkInteger(fields[fields.size() - 2]);
    const auto column = sketch::parseLinkInteger(fields.back());
    if (!lineNumber || !column) {
        return std::nullopt;
    }
    std::string file;
    for (std::size_t index = 0; index + 2 < fields.size(); ++index) {
        if (index > 0) {
            file += ':';
        }
        file += fields[index];
    }
    return ViruDazaDiagnostic{severity, std::move(file), lineNumber, column,
                              std::string(line.substr(at + marker.size()))};
}

// Whether `whole` ends with `suffix` at a path separator (or is it), so that "core.vd"
// never stands for "score.vd".
bool endsWithPathSuffix(const std::string& whole, const std::string& suffix) {
    if (suffix.empty() || !whole.ends_with(suffix)) {
        return false;
    }
    const std::size_t start = whole.size() - suffix.size();
    return start == 0 || suffix.front() == '/' || whole[start - 1] == '/';
}

fs::path resolvedPath(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

bool refersTo(const ViruDazaDiagnostic& diagnostic, const fs::path& input,
              const fs::path& runFolder) {
    if (!diagnostic.file || diagnostic.file->empty()) {
        return false;
    }
    const fs::path named(*diagnostic.file);
    const fs::path diagnosticPath = named.is_absolute() ? named : runFolder / named;
    const fs::path standardInput = input.lexically_normal();
    if (resolvedPath(diagnosticPath) == resolvedPath(standardInput)) {
        return true;
    }
    return endsWithPathSuffix(diagnosticPath.native(), standardInput.native()) ||
           endsWithPathSuffix(standardInput.native(), diagnosticPath.native());
}

} // namespace

std::string rawValue(ViruDazaDiagnostic::Severity severity) {
    return severity == ViruDazaDiagnostic::Severity::warning ? "warning" : "error";
}

std::optional<ViruDazaDiagnostic> ViruDazaDiagnostic::fromLine(std::string_view line) {
    for (const Severity severity : {Severity::error, Severity::warning}) {
        const std::string start = rawValue(severity) + ": ";
        if (line.starts_with(start)) {
            return ViruDazaDiagnostic{severity, std::nullopt, std::nullopt, std::nullopt,
                                      std::string(line.substr(start.size()))};
        }
        if (auto located = locatedDiagnostic(line, severity)) {
            return located;
        }
    }
    return std::nullopt;
}

std::vector<ViruDazaDiagnostic> ViruDazaDiagnostic::parse(std::string_view log) {
    std::vector<ViruDazaDiagnostic> out;
    for (const std::string_view line : nonEmptyLogLines(log)) {
        if (auto diagnostic = fromLine(line)) {
            out.push_back(std::move(*diagnostic));
        }
    }
    return out;
}

std::vector<ViruDazaDiagnostic> ViruDazaDiagnostic::about(std::string_view log, const fs::path& input,
                                                          const std::optional<fs::path>& runFolder) {
    const fs::path folder = runFolder.value_or(input.parent_path());
    std::vector<ViruDazaDiagnostic> out;
    for (ViruDazaDiagnostic& diagnostic : parse(log)) {
        if (refersTo(diagnostic, input, folder)) {
            out.push_back(std::move(diagnostic));
        }
    }
    return out;
}

std::vector<ViruDazaDiagnostic> ViruDazaLog::diagnostics(std::string_view log) {
    return ViruDazaDiagnostic::parse(log);
}

std::optional<ViruDazaLog::Position> ViruDazaLog::firstError(std::string_view log, const fs::path& input,
                                                             const std::optional<fs::path>& runFolder) {
    for (const ViruDazaDiagnostic& diagnostic : ViruDazaDiagnostic::about(log, input, runFolder)) {
        if (diagnostic.line && diagnostic.column) {
            return Position{*diagnostic.line, *diagnostic.column};
        }
    }
    return std::nullopt;
}

std::string ViruDazaLog::summary(std::string_view log) {
    std::vector<std::string> kept;
    for (const std::string_view line : nonEmptyLogLines(log)) {
        const bool relevant = line.find("error:") != std::string_view::npos ||
                              line.find("warning:") != std::string_view::npos;
        if (relevant && !isNoise(line)) {
            kept.emplace_back(line);
            if (kept.size() == summaryLineCount) {
                break;
            }
        }
    }
    if (kept.empty()) {
        return std::string(log);
    }
    return sketch::text::joined(kept, " ");
}

bool ViruDazaLog::isNoise(std::string_view line) {
    return line.starts_with("Fontconfig") || line.find("GLib-") != std::string_view::npos;
}

std::vector<std::string> ViruDazaLog::lines(std::string_view log) {
    std::vector<std::string> out;
    for (const std::string_view line : nonEmptyLogLines(log)) {
        if (!isNoise(line)) {
            out.emplace_back(line);
        }
    }
    return out;
}

} // namespace ondrel::engrave

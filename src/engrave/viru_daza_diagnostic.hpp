#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::engrave {

// One problem the engraver reported in its log, read from a line of the form
// "FILE:LINE:COLUMN: error: MESSAGE" (or warning), or "error: MESSAGE" without a position.
struct ViruDazaDiagnostic {
    enum class Severity { error, warning };

    Severity severity = Severity::error;
    // File, line and column are all present or all absent; each as the line writes it.
    std::optional<std::string> file;
    std::optional<std::int64_t> line;
    std::optional<std::int64_t> column;
    std::string message; // the rest of the line after the severity marker, untrimmed

    // The diagnostic one log line holds; none when it holds none. Errors are tried first.
    static std::optional<ViruDazaDiagnostic> fromLine(std::string_view line);
    // Every diagnostic of a log, in log order (noise lines are not filtered).
    static std::vector<ViruDazaDiagnostic> parse(std::string_view log);
    // The diagnostics of a log that name the input file, in log order. A relative file name
    // is taken from the run folder the engraver ran in (by default the input's folder, where
    // the callers write it); a diagnostic without a file name refers to no file.
    static std::vector<ViruDazaDiagnostic>
    about(std::string_view log, const std::filesystem::path& input,
          const std::optional<std::filesystem::path>& runFolder = std::nullopt);

    bool operator==(const ViruDazaDiagnostic&) const = default;
};

// "error" or "warning".
std::string rawValue(ViruDazaDiagnostic::Severity severity);

// Reading an engraver log (its standard output and standard error combined).
struct ViruDazaLog {
    ViruDazaLog() = delete;

    struct Position {
        std::int64_t line = 0;
        std::int64_t column = 0;
        bool operator==(const Position&) const = default;
    };

    static constexpr std::size_t summaryLineCount = 3;

    static std::vector<ViruDazaDiagnostic> diagnostics(std::string_view log);
    // The line and column of the first diagnostic (error or warning) about the input file
    // that carries a position.
    static std::optional<Position>
    firstError(std::string_view log, const std::filesystem::path& input,
               const std::optional<std::filesystem::path>& runFolder = std::nullopt);
    // The first three lines that hold "error:" or "warning:" and are not noise, joined by
    // single spaces; the whole log unchanged when there is none.
    static std::string summary(std::string_view log);
    // Lines that begin with "Fontconfig" or hold "GLib-".
    static bool isNoise(std::string_view line);
    // The log's non-empty lines that are not noise.
    static std::vector<std::string> lines(std::string_view log);
};

} // namespace ondrel::engrave

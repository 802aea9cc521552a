#include "sketch/syntax/findings.hpp"
#include "sketch/model/overloaded.hpp"

#include <array>

namespace ondrel::sketch {

namespace {

constexpr std::array<std::string_view, 31> findingCodeNames = {
    "syntax", "layout", "disallowedCommand", "unknownVariable", "trackLimit", "duplicateTrack",
    "skeletonMismatch", "incompleteBar", "outOfScale", "outOfRange", "unplayableChordQuality",
    "handEditedScore", "missingArabicInclude", "keyNeedsNewerViruDaza", "keyDisagreesWithScale",
    "invalidTrackName", "groupShape", "unknownDrumName", "unbalancedMark", "willBeDropped",
    "relativeConverted", "unknownSound", "verbatimBar", "shortVoice", "voicesRead", "keptBlock",
    "lyricsKept", "lyricsTarget", "invalidPhraseName", "unusedPhrase", "general"};

} // namespace

DialectError::DialectError(Value v) : value(std::move(v)) { what_ = errorDescription(); }

std::string DialectError::errorDescription() const {
    return std::visit(
        Overloaded{
            [](const Syntax& s) {
                return "Syntax error at line " + std::to_string(s.error.line) + ", column " +
                       std::to_string(s.error.column) + ": " + s.error.message;
            },
            [](const Layout& l) { return "Line " + std::to_string(l.line) + ": " + l.message; },
            [](const Disallowed& d) {
                std::string text = d.command.starts_with("#") ? d.command : "\\" + d.command;
                text += " is not allowed in the Sketch dialect (line " + std::to_string(d.line);
                if (d.bar) text += ", bar " + std::to_string(*d.bar);
                text += ").";
                if (d.command == "transpose" || d.command == "transposition") {
                    text += " Music is stored at concert pitch; set a track's transposition with "
                            "`% sketch: transposition=bf` above it.";
                }
                return text;
            },
            [](const Skeleton& s) {
                return s.track + " follows neither the form's repeats nor plain bars: it first "
                                 "differs at bar " +
                       std::to_string(s.bar) +
                       ". Write its bars straight through, or repeat exactly what the form repeats.";
            },
            [](const IncompleteBar& b) {
                return "Bar " + std::to_string(b.bar) + " of " + b.track +
                       " does not add up to the meter.";
            },
            [](const Model& m) { return m.error.message(); },
        },
        value);
}

const char* DialectError::what() const noexcept { return what_.c_str(); }

std::int64_t rawValue(Severity severity) { return static_cast<std::int64_t>(severity); }

template <>
std::optional<Severity> fromRawValue<Severity>(std::int64_t raw) {
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<Severity>(raw);
}

template <>
std::vector<Severity> allCases<Severity>() {
    return {Severity::info, Severity::warning, Severity::error};
}

std::string_view rawValue(FindingCode code) {
    return findingCodeNames[static_cast<std::size_t>(code)];
}

template <>
std::optional<FindingCode> fromRawValue<FindingCode>(std::string_view text) {
    for (std::size_t i = 0; i < findingCodeNames.size(); ++i) {
        if (findingCodeNames[i] == text) return static_cast<FindingCode>(i);
    }
    return std::nullopt;
}

template <>
std::vector<FindingCode> allCases<FindingCode>() {
    std::vector<FindingCode> out;
    for (std::size_t i = 0; i < findingCodeNames.size(); ++i) out.push_back(static_cast<FindingCode>(i));
    return out;
}

Finding::Finding(std::int64_t line, std::optional<std::int64_t> bar, std::string message,
                 Severity severity, FindingCode code, std::optional<IntRange> range,
                 std::optional<std::string> track, std::optional<DialectError> error)
    : line(line), bar(bar), message(std::move(message)), severity(severity), code(code),
      range(range), track(std::move(track)), error(std::move(error)) {}

std::string Finding::description() const {
    std::string text = "Line " + std::to_string(line);
    if (bar) text += " (bar " + std::to_string(*bar) + ")";
    return text + ": " + message;
}

} // namespace ondrel::sketch

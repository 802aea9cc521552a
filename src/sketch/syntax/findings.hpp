#pragma once

// What reading a sketch reports: the error of reading (DialectError), the grade and
// kind of a report, and one report as the rest of the system shows it (Finding).

#include "sketch/values/enum_text.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/values/int_range.hpp"
#include "sketch/syntax/token.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ondrel::sketch {

class DialectError : public std::exception {
public:
    struct Syntax {
        DialectSyntaxError error;
        bool operator==(const Syntax&) const = default;
    };
    struct Layout {
        std::int64_t line = 0;
        std::string message;
        bool operator==(const Layout&) const = default;
    };
    struct Disallowed {
        std::string command;  // without backslash, or a Scheme text beginning with "#"
        std::int64_t line = 0;
        std::optional<std::int64_t> bar;
        bool operator==(const Disallowed&) const = default;
    };
    struct Skeleton {
        std::string track;
        std::int64_t bar = 0;
        bool operator==(const Skeleton&) const = default;
    };
    struct IncompleteBar {
        std::string track;
        std::int64_t bar = 0;
        bool operator==(const IncompleteBar&) const = default;
    };
    struct Model {
        ModelError error;
        bool operator==(const Model&) const = default;
    };

    using Value = std::variant<Syntax, Layout, Disallowed, Skeleton, IncompleteBar, Model>;

    explicit DialectError(Value value);

    static DialectError syntax(DialectSyntaxError error) { return DialectError(Syntax{std::move(error)}); }
    static DialectError layout(std::int64_t line, std::string message) {
        return DialectError(Layout{line, std::move(message)});
    }
    static DialectError disallowed(std::string command, std::int64_t line,
                                   std::optional<std::int64_t> bar) {
        return DialectError(Disallowed{std::move(command), line, bar});
    }
    static DialectError skeleton(std::string track, std::int64_t bar) {
        return DialectError(Skeleton{std::move(track), bar});
    }
    static DialectError incompleteBar(std::string track, std::int64_t bar) {
        return DialectError(IncompleteBar{std::move(track), bar});
    }
    static DialectError model(ModelError error) { return DialectError(Model{std::move(error)}); }

    Value value;

    std::string errorDescription() const;
    const char* what() const noexcept override;

    bool operator==(const DialectError& other) const { return value == other.value; }

private:
    std::string what_;
};

enum class Severity { info = 0, warning = 1, error = 2 };

std::int64_t rawValue(Severity severity);
template <typename E>
std::optional<E> fromRawValue(std::int64_t raw);
template <>
std::optional<Severity> fromRawValue<Severity>(std::int64_t raw);
inline bool operator<(Severity a, Severity b) { return rawValue(a) < rawValue(b); }

enum class FindingCode {
    syntax,
    layout,
    disallowedCommand,
    unknownVariable,
    trackLimit,
    duplicateTrack,
    skeletonMismatch,
    incompleteBar,
    outOfScale,
    outOfRange,
    unplayableChordQuality,
    handEditedScore,
    missingArabicInclude,
    keyNeedsNewerViruDaza,
    keyDisagreesWithScale,
    invalidTrackName,
    groupShape,
    unknownDrumName,
    unbalancedMark,
    willBeDropped,
    relativeConverted,
    unknownSound,
    verbatimBar,
    shortVoice,
    voicesRead,
    keptBlock,
    lyricsKept,
    lyricsTarget,
    invalidPhraseName,
    unusedPhrase,
    general,
};

std::string_view rawValue(FindingCode code);
template <>
std::optional<FindingCode> fromRawValue<FindingCode>(std::string_view text);
template <>
std::vector<FindingCode> allCases<FindingCode>();
template <>
std::vector<Severity> allCases<Severity>();

// One report about sketch text.
struct Finding {
    Finding(std::int64_t line, std::optional<std::int64_t> bar, std::string message,
            Severity severity, FindingCode code, std::optional<IntRange> range = std::nullopt,
            std::optional<std::string> track = std::nullopt,
            std::optional<DialectError> error = std::nullopt);

    std::int64_t line;
    std::optional<std::int64_t> bar;
    std::string message;
    Severity severity;
    FindingCode code;
    std::optional<IntRange> range;  // UTF-16 offsets
    std::optional<std::string> track;
    std::optional<DialectError> error;

    std::string description() const;  // "Line 7 (bar 2): message"

    bool operator==(const Finding&) const = default;
};

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::FindingCode> {
    std::size_t operator()(ondrel::sketch::FindingCode code) const noexcept {
        return std::hash<std::string_view>{}(ondrel::sketch::rawValue(code));
    }
};

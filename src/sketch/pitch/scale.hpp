#pragma once

#include "sketch/values/enum_text.hpp"
#include "sketch/pitch/component_version.hpp"
#include "sketch/pitch/pitch.hpp"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::sketch {

// The file a scale came from: the two built-in sets and the user's own.
enum class ScaleSet { west, arab, custom };

std::string rawValue(ScaleSet set);   // "west", "arab", "custom"
std::string fileName(ScaleSet set);   // raw value + ".txt"
std::string title(ScaleSet set);      // "Western", "Arabic", "Custom"
std::string tag(ScaleSet set);        // raw value in upper case
std::vector<ScaleSet> builtInScaleSets();   // west, arab
std::vector<ScaleSet> allScaleSets();       // west, arab, custom
template <> std::optional<ScaleSet> fromRawValue<ScaleSet>(std::string_view text);
template <> std::vector<ScaleSet> allCases<ScaleSet>();

// An error of reading, building or loading scales. Its text names the file, line and
// scale it concerns: "custom.txt:12: scale rast: up: 4 degrees (need 5..12)".
class ScaleError : public std::exception, public LocalizedError {
public:
    std::optional<std::string> file;
    std::optional<std::int64_t> line;
    std::optional<std::string> code;
    std::string message;

    ScaleError(std::optional<std::string> file_, std::optional<std::int64_t> line_,
               std::optional<std::string> code_, std::string message_);
    explicit ScaleError(std::string message_) : ScaleError(std::nullopt, std::nullopt, std::nullopt, std::move(message_)) {}

    std::string text() const;
    std::optional<std::string> errorDescription() const override { return text(); }
    const char* what() const noexcept override;

    bool operator==(const ScaleError& other) const {
        return file == other.file && line == other.line && code == other.code && message == other.message;
    }

private:
    mutable std::string what_;
};

// One scale as the file reader found it, before any value is checked.
struct ParsedScale {
    std::string code;
    std::string name;
    std::string home;
    ScaleSet set = ScaleSet::west;
    std::string file;
    std::int64_t line = 0;
    std::optional<std::vector<std::string>> from;
    std::optional<std::vector<std::string>> up;
    std::optional<std::vector<std::string>> down;
    std::vector<std::string> aliases;
    std::string comment;
    std::string upComment;
    std::string downComment;

    // Reads a whole scale file; throws ScaleError at the first bad line.
    static std::vector<ParsedScale> read(std::string_view text, std::string_view file, ScaleSet set);

    bool operator==(const ParsedScale&) const = default;
};

// The lines of a scale file: breaks at U+000A-U+000D, U+001C-U+001E, U+0085, U+2028 and
// U+2029 (CR LF is one break); the text after the last break counts only when not empty.
std::vector<std::string> scaleFileLines(std::string_view text);

// A checked scale: quarter-tone slot masks over its tonic (bit i: the slot i quarter
// tones above), ascending and descending, with exact cents and whole-cent offsets.
struct Scale {
    using Assignment = std::map<std::int64_t, std::int64_t>; // slot offset -> key 0-11
    using Choice = std::function<std::optional<std::int64_t>(std::int64_t)>;

    std::int64_t index = 0;
    std::string code;
    std::string name;
    std::vector<std::string> aliases;
    ScaleSet set = ScaleSet::west;
    std::int64_t homePitchClass = 0;
    std::uint32_t up = 0;
    std::uint32_t down = 0;
    std::array<double, 24> exactCents{};
    std::array<std::int8_t, 24> offsets{};
    std::string comment;
    std::string upComment;
    std::string downComment;

    Scale() = default;
    // Checks a parsed scale and builds it; throws ScaleError carrying the parsed
    // scale's file, head line and code.
    Scale(const ParsedScale& parsed, std::int64_t index);

    std::uint32_t allSlots() const { return up | down; }
    std::optional<Assignment> keyAssignment(std::int64_t root) const;

    // Spells an absolute slot within the masks (up, down) over a root; `choose` gives
    // the keyboard key of a slot offset, when there is one.
    static Pitch spell(std::int64_t slot, std::pair<std::uint32_t, std::uint32_t> masks,
                       std::int64_t root, const Choice& choose);
    // Spells an absolute slot within this scale on a root.
    Pitch spell(std::int64_t slot, std::int64_t root) const;

    // The exact cents / whole-cent offset of a degree slot; none for a slot that is
    // outside 0-23 or in neither form.
    std::optional<double> cents(std::int64_t slot) const;
    std::optional<std::int64_t> offset(std::int64_t slot) const;

    bool operator==(const Scale&) const = default;
};

std::size_t hashValue(const Scale& scale);

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::Scale> {
    std::size_t operator()(const ondrel::sketch::Scale& scale) const { return ondrel::sketch::hashValue(scale); }
};

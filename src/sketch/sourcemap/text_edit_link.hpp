#pragma once

// Point-and-click links of engraved pages: "textedit://" + path + ":" + line + ":" +
// character + ":" + column. The path may itself hold colons, so the numbers are always
// taken from the end. Links come from files that may be damaged or hostile: anything that
// is not exactly of this shape gives no location.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ondrel::sketch {

// A line and a column as a link writes them, in the engraver's own counting.
struct LinkPosition {
    std::int64_t line = 0;
    std::int64_t column = 0;
    bool operator==(const LinkPosition&) const = default;
};

// A whole decimal number: an optional "+" or "-", then one or more digits 0-9, within
// the 64-bit signed range. Anything else (blanks included) gives none.
std::optional<std::int64_t> parseLinkInteger(std::string_view text);

// The third- and second-to-last of the colon-separated fields of a location (empty fields
// kept); none with fewer than four fields or when either is not a whole decimal number.
std::optional<LinkPosition> locationLineAndColumn(std::string_view location);

struct TextEditLink {
    TextEditLink() = delete;

    // The line and column a link points at; none unless the text begins with exactly
    // "textedit:" and its numbers read in full.
    static std::optional<LinkPosition> parse(std::string_view link);
};

} // namespace ondrel::sketch

#pragma once

// The grammars of the SVG attribute values the page reader understands. None of them
// fails: each gives a default, drops what it cannot read, or stops early and keeps what
// it has.

#include "output/svg_page.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::output {

// An element's attributes by name as written, prefix included.
using SVGAttributes = std::map<std::string, std::string, std::less<>>;

// The value of an attribute, or none when the element does not have it.
std::optional<std::string_view> attributeValue(const SVGAttributes& attributes, std::string_view name);

// The whole text as one floating-point literal in the C locale's grammar, whatever the
// process's locale (decimal or hexadecimal, an optional sign, inf, nan); none when the text
// begins with white space or anything is left over.
std::optional<double> svgConvertDouble(std::string_view value);

// A plain number; 0 when absent, unreadable or not finite (units are not read).
double parseNumber(std::optional<std::string_view> text);
// Numbers separated by spaces, commas, tabs and line breaks; unreadable pieces are dropped.
std::vector<double> parseNumberList(std::string_view text);
// A positive length in points ("mm", "in", "pt", "px", or bare pixels); none otherwise.
std::optional<double> parseLength(std::optional<std::string_view> text);
SVGPage::Paint parsePaint(std::optional<std::string_view> text, const SVGPage::Paint& fallback);
// A list of transforms; the rightmost acts first on a point.
SVGPage::Transform parseTransformList(std::string_view text);
// Path data up to its first error, with relative and shorthand commands resolved.
std::vector<SVGPage::Segment> parsePathData(std::string_view text);
// The outline of a rect element, with rounded corners when it asks for them; empty when
// it has no area.
std::vector<SVGPage::Segment> rectOutline(const SVGAttributes& attributes);

// Reads the numbers of path data one at a time.
struct PathCursor {
    std::string_view bytes;
    std::size_t position = 0;

    explicit PathCursor(std::string_view bytes) : bytes(bytes) {}

    // Skips spaces, tabs, line breaks and commas.
    void skipSeparators();
    // The next number, or none (the cursor then stays where the number would start).
    std::optional<double> nextNumber();
};

} // namespace ondrel::output

#pragma once

// Positions in one sketch text, converted between three systems:
//   UTF-16 offsets              - the unit of every range into the text,
//   lines with character columns - syntax positions; both count from 1, columns in
//                                  extended grapheme clusters,
//   lines with scalar columns    - point-and-click locations of engraved pages; lines
//                                  count from 1, columns in Unicode scalars from 0.
// A line ends at a character whose first scalar is LF, VT, FF, CR, NEL, LS or PS; CR LF is
// one character and one break. The text after the last break is always a line of its own.

#include "sketch/values/int_range.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct LineTable {
    // A line with a column; what the column counts depends on the operation.
    struct Position {
        std::int64_t line = 1;
        std::int64_t column = 1;
        bool operator==(const Position&) const = default;
    };

    std::string text;
    std::vector<std::int64_t> starts;  // UTF-16 offset of each line's first code unit
    std::vector<std::int64_t> ends;    // UTF-16 offset just past each line, break excluded
    std::int64_t length = 0;           // UTF-16 length of the text

    explicit LineTable(std::string text);

    std::int64_t lineCount() const { return static_cast<std::int64_t>(starts.size()); }
    // The UTF-16 range of a 1-based line without its break; none outside the table.
    std::optional<IntRange> range(std::int64_t line) const;
    // The 1-based line holding the offset, after clamping it into the text.
    std::int64_t line(std::int64_t offset) const;
    // The 0-based index of the last line starting at or before the offset (no clamping).
    std::int64_t lineIndex(std::int64_t offset) const;
    // (line, character column), both from 1.
    Position position(std::int64_t offset) const;
    // The offset where a character column (from 1) of a line (from 1) starts; the column one
    // past the last character gives the line's end; none for anything else.
    std::optional<std::int64_t> offsetColumn(std::int64_t line, std::int64_t column) const;
    // The same for a scalar column counted from 0.
    std::optional<std::int64_t> offsetScalarColumn(std::int64_t line, std::int64_t scalarColumn) const;
    // (line from 1, scalar column from 0).
    Position scalarPosition(std::int64_t offset) const;
    // The text of a 0-based line without its break; empty for an index outside the table.
    std::string lineText(std::int64_t index) const;

private:
    // Byte offsets into `text` of each line's start and end, parallel to starts and ends,
    // so that column conversions only decode the one line concerned.
    std::vector<std::size_t> byteStarts_;
    std::vector<std::size_t> byteEnds_;

    std::string_view lineView(std::int64_t index) const;
};

} // namespace ondrel::sketch

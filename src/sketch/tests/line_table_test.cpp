#include "sketch/syntax/line_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ondrel::sketch {
namespace {

using Offsets = std::vector<std::int64_t>;

TEST(LineTable, BreaksOfEveryKind) {
    struct Case {
        std::string text;
        Offsets starts;
        Offsets ends;
    };
    const std::vector<Case> cases = {
        {"", {0}, {0}},
        {"a\n", {0, 2}, {1, 2}},
        {"a\r\nb", {0, 3}, {1, 4}},
        {"a\rb", {0, 2}, {1, 3}},
        {"\r\r", {0, 1, 2}, {0, 1, 2}},
        {"\n\r\n\r", {0, 1, 3, 4}, {0, 1, 3, 4}},
        {"a\vb\fc", {0, 2, 4}, {1, 3, 5}},
        {"a\u0085b\u2028c\u2029d", {0, 2, 4, 6}, {1, 3, 5, 7}},
        {"\U0001D11E\nx", {0, 3}, {2, 4}},
    };
    for (const Case& c : cases) {
        const LineTable table(c.text);
        EXPECT_EQ(table.starts, c.starts) << c.text;
        EXPECT_EQ(table.ends, c.ends) << c.text;
        EXPECT_EQ(table.length, c.ends.back()) << c.text;
        EXPECT_EQ(table.lineCount(), static_cast<std::int64_t>(c.starts.size()));
    }
}

TEST(LineTable, LinesOfOffsetsAndRanges) {
    const LineTable empty("");
    EXPECT_EQ(empty.range(1), (IntRange{0, 0}));
    EXPECT_FALSE(empty.range(0));
    EXPECT_FALSE(empty.range(2));
    EXPECT_EQ(empty.line(-5), 1);
    EXPECT_EQ(empty.line(9), 1);

    const LineTable table("ab\r\ncd\nef");  // lines start at 0, 4, 7
    EXPECT_EQ(table.line(-1), 1);
    EXPECT_EQ(table.line(0), 1);
    EXPECT_EQ(table.line(3), 1);  // inside the CR LF break
    EXPECT_EQ(table.line(4), 2);
    EXPECT_EQ(table.line(7), 3);
    EXPECT_EQ(table.line(100), 3);
    EXPECT_EQ(table.lineIndex(-3), 0);
    EXPECT_EQ(table.range(2), (IntRange{4, 6}));
    EXPECT_EQ(table.lineText(0), "ab");
    EXPECT_EQ(table.lineText(2), "ef");
    EXPECT_EQ(table.lineText(3), "");
    EXPECT_EQ(table.lineText(-1), "");
}

TEST(LineTable, CharacterColumns) {
    // "e" + combining acute is one character of two scalars; the clef sign is one scalar
    // of two UTF-16 units.
    const LineTable table("xe\u0301\U0001D11Ey\r\nz");
    // offsets: x 0, e+acute 1..3, clef 3..5, y 5, break 6..8, z 8
    EXPECT_EQ(table.position(0), (LineTable::Position{1, 1}));
    EXPECT_EQ(table.position(1), (LineTable::Position{1, 2}));
    EXPECT_EQ(table.position(2), (LineTable::Position{1, 2}));  // inside the character
    EXPECT_EQ(table.position(3), (LineTable::Position{1, 3}));
    EXPECT_EQ(table.position(4), (LineTable::Position{1, 3}));  // inside the surrogate pair
    EXPECT_EQ(table.position(5), (LineTable::Position{1, 4}));
    EXPECT_EQ(table.position(6), (LineTable::Position{1, 5}));  // at the end of the line
    EXPECT_EQ(table.position(7), (LineTable::Position{1, 5}));  // inside CR LF
    EXPECT_EQ(table.position(8), (LineTable::Position{2, 1}));
    EXPECT_EQ(table.position(99), (LineTable::Position{2, 2}));

    EXPECT_EQ(table.offsetColumn(1, 1), 0);
    EXPECT_EQ(table.offsetColumn(1, 2), 1);
    EXPECT_EQ(table.offsetColumn(1, 3), 3);
    EXPECT_EQ(table.offsetColumn(1, 4), 5);
    EXPECT_EQ(table.offsetColumn(1, 5), 6);  // one past the last character: the line's end
    EXPECT_FALSE(table.offsetColumn(1, 6));
    EXPECT_FALSE(table.offsetColumn(1, 0));
    EXPECT_FALSE(table.offsetColumn(0, 1));
    EXPECT_FALSE(table.offsetColumn(3, 1));
    EXPECT_EQ(table.offsetColumn(2, 2), 9);

    // Inverse on every character boundary.
    for (std::int64_t offset : {0, 1, 3, 5, 6, 8, 9}) {
        const LineTable::Position p = table.position(offset);
        EXPECT_EQ(table.offsetColumn(p.line, p.column), offset) << offset;
    }
}

TEST(LineTable, ScalarColumns) {
    const LineTable table("xe\u0301\U0001D11Ey\r\nz");
    // scalars of line 1: x 0, e 1, acute 2, clef 3 (two units), y 5; end 6
    const std::vector<std::pair<std::int64_t, std::int64_t>> columnOffsets = {
        {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 6}};
    for (const auto& [column, offset] : columnOffsets) {
        EXPECT_EQ(table.offsetScalarColumn(1, column), offset) << column;
        EXPECT_EQ(table.scalarPosition(offset), (LineTable::Position{1, column})) << offset;
    }
    EXPECT_FALSE(table.offsetScalarColumn(1, 6));
    EXPECT_FALSE(table.offsetScalarColumn(1, -1));
    EXPECT_FALSE(table.offsetScalarColumn(0, 0));
    EXPECT_FALSE(table.offsetScalarColumn(3, 0));
    EXPECT_EQ(table.scalarPosition(4), (LineTable::Position{1, 3}));  // mid surrogate pair
    EXPECT_EQ(table.scalarPosition(7), (LineTable::Position{1, 5}));  // inside the break
    EXPECT_EQ(table.scalarPosition(-4), (LineTable::Position{1, 0}));
    EXPECT_EQ(table.scalarPosition(50), (LineTable::Position{2, 1}));
}

} // namespace
} // namespace ondrel::sketch

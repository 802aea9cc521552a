#pragma once

// The parser's span table: node start position -> range of input token indices. A read
// records one entry for most nodes and looks one up for most events, so the table keeps its
// entries in one open-addressed array instead of a node per entry.

#include "sketch/syntax/int_range.hpp"
#include "sketch/syntax/token.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ondrel::sketch {

class SpanTable {
public:
    SpanTable() = default;
    // Tables written as maps (tests, hand-made indexes) convert.
    SpanTable(const std::unordered_map<VdPosition, IntRange>& entries);  // NOLINT: a map reads as a table

    // The range recorded for the position, made empty when there is none.
    IntRange& operator[](VdPosition position);
    // The range recorded for the position; none when there is none.
    const IntRange* find(VdPosition position) const;
    // The range recorded for the position; throws std::out_of_range when there is none.
    const IntRange& at(VdPosition position) const;

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // Makes room for that many entries without growing again.
    void reserve(std::size_t entries);

    // The same entries with the same ranges, whatever order they were recorded in.
    bool operator==(const SpanTable& other) const;

private:
    struct Slot {
        VdPosition key{emptyLine, 0};
        IntRange range;
    };
    // No token stands on this line; a key that does is kept aside.
    static constexpr std::int64_t emptyLine = std::numeric_limits<std::int64_t>::min();

    std::vector<Slot> slots_;  // a power of two in size, or empty
    std::size_t count_ = 0;
    std::optional<Slot> aside_;

    static std::size_t hashOf(VdPosition position);
    std::size_t indexFor(VdPosition position) const;
    void grow(std::size_t capacity);
};

} // namespace ondrel::sketch

#pragma once

// The parser's span table: node start position -> range of input token indices. A read
// records one entry for most nodes and then looks one up for most events, both roughly in
// text order; the table keeps its entries in one array sorted by position, with the first
// entry of each line at hand, so that neither a record nor a lookup leaves the neighbourhood
// of the last one in memory.

#include "sketch/values/int_range.hpp"
#include "sketch/syntax/token.hpp"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ondrel::sketch {

class SpanTable {
public:
    SpanTable() = default;
    // Tables written as maps (tests, hand-made indexes) convert.
    SpanTable(const std::unordered_map<VdPosition, IntRange>& entries);  // NOLINT: a map reads as a table

    // Records the range of the node at the position; a later record for one position wins.
    void record(VdPosition position, IntRange range);
    // Sorts what was recorded; lookups after this are fast. Done by the parser before it
    // hands the table on.
    void seal();

    // The range recorded for the position; none when there is none.
    const IntRange* find(VdPosition position) const;
    // The range recorded for the position; throws std::out_of_range when there is none.
    const IntRange& at(VdPosition position) const;

    // How many positions have a range.
    std::size_t size() const;
    bool empty() const { return entries_.empty(); }
    void reserve(std::size_t entries) { entries_.reserve(entries); }

    // The same positions with the same ranges, whatever order they were recorded in.
    bool operator==(const SpanTable& other) const;

private:
    struct Entry {
        VdPosition position;
        IntRange range;
        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries_;  // in recording order until sealed, then by position, one per position
    bool sealed_ = true;          // an empty table is sealed
    // Once sealed: for each line from firstLine_, the index of its first entry (one more
    // entry for the end); left empty when the lines are too spread out to index.
    std::int64_t firstLine_ = 0;
    std::vector<std::uint32_t> lineStarts_;
};

} // namespace ondrel::sketch

#pragma once

// Which written bar stands before which, as ties across bar lines see it.

#include "sketch/model/form.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace ondrel::sketch {

// For every written bar the bar written right before it: bar ranges in order,
// repeat and volta bodies walked in place; the first bar of every later
// ending has none.
std::map<std::int64_t, std::optional<std::int64_t>> collectPredecessors(const std::vector<SkeletonItem>& items);

// For the bars of one form, the bar written before each (its predecessor) and the bar
// written after it (its successor); bars without one are absent.
struct TieTable {
    std::map<std::int64_t, std::int64_t> predecessors;
    std::map<std::int64_t, std::int64_t> successors;

    // Walks the form's skeleton.
    explicit TieTable(const Form& form);
    // Takes a predecessor map and records each bar as the successor of its predecessor;
    // when several bars share one predecessor, the highest bar wins.
    explicit TieTable(const std::map<std::int64_t, std::optional<std::int64_t>>& predecessorMap);

    std::optional<std::int64_t> predecessor(std::int64_t of) const;
    std::optional<std::int64_t> successor(std::int64_t of) const;

    bool operator==(const TieTable&) const = default;
};

} // namespace ondrel::sketch

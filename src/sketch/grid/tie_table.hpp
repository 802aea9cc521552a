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

} // namespace ondrel::sketch

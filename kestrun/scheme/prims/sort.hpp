#pragma once
// Sorting lists and vectors under a caller's less procedure.

#include <cstddef>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::sort {

using value::Value;

// Stable merge sort of items[low, high) under less; false with an error
// pending when less failed (the items are then some permutation).
bool merge_sort(Value* items, std::size_t low, std::size_t high, Value less);

Value sort_x(Value items, Value less);
Value stable_sort_x(Value items, Value less);

// Binds the sort primitives in the core module.
void register_primitives();

} // namespace kestrun_scheme::prims::sort

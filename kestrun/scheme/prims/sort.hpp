#pragma once
// Sorting lists and vectors under a caller's less procedure: lists by a
// stable merge sort that relinks their pairs, vectors by a quicksort with a
// final insertion pass or by a stable merge sort through a scratch buffer.

#include <cstddef>
#include <cstdint>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::sort {

using value::Value;

// Bodies of sort! and stable-sort!: the sorted list, the vector itself, or
// the error word.
Value sort_x(Value items, Value less);
Value stable_sort_x(Value items, Value less);

// The first n pairs from cursor, sorted and ending in '(); the cursor moves
// past them. The error word when less failed.
Value list_merge_sort(Value& cursor, Value less, std::size_t n);
// Stable sort of positions low..high inclusive; false with an error pending.
bool vector_merge_sort(Value* elements, Value* scratch, Value less, std::int64_t low, std::int64_t high);
// Unstable sort of positions low..high inclusive; false with an error pending
// (the range then holds the same elements in some order).
bool quicksort_range(Value* elements, Value less, std::int64_t low, std::int64_t high);
// A fresh list of the same elements.
Value copy_list(Value list);

// Binds the sort primitives in the core module.
void register_primitives();

} // namespace kestrun_scheme::prims::sort

#pragma once
// Pairs and the list library, association lists, list sets, vectors,
// merging and procedure combinators.

#include <cstddef>
#include <optional>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun_scheme::prims::list {

using value::Value;

// How two items are compared: chosen once per call from an equality argument.
enum class Mode { Identity, Eqv, Equal, Procedure };
struct Equality {
    Mode mode = Mode::Equal;
    Value procedure = value::kFalse;
};
// The mode of an optional equality argument (absent or #<undefined>: equal).
Equality equality_of(const Value* eq);
// 1 match, 0 no match, -1 error pending. Procedure mode applies (proc a b).
int same(const Equality& e, Value a, Value b);

// The value reached by applying a c[ad]r path ("ad" for cadr) to v.
Value cxr(std::string_view path, std::string_view name, Value v);
// The length of the shortest finite list among the lists; -1 with an error
// (a list that ends in anything but '() is reported at its own position,
// counting the first list as first_pos).
std::int64_t shortest_length(std::string_view subr, const Value* lists, std::size_t n, std::int64_t first_pos = 2);
Value append_in_place(const Value* args, std::size_t n);
// The pairs of a merge of two sorted lists; in place reuses the inputs' pairs.
Value merge_lists(std::string_view subr, Value a, Value b, Value less, bool in_place);

// Binds the list, vector, association-list, list-set, merge and combinator
// primitives in the core module.
void register_primitives();

} // namespace kestrun_scheme::prims::list

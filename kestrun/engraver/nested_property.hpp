#pragma once
// Association lists whose entries may be keyed by a path into a nested
// alist property, as grob overrides of one field of an alist-valued
// property store them. Nothing is changed in place: every result is fresh
// and shares the unchanged tails of its input.

#include <cstdint>
#include <optional>

#include "scheme/value.hpp"

namespace kestrun::nested_property {

using kestrun_scheme::value::Value;

// The first tail of the alist, before the tail stop (by identity) or a
// non-pair, whose head entry is a pair with a key equal? to the key; none.
std::optional<Value> assoc_tail(Value key, Value alist, Value stop);

// The value that the path leads to through nested alists; the fallback as
// soon as a key is missing. An empty path gives the alist.
Value nested_property(Value alist, Value path, Value fallback);

// ((k1 . ((k2 . ... ((kn . value)))))) for the path (k1 ... kn); the value
// itself for the empty path.
Value nested_create_alist(Value path, Value value);

// The elements of the list before the tail stop (or its end), followed by
// the tail.
Value partial_list_copy(Value list, Value stop, Value tail);

// A new alist in which the path leads to the value; 0 with wrong-type-arg
// of car pending when the path is not a pair.
Value nested_property_alist(Value alist, Value path, Value value);

// The plain alist that a nested alist stands for; count is the number of
// entries at its front whose key is not a symbol. 0 with an error pending.
Value nalist_to_alist(Value nalist, std::int64_t count);

} // namespace kestrun::nested_property

#pragma once
// Nested property lists: association lists whose values are themselves
// alists, read and rebuilt along a path of keys, and the flattening of a
// list of plain and path-keyed entries into a plain alist. Nothing is
// changed in place: results are fresh and share unchanged tails.

#include <cstdint>
#include <optional>

#include "scheme/value.hpp"

namespace kestrun::nested_property {

using kestrun_scheme::value::Value;

// The first tail of alist, before stop (or a non-pair), whose head is a
// pair with a key equal? to key; none when there is none.
std::optional<Value> assoc_tail(Value key, Value alist, Value stop);
// The value at the end of the path, or fallback once a key is missing; the
// alist itself for the empty path.
Value nested_property(Value alist, Value path, Value fallback);
// ((k1 . ((k2 . ... ((kn . value)))))); the value for the empty path.
Value nested_create_alist(Value path, Value value);
// The elements of list before stop, then tail.
Value partial_list_copy(Value list, Value stop, Value tail);
// A new alist in which the path leads to value; 0 with wrong-type-arg
// ("car") pending when the path is no pair.
Value nested_property_alist(Value alist, Value path, Value value);
// The plain alist a nested alist stands for, walking count non-plain
// entries; 0 with an error pending for a malformed list.
Value nalist_to_alist(Value nalist, std::int64_t count);

} // namespace kestrun::nested_property

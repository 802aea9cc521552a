#pragma once
// Small routines that several parts of the engraver share.

#include <span>
#include <string_view>
#include <utility>

#include "scheme/value.hpp"

namespace kestrun::misc {

using kestrun_scheme::value::Value;

// The line y = slope * x + offset nearest to the points.
std::pair<double, double> minimise_least_squares(std::span<const std::pair<double, double>> points);

// The value under key (compared with eq?) in an association list, or the
// default; 0 with wrong-type-arg pending for a malformed list.
Value vd_assoc_get(Value key, Value alist, Value dflt);

// The comma-separated names of a program option, sorted and without
// repeats, as Scheme strings in descending order.
Value program_option_name_set(std::string_view option);

// The list (a b c 1.0) of flonums.
Value colour_list(double a, double b, double c);
// A fresh copy of the list followed by tail (an improper list counts as empty).
Value list_copy_with_tail(Value list, Value tail);
// Stores in the slot a copy of its list with the value added at the end.
void append_to_list_slot(Value& slot, Value value);

} // namespace kestrun::misc

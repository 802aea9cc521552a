#pragma once
// Pairing note events with the articulation events that belong to them.

#include <string_view>

#include "scheme/value.hpp"

namespace kestrun::layout::articulations {

// One entry per note event: the note's own articulation of the class, else
// the next of the separate articulations (the last one serving every
// remaining note), else '().
kestrun_scheme::value::Value articulation_list(kestrun_scheme::value::Value notes,
                                               kestrun_scheme::value::Value articulations,
                                               std::string_view class_name);

} // namespace kestrun::layout::articulations

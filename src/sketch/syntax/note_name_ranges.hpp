#pragma once

// Where the note names of a sketch text stand, as the highlighter reads them.

#include "sketch/values/int_range.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// The UTF-16 ranges of the note-name tokens of a sketch text, in order.
std::vector<IntRange> noteNameRanges(std::string_view text);

// Sketch text with every note-name token written with accidental signs; comments,
// durations and commands stay as they are.
std::string noteNameDisplayText(std::string_view text);

} // namespace ondrel::sketch

#pragma once

// The one read entry of the application: sketch text in, a complete parse result out.

#include "sketch/reader/parse_result.hpp"
#include "sketch/reader/read_options.hpp"

#include <string_view>

namespace ondrel::sketch {

// Reads sketch text: the read driver, then the validator, with every finding ordered by
// line (the read's before the validator's on one line). Never throws.
ParseResult parseSketch(std::string_view text, ReadOptions options = {});

} // namespace ondrel::sketch

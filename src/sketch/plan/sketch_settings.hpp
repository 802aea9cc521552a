#pragma once

// The settings of a `% sketch:` comment line: key=value pairs separated by spaces.

#include <map>
#include <string>
#include <string_view>

namespace ondrel::sketch {

// The pairs of a settings text, key to value; a later pair with the same key wins.
// Only the space character separates pairs; a value may be double-quoted to hold
// spaces. Text that is not a pair is skipped. Never fails.
std::map<std::string, std::string> parseSketchSettings(std::string_view text);

} // namespace ondrel::sketch

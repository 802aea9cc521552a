#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch::text {

// The parts with the separator between each two.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

// The parts with the separator before each part that follows some text: empty
// parts at the start leave no separator behind.
std::string joinedAfterText(const std::vector<std::string>& parts, std::string_view separator);

// Moves the lines of more to the end of lines.
void appendLines(std::vector<std::string>& lines, std::vector<std::string> more);

} // namespace ondrel::sketch::text

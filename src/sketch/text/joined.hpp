#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch::text {

// The parts with the separator between each two.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

} // namespace ondrel::sketch::text

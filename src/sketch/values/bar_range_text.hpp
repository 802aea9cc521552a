#pragma once

#include <cstdint>
#include <string>

namespace ondrel::sketch {

// "bar N", or "bars N–M".
std::string barRangeText(std::int64_t first, std::int64_t last);

} // namespace ondrel::sketch

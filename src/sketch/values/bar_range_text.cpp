#include "sketch/values/bar_range_text.hpp"

namespace ondrel::sketch {

std::string barRangeText(std::int64_t first, std::int64_t last) {
    if (first == last) return "bar " + std::to_string(first);
    return "bars " + std::to_string(first) + "\u2013" + std::to_string(last);
}

} // namespace ondrel::sketch

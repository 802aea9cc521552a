#include "sketch/plan/extraction.hpp"

#include <limits>

namespace ondrel::sketch {

std::int64_t UnfoldPartRecord::bars() const {
    if (const auto* literal = std::get_if<Literal>(&value)) {
        return literal->bars;
    }
    return std::get<Use>(value).record.bars;
}

std::int64_t UnfoldRecord::barsPerPass() const {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t sum = 0;
    for (const UnfoldPartRecord& part : parts) {
        const std::int64_t n = part.bars();
        if (n > 0 && sum > max - n) {
            sum = max;
        } else if (n < 0 && sum < min - n) {
            sum = min;
        } else {
            sum += n;
        }
    }
    return sum;
}

VdPosition FormMark::at() const {
    return std::visit([](const auto& mark) { return mark.at; }, value);
}

} // namespace ondrel::sketch

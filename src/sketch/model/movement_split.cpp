#include "sketch/model/movement_split.hpp"

namespace ondrel::sketch {

namespace {

std::vector<SkeletonItem> shiftedAll(const std::vector<SkeletonItem>& items, std::int64_t offset) {
    std::vector<SkeletonItem> result;
    result.reserve(items.size());
    for (const SkeletonItem& item : items) {
        result.push_back(shifted(item, offset));
    }
    return result;
}

} // namespace

SkeletonItem shifted(const SkeletonItem& item, std::int64_t offset) {
    SkeletonItem result = item;
    if (auto* bars = std::get_if<SkeletonItem::Bars>(&result.value)) {
        bars->range = {bars->range.lowerBound + offset, bars->range.upperBound + offset};
    } else if (auto* repeat = std::get_if<SkeletonItem::Repeat>(&result.value)) {
        repeat->body = shiftedAll(repeat->body, offset);
    } else if (auto* alternative = std::get_if<SkeletonItem::Alternative>(&result.value)) {
        for (Ending& ending : alternative->endings) {
            ending.body = shiftedAll(ending.body, offset);
        }
    } else if (auto* volta = std::get_if<SkeletonItem::Volta>(&result.value)) {
        volta->body = shiftedAll(volta->body, offset);
    }
    return result;
}

} // namespace ondrel::sketch

#include "sketch/grid/tie_table.hpp"

namespace ondrel::sketch {

namespace {

void walkPredecessors(const std::vector<SkeletonItem>& items, std::optional<std::int64_t>& previous,
                      std::map<std::int64_t, std::optional<std::int64_t>>& into) {
    for (const SkeletonItem& item : items) {
        if (const auto* bars = std::get_if<SkeletonItem::Bars>(&item.value)) {
            for (std::int64_t b = bars->range.lowerBound; b <= bars->range.upperBound; ++b) {
                into[b] = previous;
                previous = b;
            }
        } else if (const auto* r = std::get_if<SkeletonItem::Repeat>(&item.value)) {
            walkPredecessors(r->body, previous, into);
        } else if (const auto* v = std::get_if<SkeletonItem::Volta>(&item.value)) {
            walkPredecessors(v->body, previous, into);
        } else if (const auto* a = std::get_if<SkeletonItem::Alternative>(&item.value)) {
            std::optional<std::int64_t> before = previous;
            for (std::size_t e = 0; e < a->endings.size(); ++e) {
                std::optional<std::int64_t> start = e == 0 ? before : std::nullopt;
                walkPredecessors(a->endings[e].body, start, into);
                previous = start;
            }
        }
    }
}

} // namespace

std::map<std::int64_t, std::optional<std::int64_t>> collectPredecessors(const std::vector<SkeletonItem>& items) {
    std::map<std::int64_t, std::optional<std::int64_t>> out;
    std::optional<std::int64_t> previous;
    walkPredecessors(items, previous, out);
    return out;
}

TieTable::TieTable(const Form& form) : TieTable(collectPredecessors(form.skeleton)) {}

TieTable::TieTable(const std::map<std::int64_t, std::optional<std::int64_t>>& predecessorMap) {
    for (const auto& [bar, before] : predecessorMap) {
        if (before) {
            predecessors[bar] = *before;
            successors[*before] = bar;
        }
    }
}

std::optional<std::int64_t> TieTable::predecessor(std::int64_t of) const {
    const auto found = predecessors.find(of);
    return found == predecessors.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
}

std::optional<std::int64_t> TieTable::successor(std::int64_t of) const {
    const auto found = successors.find(of);
    return found == successors.end() ? std::nullopt : std::optional<std::int64_t>(found->second);
}

} // namespace ondrel::sketch

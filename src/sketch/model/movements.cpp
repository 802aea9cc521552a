#include "sketch/model/movements.hpp"

#include "sketch/model/movement_numbering.hpp"


namespace ondrel::sketch {

namespace {

// The last bar-number command placed before a bar decides alone.
std::optional<std::int64_t> barNumberBefore(const Form& form, std::int64_t bar) {
    for (auto command = form.commands.rbegin(); command != form.commands.rend(); ++command) {
        if (command->beforeBar != bar) {
            continue;
        }
        if (auto number = barNumber(command->text)) {
            return number;
        }
    }
    return std::nullopt;
}

} // namespace

std::set<std::int64_t> movementStartCandidates(const Form& form) {
    std::set<std::int64_t> candidates;
    for (const SkeletonItem& item : form.skeleton) {
        if (const auto* bars = std::get_if<SkeletonItem::Bars>(&item.value)) {
            for (std::int64_t bar = bars->range.lowerBound; bar <= bars->range.upperBound; ++bar) {
                candidates.insert(bar);
            }
        } else if (std::holds_alternative<SkeletonItem::Repeat>(item.value) ||
                   std::holds_alternative<SkeletonItem::Alternative>(item.value) ||
                   std::holds_alternative<SkeletonItem::Volta>(item.value)) {
            const auto numbers = skeletonBarNumbers({item});
            if (!numbers.empty()) {
                candidates.insert(numbers.front());
            }
        }
    }
    return candidates;
}

std::vector<std::int64_t> movementStarts(const Form& form) {
    std::vector<std::int64_t> starts;
    if (form.sections.size() < 2) {
        return starts;
    }
    const auto candidates = movementStartCandidates(form);
    for (std::size_t i = 1; i < form.sections.size(); ++i) {
        const std::int64_t bar = form.sections[i].bars.lowerBound;
        if (!candidates.contains(bar)) {
            continue;
        }
        const auto number = barNumberBefore(form, bar);
        if (!number) {
            continue;
        }
        const bool ownLength = form.ownLengths.contains(bar);
        if ((*number == 1 && !ownLength) || (*number == 0 && ownLength)) {
            starts.push_back(bar);
        }
    }
    return starts;
}

} // namespace ondrel::sketch


// Re-laying a step bar on another grid of the same length.

#include "sketch/steps/step_grid.hpp"

#include "sketch/steps/step_bar_lists.hpp"
#include "sketch/syntax/command_text.hpp"

#include <algorithm>

namespace ondrel::sketch {

std::vector<StepBar::DroppedStart> StepBar::startsDropped(const StepGridOption& other) const {
    if (other.barLength() != grid.barLength()) return {};
    std::vector<Fraction> mine = grid.onsets();
    std::vector<Fraction> theirs = other.onsets();
    std::set<Fraction> available(theirs.begin(), theirs.end());
    std::vector<DroppedStart> out;
    for (std::size_t i = 0; i < steps.size() && i < mine.size(); ++i)
        if (steps[i].isSounding() && available.count(mine[i]) == 0)
            out.push_back(DroppedStart{static_cast<std::int64_t>(i), mine[i], steps[i]});
    return out;
}

StepBar StepBar::resampled(const StepGridOption& target) const {
    if (target.barLength() != grid.barLength()) throw StepBarError::barLengthMismatch();
    if (target.partialRuns() != grid.partialRuns()) throw StepBarError::runsDiffer();

    const StepBar full = withFullLists(*this);
    const auto& marks = full.marks;
    const auto& graces = full.graces;
    const auto& editorial = full.editorial;
    const auto& commands = full.commands;
    std::vector<Fraction> oldOnsets = grid.onsets();
    std::size_t oldCount = std::min(steps.size(), oldOnsets.size());
    std::vector<std::size_t> owner(oldCount, 0);
    std::vector<bool> leadingHold(oldCount, false);
    std::size_t current = 0;
    bool leadingFlag = true;
    for (std::size_t i = 0; i < oldCount; ++i) {
        if (!steps[i].isHold()) {
            current = i;
            leadingFlag = false;
        }
        owner[i] = current;
        leadingHold[i] = steps[i].isHold() && leadingFlag;
    }

    std::vector<Fraction> newOnsets = target.onsets();
    std::size_t newCount = newOnsets.size();
    std::vector<StepContent> newSteps(newCount, StepContent::hold());
    std::vector<std::vector<std::string>> newMarks(newCount);
    std::vector<std::optional<GraceGroup>> newGraces(newCount);
    std::vector<EventEditorial> newEditorial(newCount);
    std::vector<std::vector<std::string>> newCommands(newCount);
    std::vector<std::optional<std::size_t>> placedAt(oldCount);

    for (std::size_t j = 0; j < newCount; ++j) {
        const Fraction& t = newOnsets[j];
        std::size_t k = 0;
        for (std::size_t i = 0; i < oldCount; ++i)
            if (oldOnsets[i] <= t) k = i;
        if (oldCount == 0 || leadingHold[k]) continue;
        std::size_t m = owner[k];
        if (j > 0 && newOnsets[j - 1] >= oldOnsets[m]) continue;
        newSteps[j] = steps[m];
        newMarks[j] = marks[m];
        newGraces[j] = graces[m];
        newEditorial[j] = editorial[m];
        placedAt[m] = j;
    }

    std::vector<std::string> trailing = trailingCommands;
    for (std::size_t m = 0; m < oldCount; ++m) {
        if (steps[m].isHold()) continue;
        PartitionedCommands parts = partitionTweakCommands(commands[m]);
        for (const std::string& c : commands[m]) {
            bool tweak = std::find(parts.tweaks.begin(), parts.tweaks.end(), c) != parts.tweaks.end();
            if (tweak) {
                if (placedAt[m]) newCommands[*placedAt[m]].push_back(c);
                continue;
            }
            auto at = std::find_if(newOnsets.begin(), newOnsets.end(),
                                   [&](const Fraction& x) { return x >= oldOnsets[m]; });
            if (at == newOnsets.end()) trailing.push_back(c);
            else newCommands[static_cast<std::size_t>(at - newOnsets.begin())].push_back(c);
        }
    }

    StepBar out;
    out.marks = keptMarks(newSteps, newMarks);
    out.graces = keptGraces(newSteps, newGraces);
    out.editorial = keptEditorial(newEditorial, newSteps, out.marks);
    CarriedStepCommands carried = carryStepCommands(newCommands, newSteps, trailing);
    out.commands = std::move(carried.steps);
    out.trailingCommands = std::move(carried.trailing);
    out.grid = target;
    out.steps = std::move(newSteps);
    out.leading = leading;
    return out;
}

} // namespace ondrel::sketch

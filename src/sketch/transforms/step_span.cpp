#include "sketch/transforms/step_span.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/grid/tie_table.hpp"

#include <algorithm>

namespace ondrel::sketch {

std::string keptBarText(std::int64_t bar) {
    return "Bar " + std::to_string(bar) + " is kept as written; edit the bar as text.";
}

StepGridOption transformGrid(const Song& song, std::int64_t track, std::int64_t bar, const GridLookup& grid) {
    if (grid)
        if (std::optional<StepGridOption> chosen = grid(bar)) return *chosen;
    if (std::optional<StepBar> steps = stepBar(song, track, bar)) return steps->grid;
    throw GridError::transformRefused("Bar " + std::to_string(bar) +
                                      " does not fit a grid; quantise it, or edit the bar as text.");
}

TransformSpan transformSpan(const Song& song, std::int64_t trackIndex, const StepRange& range,
                            const GridLookup& grid) {
    const Track& track = song.tracks[static_cast<std::size_t>(trackIndex)];
    if (range.firstBar < 1 || range.lastBar < range.firstBar) throw GridError::noSuchBar(range.lastBar);
    std::int64_t largest = 0;
    for (const Bar& bar : track.bars) largest = std::max(largest, bar.number);
    if (track.bars.empty() || largest < range.lastBar) throw GridError::noSuchBar(range.lastBar);
    if (range.firstBar == range.lastBar && range.lastStep < range.firstStep)
        throw GridError::noSuchStep(range.firstStep);
    // Selections never hold negative steps; one from elsewhere is refused, not read.
    if (range.firstStep < 0) throw GridError::noSuchStep(range.firstStep);
    if (range.lastStep < 0) throw GridError::noSuchStep(range.lastStep);

    TransformSpan span;
    Fraction position(0);
    std::map<std::int64_t, Fraction> filled;
    for (std::int64_t b = range.firstBar; b <= range.lastBar; ++b) {
        std::optional<Bar> bar = track.bar(b);
        if (!bar) throw GridError::noSuchBar(b);
        if (bar->verbatim) throw GridError::transformRefused(keptBarText(b));
        span.starts[b] = position;
        filled[b] = bar->filledLength();
        position = position + filled[b];
    }
    if (range.firstStep >= 1) {
        const StepGridOption first = transformGrid(song, trackIndex, range.firstBar, grid);
        if (range.firstStep >= static_cast<std::int64_t>(first.steps.size())) throw GridError::noSuchStep(range.firstStep);
        span.start = first.onsets()[static_cast<std::size_t>(range.firstStep)];
    }
    const Fraction lastStart = span.starts[range.lastBar];
    const Fraction barEnd = lastStart + filled[range.lastBar];
    if (range.lastStep == StepRange::endOfBar()) {
        span.end = barEnd;
        span.whole = range.firstStep == 0;
        span.lastStepNumber = 0;
        return span;
    }
    const StepGridOption last = transformGrid(song, trackIndex, range.lastBar, grid);
    const auto n = static_cast<std::int64_t>(last.steps.size());
    span.lastStepNumber = std::min(range.lastStep, n - 1) + 1;
    if (range.lastStep < n - 1) {
        const auto step = static_cast<std::size_t>(range.lastStep);
        span.end = lastStart + last.onsets()[step] + last.steps[step];
        span.whole = false;
    } else {
        span.end = barEnd;
        span.whole = range.firstStep == 0;
    }
    return span;
}

} // namespace ondrel::sketch

#include "sketch/grid/bar_transposition.hpp"

#include "sketch/grid/transpose_spelling.hpp"

namespace ondrel::sketch {

std::optional<Bar> transposedSpelling(const Bar& bar, const Interval& interval,
                                      const std::optional<ScaleResolution>& resolution, std::int64_t& respelled) {
    Bar result = bar;
    std::int64_t count = 0;
    bool outOfRange = false;
    // Every event is stepped even once the flag is on, so that the count covers the bar.
    for (auto& event : result.events) {
        transposeSpelling(event, interval, resolution, count, outOfRange);
    }
    for (auto& voice : result.voices) {
        for (auto& event : voice.events) {
            transposeSpelling(event, interval, resolution, count, outOfRange);
        }
    }
    if (result.verbatim) {
        result.verbatim = transposedSpelling(*result.verbatim, interval, resolution, count, outOfRange);
    }
    respelled += count;
    if (outOfRange) {
        return std::nullopt;
    }
    return result;
}

} // namespace ondrel::sketch

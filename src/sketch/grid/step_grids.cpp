#include "sketch/grid/step_grids.hpp"

#include "sketch/grid/empty_bars.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/tie_table.hpp"

#include <map>

namespace ondrel::sketch {

StepGridOption namedGrid(const Song& song, const std::string& name, std::int64_t track, std::int64_t bar) {
    std::optional<std::size_t> section = song.form.sectionIndex(bar);
    if (!section) throw GridError::noSuchBar(bar);
    for (const StepGridOption& g : gridOptions(song, track, bar))
        if (g.label == name) return g;
    const Meter& meter = song.form.sections[*section].meter;
    if (std::optional<Fraction> length = song.form.barLength(bar)) {
        for (const StepGridOption& g : StepGrid::options(meter, *length))
            if (g.label == name) return g;
    }
    throw GridError::gridNotOffered(meter);
}

std::optional<StepGridOption> currentGrid(const Song& song, std::int64_t track, std::int64_t bar,
                                          const Predecessors& predecessors) {
    return stepGrid(song, track, bar, std::nullopt, predecessors);
}

std::optional<StepGridOption> gridForEdit(const Song& song, std::int64_t track, std::int64_t bar,
                                          const std::optional<std::string>& named) {
    if (named) return namedGrid(song, *named, track, bar);
    return currentGrid(song, track, bar, collectPredecessors(song.form.skeleton));
}

std::vector<std::pair<std::int64_t, StepGridOption>> currentGrids(const Song& song, std::int64_t track,
                                                                  const std::set<std::int64_t>& bars,
                                                                  const Predecessors& predecessors) {
    std::vector<std::pair<std::int64_t, StepGridOption>> out;
    for (std::int64_t bar : bars)
        if (std::optional<StepGridOption> grid = currentGrid(song, track, bar, predecessors))
            out.emplace_back(bar, std::move(*grid));
    return out;
}

GridLookup gridLookup(std::vector<std::pair<std::int64_t, StepGridOption>> grids) {
    std::map<std::int64_t, StepGridOption> remembered(grids.begin(), grids.end());
    return [remembered = std::move(remembered)](std::int64_t bar) -> std::optional<StepGridOption> {
        auto it = remembered.find(bar);
        if (it == remembered.end()) return std::nullopt;
        return it->second;
    };
}

} // namespace ondrel::sketch

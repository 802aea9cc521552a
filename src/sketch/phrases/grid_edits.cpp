#include "sketch/phrases/grid_edits.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/phrases/step_write_back.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

const Meter& sectionMeter(const Song& song, std::int64_t bar) {
    return song.form.sections[*song.form.sectionIndex(bar)].meter;
}

// Whether the grid, without its tuplet runs, is one of the bar's offered grids.
bool offered(const Song& song, const StepGridOption& grid, std::int64_t bar) {
    std::vector<StepGridOption> options = gridOptions(song, bar);
    return std::find(options.begin(), options.end(), grid.withoutRuns()) != options.end();
}

} // namespace

Song setSteps(const Song& song, const std::vector<StepContent>& contents, const StepGridOption& grid,
              std::int64_t track, std::int64_t bar) {
    StepBar current = editableStepBar(song, track, bar);
    const Meter& meter = sectionMeter(song, bar);
    if (!offered(song, grid, bar) || static_cast<std::int64_t>(contents.size()) != grid.count())
        throw GridError::gridNotOffered(meter);
    TrackKind kind = song.tracks[static_cast<std::size_t>(track)].kind;
    for (const StepContent& c : contents)
        if (!c.isAllowed(kind)) throw GridError::contentNotAllowed(kind);

    StepBar reference = current;
    if (current.grid != grid) {
        try {
            reference = current.resampled(grid);
        } catch (const StepBarError&) {
            reference = current;
        }
    }
    std::optional<StepBar> next;
    try {
        if (reference.grid == grid) {
            next = StepBar::make(grid, contents, reference.leading, reference.marksCarriedTo(contents),
                                 reference.gracesCarriedTo(contents), reference.editorialCarriedTo(contents),
                                 reference.commandsCarriedTo(contents), reference.trailingCommands);
        } else {
            next = StepBar::make(grid, contents, reference.leading, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, reference.trailingCommands);
        }
    } catch (const StepBarError&) {
        throw GridError::gridNotOffered(meter);
    }
    return setStepBar(song, *next, track, bar);
}

Song setGrid(const Song& song, const StepGridOption& grid, std::int64_t track, std::int64_t bar) {
    StepBar current = editableStepBar(song, track, bar);
    const Meter& meter = sectionMeter(song, bar);
    if (!offered(song, grid, bar)) throw GridError::gridNotOffered(meter);
    std::vector<TupletRun> kept = current.grid.tuplet ? std::vector<TupletRun>{} : current.grid.barRuns();
    StepGridOption target = grid.withoutRuns();
    if (!kept.empty()) {
        if (target.tuplet) throw GridError::gridCutsRun(track, bar);
        std::vector<std::int64_t> cells;
        for (const StepRun& run : current.grid.runs) cells.push_back(run.count);
        std::optional<StepGridOption> mixed = StepGrid::splicing(target, kept, cells);
        if (!mixed) throw GridError::gridCutsRun(track, bar);
        target = std::move(*mixed);
    }
    if (target == current.grid) return song;
    StepBar relaid;
    try {
        relaid = current.resampled(target);
    } catch (const StepBarError&) {
        throw GridError::gridNotOffered(meter);
    }
    return setStepBar(song, relaid, track, bar);
}

Song setGrid(const Song& song, const StepGridOption& grid, std::int64_t track, const BarRange& bars) {
    Song result = song;
    for (std::int64_t bar = bars.lowerBound; bar <= bars.upperBound; ++bar) {
        if (track < 0 || track >= static_cast<std::int64_t>(result.tracks.size())) throw GridError::noSuchTrack(track);
        if (!barLocation(result, track, bar)) throw GridError::noSuchBar(bar);
        if (!stepBar(result, track, bar)) continue;
        result = setGrid(result, grid, track, bar);
    }
    return result;
}

Song quantise(const Song& song, std::int64_t track, std::int64_t bar, const StepGridOption& grid) {
    std::optional<BarLocation> location = barLocation(song, track, bar);
    if (!location) {
        if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size())) throw GridError::noSuchTrack(track);
        throw GridError::noSuchBar(bar);
    }
    if (!offered(song, grid, bar)) throw GridError::gridNotOffered(location->meter);
    if (location->bar.verbatim) throw GridError::verbatimBar(track, bar);
    TrackKind kind = song.tracks[static_cast<std::size_t>(track)].kind;
    if (kind == TrackKind::figures) throw GridError::freeBar(track, bar);
    if (stepBar(song, track, bar)) return setGrid(song, grid, track, bar);
    StepGridOption sampling = gridKeepingRuns(song, grid, location->bar, track, bar);
    bool tiedIn = barBeginsTied(song, track, bar);
    StepBar sampled = StepBar::quantising(location->bar, sampling, kind, tiedIn);
    return setStepBar(song, sampled, track, bar);
}

} // namespace ondrel::sketch

#include "sketch/grid/song_steps.hpp"

#include "sketch/grid/empty_bars.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/tie_table.hpp"

namespace ondrel::sketch {

namespace {

bool validTrack(const Song& song, std::int64_t track) {
    return track >= 0 && track < static_cast<std::int64_t>(song.tracks.size());
}

std::optional<std::int64_t> predecessorOf(const Predecessors& predecessors, std::int64_t bar) {
    auto it = predecessors.find(bar);
    if (it == predecessors.end()) return std::nullopt;
    return it->second;
}

struct Reading {
    BarLocation location;
    Bar shown;
    bool tied = false;
};

std::optional<Reading> reading(const Song& song, std::int64_t track, std::int64_t bar,
                               std::optional<std::int64_t> predecessor) {
    std::optional<BarLocation> location = barLocation(song, track, bar);
    if (!location) return std::nullopt;
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    Bar shown = t.isVoice ? spacersAsRests(location->bar) : location->bar;
    bool tied = barBeginsTied(song, track, bar, predecessor);
    return Reading{std::move(*location), std::move(shown), tied};
}

} // namespace

std::optional<BarLocation> barLocation(const Song& song, std::int64_t track, std::int64_t bar) {
    if (!validTrack(song, track)) return std::nullopt;
    std::optional<Bar> found = song.tracks[static_cast<std::size_t>(track)].bar(bar);
    if (!found) return std::nullopt;
    std::optional<std::size_t> section = song.form.sectionIndex(bar);
    std::optional<Fraction> length = song.form.barLength(bar);
    if (!section || !length) return std::nullopt;
    return BarLocation{std::move(*found), song.form.sections[*section].meter, *length};
}

std::optional<StepBar> stepBar(const Song& song, std::int64_t track, std::int64_t bar,
                               const std::optional<StepGridOption>& preferring) {
    return stepBar(song, track, bar, preferring, collectPredecessors(song.form.skeleton));
}

std::optional<StepBar> stepBar(const Song& song, std::int64_t track, std::int64_t bar,
                               const std::optional<StepGridOption>& preferring, const Predecessors& predecessors) {
    std::optional<Reading> r = reading(song, track, bar, predecessorOf(predecessors, bar));
    if (!r) return std::nullopt;
    TrackKind kind = song.tracks[static_cast<std::size_t>(track)].kind;
    return StepBar::from(r->shown, r->location.meter, r->location.length, kind, r->tied, preferring);
}

std::optional<StepGridOption> stepGrid(const Song& song, std::int64_t track, std::int64_t bar,
                                       const std::optional<StepGridOption>& preferring,
                                       const Predecessors& predecessors) {
    std::optional<Reading> r = reading(song, track, bar, predecessorOf(predecessors, bar));
    if (!r) return std::nullopt;
    TrackKind kind = song.tracks[static_cast<std::size_t>(track)].kind;
    return StepBar::gridOf(r->shown, r->location.meter, r->location.length, kind, r->tied, preferring);
}

StepBar editableStepBar(const Song& song, std::int64_t track, std::int64_t bar,
                        const std::optional<StepGridOption>& preferring) {
    if (!validTrack(song, track)) throw GridError::noSuchTrack(track);
    std::optional<BarLocation> location = barLocation(song, track, bar);
    if (!location) throw GridError::noSuchBar(bar);
    if (location->bar.verbatim) throw GridError::verbatimBar(track, bar);
    std::optional<StepBar> view = stepBar(song, track, bar, preferring);
    if (!view) throw GridError::freeBar(track, bar);
    return std::move(*view);
}

bool barBeginsTied(const Song& song, std::int64_t track, std::int64_t bar) {
    return barBeginsTied(song, track, bar, predecessorOf(collectPredecessors(song.form.skeleton), bar));
}

bool barBeginsTied(const Song& song, std::int64_t track, std::int64_t bar, std::optional<std::int64_t> predecessor) {
    if (!predecessor || !validTrack(song, track)) return false;
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    std::optional<Bar> current = t.bar(bar);
    std::optional<Bar> before = t.bar(*predecessor);
    if (!current || !before) return false;
    for (const Event& e : current->events) {
        if (!e.duration) continue;
        const auto& k = e.kind().value;
        std::optional<StepContent> content;
        if (const auto* note = std::get_if<EventKind::Note>(&k)) content = StepContent::note(note->pitch);
        else if (const auto* chord = std::get_if<EventKind::NoteChord>(&k)) content = StepContent::noteChord(chord->pitches);
        else if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&k))
            content = StepContent::chordSymbol(symbol->symbol);
        else if (const auto* drums = std::get_if<EventKind::Drums>(&k)) content = StepContent::drums(drums->hits);
        if (!content) return false;
        return endsWithTie(*before, content);
    }
    return false;
}

std::vector<StepGridOption> gridOptions(const Song& song, std::int64_t bar) {
    std::optional<std::size_t> section = song.form.sectionIndex(bar);
    std::optional<Fraction> length = song.form.barLength(bar);
    if (!section || !length) return {};
    return StepGrid::options(song.form.sections[*section].meter, *length);
}

std::vector<StepGridOption> gridOptions(const Song& song, std::int64_t track, std::int64_t bar) {
    std::vector<StepGridOption> offered = gridOptions(song, bar);
    std::optional<BarLocation> location = barLocation(song, track, bar);
    if (!location || location->bar.wholeBarTupletRatio() || location->bar.runs.empty()) return offered;
    std::optional<StepBar> view = stepBar(song, track, bar);
    if (!view) return offered;
    std::vector<TupletRun> runs = view->grid.tuplet ? std::vector<TupletRun>{} : view->grid.barRuns();
    std::vector<std::int64_t> cells;
    for (const StepRun& run : view->grid.runs) cells.push_back(run.count);
    std::vector<StepGridOption> out;
    for (const StepGridOption& g : offered) {
        if (g.tuplet) continue;
        if (auto mixed = StepGrid::splicing(g, runs, cells)) out.push_back(std::move(*mixed));
    }
    return out;
}

StepGridOption gridKeepingRuns(const Song& song, const StepGridOption& chosen, const Bar& quantised,
                               std::int64_t track, std::int64_t bar) {
    StepGridOption base = chosen.withoutRuns();
    std::optional<StepBar> view = stepBar(song, track, bar);
    std::vector<TupletRun> runs;
    std::vector<std::int64_t> cells;
    if (!view) {
        if (quantised.runs.empty() || quantised.wholeBarTupletRatio()) return base;
        runs = quantised.runs;
        cells.assign(runs.size(), 3);
    } else {
        if (view->grid.tuplet || view->grid.runs.empty()) return base;
        runs = view->grid.barRuns();
        for (const StepRun& run : view->grid.runs) cells.push_back(run.count);
    }
    if (chosen.tuplet) throw GridError::gridCutsRun(track, bar);
    std::optional<StepGridOption> mixed = StepGrid::splicing(base, runs, cells);
    if (!mixed) throw GridError::gridCutsRun(track, bar);
    return *mixed;
}

} // namespace ondrel::sketch

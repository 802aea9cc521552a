#include "sketch/phrases/step_write_back.hpp"

#include "sketch/grid/empty_bars.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/grid/tie_table.hpp"
#include "sketch/phrases/phrase_write_back.hpp"

namespace ondrel::sketch {

namespace {

Bar* findBar(std::vector<Bar>& bars, std::int64_t number) {
    auto at = static_cast<std::size_t>(number - 1);
    if (number >= 1 && at < bars.size() && bars[at].number == number) return &bars[at];
    for (Bar& b : bars)
        if (b.number == number) return &b;
    return nullptr;
}

// The first bar written right after `bar`.
std::optional<std::int64_t> successorOf(const Predecessors& predecessors, std::int64_t bar) {
    for (const auto& [number, before] : predecessors)
        if (before == bar) return number;
    return std::nullopt;
}

} // namespace

Song setStepBar(const Song& song, const StepBar& edited, std::int64_t track, std::int64_t bar) {
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size())) throw GridError::noSuchTrack(track);
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    if (t.kind == TrackKind::figures) throw GridError::freeBar(track, bar);
    std::optional<BarLocation> location = barLocation(song, track, bar);
    if (!location) throw GridError::noSuchBar(bar);
    const Bar& oldBar = location->bar;

    Predecessors predecessors = collectPredecessors(song.form.skeleton);
    std::optional<std::int64_t> before;
    if (auto it = predecessors.find(bar); it != predecessors.end()) before = it->second;
    std::optional<std::int64_t> after = successorOf(predecessors, bar);

    std::vector<Bar> bars = t.bars;
    StepBar view = edited;
    std::optional<StepContent> carried;
    if (!view.steps.empty() && view.steps.front().isHold()) {
        Bar* previous = before ? findBar(bars, *before) : nullptr;
        std::optional<StepContent> held = previous ? lastContent(*previous) : std::nullopt;
        if (!held) throw GridError::holdAtStepZero();
        bool repeated = false;
        if (std::holds_alternative<StepContent::ChordSymbol>(held->value)) {
            // Chord symbols are written again, not tied.
            if (std::optional<StepBar> again = view.setting(0, *held)) {
                view = std::move(*again);
                repeated = true;
            }
        }
        if (!repeated) {
            if (previous->verbatim) {
                if (!StepBar::endsTied(*previous)) throw GridError::verbatimBar(track, *before);
            } else {
                *previous = withEndTie(*previous, true);
            }
            carried = held;
        }
    } else if (before) {
        if (Bar* previous = findBar(bars, *before); previous && StepBar::endsTied(*previous)) {
            if (previous->verbatim) throw GridError::verbatimBar(track, *before);
            *previous = withEndTie(*previous, false);
        }
    }

    std::optional<StepContent> oldLast = lastContent(oldBar);
    std::optional<StepContent> newLast = lastContent(view.bar(bar, t.kind, carried, false));
    bool sameLast = oldLast && newLast && *oldLast == *newLast;
    bool endTie = false;
    if (after) {
        if (!barBeginsTied(song, track, *after, bar)) {
            endTie = false;
        } else if (sameLast) {
            endTie = true;
        } else if (Bar* next = findBar(bars, *after); oldLast && next) {
            // The bar after held the old note: it now strikes it again.
            if (std::optional<StepBar> nextView = stepBar(song, track, *after)) {
                if (std::optional<StepBar> struck = nextView->setting(0, *oldLast))
                    *next = struck->bar(*after, t.kind, std::nullopt, StepBar::endsTied(*next));
            }
        }
    } else {
        endTie = StepBar::endsTied(oldBar) && sameLast;
    }

    Bar* target = findBar(bars, bar);
    if (!target) throw GridError::noSuchBar(bar);
    *target = view.bar(bar, t.kind, carried, endTie);
    return putBar(song, std::move(bars), track, bar);
}

Song settingStep(const Song& song, const StepContent& content, std::int64_t track, std::int64_t bar,
                 std::int64_t step, const std::optional<StepGridOption>& preferring) {
    StepBar view = editableStepBar(song, track, bar, preferring);
    if (step < 0 || step >= static_cast<std::int64_t>(view.steps.size())) throw GridError::noSuchStep(step);
    TrackKind kind = song.tracks[static_cast<std::size_t>(track)].kind;
    if (!content.isAllowed(kind)) throw GridError::contentNotAllowed(kind);
    std::optional<StepBar> changed = view.setting(step, content);
    if (!changed) throw GridError::noSuchStep(step);
    return setStepBar(song, *changed, track, bar);
}

} // namespace ondrel::sketch

#include "sketch/quantise/remarks.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/phrases/step_write_back.hpp"
#include "sketch/phrases/phrase_write_back.hpp"
#include "sketch/text/unicode_text.hpp"

#include <variant>

namespace ondrel::sketch {

namespace {

// The edit's step view and the step whose editorial it changes: the checks
// that setting and removing share, in their order.
struct RemarkPlace {
    StepBar view;
    std::int64_t start = 0;
};

RemarkPlace remarkPlace(const Song& song, std::int64_t track, std::int64_t bar, std::int64_t step,
                        const std::optional<StepGridOption>& grid) {
    StepBar view = editableStepBar(song, track, bar, grid);
    if (step < 0 || step >= static_cast<std::int64_t>(view.steps.size())) throw GridError::noSuchStep(step);
    std::optional<std::int64_t> start = soundingStart(view, step);
    if (!start) throw GridError::tieContinuation(track, bar);
    const StepContent& content = view.steps[static_cast<std::size_t>(*start)];
    const bool takesRemark = std::holds_alternative<StepContent::Note>(content.value) ||
                             std::holds_alternative<StepContent::NoteChord>(content.value) ||
                             (std::holds_alternative<StepContent::Rest>(content.value) &&
                              song.tracks[static_cast<std::size_t>(track)].kind == TrackKind::notes);
    if (!takesRemark) throw GridError::transformRefused("A remark goes on a note, a chord or a rest.");
    return {std::move(view), *start};
}

// Writes the step's editorial with the new remark back into the song.
RemarkEdit written(const Song& song, const RemarkPlace& place, std::optional<Remark> remark, std::int64_t track,
                   std::int64_t bar, std::int64_t step, RemarkEdit::Change change, std::string words) {
    EventEditorial editorial = place.view.editorial[static_cast<std::size_t>(place.start)];
    editorial.remark = std::move(remark);
    std::optional<StepBar> changed = place.view.settingEditorial(editorial, place.start);
    if (!changed) throw GridError::noSuchStep(step);
    Song edited = setStepBar(song, *changed, track, bar);
    std::vector<std::string> phrases = changedPhrases(edited, song);
    return RemarkEdit{std::move(edited), change, std::move(phrases), std::move(words)};
}

std::string trackWords(const Song& song, std::int64_t track, std::int64_t bar) {
    return " bar " + std::to_string(bar) + " of " + song.tracks[static_cast<std::size_t>(track)].displayName();
}

} // namespace

std::string_view rawValue(RemarkEdit::Change change) {
    switch (change) {
    case RemarkEdit::Change::added: return "added";
    case RemarkEdit::Change::changed: return "changed";
    case RemarkEdit::Change::removed: return "removed";
    }
    return "added";
}

template <>
std::optional<RemarkEdit::Change> fromRawValue<RemarkEdit::Change>(std::string_view text) {
    for (RemarkEdit::Change change : allCases<RemarkEdit::Change>())
        if (rawValue(change) == text) return change;
    return std::nullopt;
}

template <>
std::vector<RemarkEdit::Change> allCases<RemarkEdit::Change>() {
    return {RemarkEdit::Change::added, RemarkEdit::Change::changed, RemarkEdit::Change::removed};
}

std::optional<std::int64_t> soundingStart(const StepBar& bar, std::int64_t step) {
    if (step < 0 || step >= static_cast<std::int64_t>(bar.steps.size())) return std::nullopt;
    for (std::int64_t s = step; s >= 0; --s)
        if (!std::holds_alternative<StepContent::Hold>(bar.steps[static_cast<std::size_t>(s)].value)) return s;
    return std::nullopt;
}

RemarkEdit setRemark(const Song& song, std::string_view text, std::int64_t track, std::int64_t bar, std::int64_t step,
                     const std::optional<StepGridOption>& grid) {
    const std::string trimmed(text::trimmedWhiteSpace(text));
    if (trimmed.empty()) throw GridError::transformRefused("A remark needs some text.");
    const RemarkPlace place = remarkPlace(song, track, bar, step, grid);
    const std::optional<Remark>& old = place.view.editorial[static_cast<std::size_t>(place.start)].remark;
    Remark remark{trimmed, old ? old->offset : Remark::defaultOffset()};
    const bool had = old.has_value();
    return written(song, place, std::move(remark), track, bar, step,
                   had ? RemarkEdit::Change::changed : RemarkEdit::Change::added,
                   (had ? "Changed the remark of" : "Added a remark to") + trackWords(song, track, bar));
}

RemarkEdit removeRemark(const Song& song, std::int64_t track, std::int64_t bar, std::int64_t step,
                        const std::optional<StepGridOption>& grid) {
    const RemarkPlace place = remarkPlace(song, track, bar, step, grid);
    if (!place.view.editorial[static_cast<std::size_t>(place.start)].remark)
        throw GridError::nothingToTransform("There is no remark on that note.");
    return written(song, place, std::nullopt, track, bar, step, RemarkEdit::Change::removed,
                   "Removed the remark of" + trackWords(song, track, bar));
}

std::optional<Remark> remark(const Song& song, std::int64_t track, std::int64_t bar, std::int64_t step,
                             const std::optional<StepGridOption>& grid) {
    std::optional<StepBar> view = stepBar(song, track, bar, grid);
    if (!view) return std::nullopt;
    std::optional<std::int64_t> start = soundingStart(*view, step);
    if (!start) return std::nullopt;
    return view->editorial[static_cast<std::size_t>(*start)].remark;
}

} // namespace ondrel::sketch

#pragma once

// Setting and removing the editorial remark on the note at a grid step.

#include "sketch/model/event_editorial.hpp"
#include "sketch/model/song.hpp"
#include "sketch/steps/step_grid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// What setting or removing a remark did.
struct RemarkEdit {
    enum class Change { added, changed, removed };

    Song song;
    Change change = Change::added;
    std::vector<std::string> changedPhrases;
    std::string words; // one sentence telling what was done

    bool operator==(const RemarkEdit&) const = default;
};

std::string_view rawValue(RemarkEdit::Change change);
template <>
std::optional<RemarkEdit::Change> fromRawValue<RemarkEdit::Change>(std::string_view text);
template <>
std::vector<RemarkEdit::Change> allCases<RemarkEdit::Change>();

// The step at which the content sounding at `step` begins: holds name the
// note they extend. None outside the steps, or when the sound continues a tie
// from the bar before.
std::optional<std::int64_t> soundingStart(const StepBar& bar, std::int64_t step);

// Adds or changes the remark on the note, chord or rest (a rest in a notes
// track only) sounding at a step of a bar, read on `grid` or on the bar's own
// grid. Throws GridError.
RemarkEdit setRemark(const Song& song, std::string_view text, std::int64_t track, std::int64_t bar, std::int64_t step,
                     const std::optional<StepGridOption>& grid);

// Removes the remark there; throws GridError, nothingToTransform when there
// is none.
RemarkEdit removeRemark(const Song& song, std::int64_t track, std::int64_t bar, std::int64_t step,
                        const std::optional<StepGridOption>& grid);

// The remark of the note sounding at a step; none when the bar fits no grid,
// the step is outside it or continues a tie from the bar before.
std::optional<Remark> remark(const Song& song, std::int64_t track, std::int64_t bar, std::int64_t step,
                             const std::optional<StepGridOption>& grid);

} // namespace ondrel::sketch

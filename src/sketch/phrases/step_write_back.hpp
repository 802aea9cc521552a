#pragma once

// Writing an edited step bar back into the song, keeping the ties at both of
// its bar lines consistent.

#include "sketch/model/song.hpp"
#include "sketch/steps/step_grid.hpp"

#include <cstdint>
#include <optional>

namespace ondrel::sketch {

// The song with bar `bar` of track `track` written from the step bar; throws
// GridError freeBar (figures track), noSuchTrack, noSuchBar, holdAtStepZero,
// verbatimBar (naming the bar before) and the refusals of writing into a
// phrase use.
Song setStepBar(const Song& song, const StepBar& stepBar, std::int64_t track, std::int64_t bar);

// One step set and the bar written back; throws the refusals of
// editableStepBar, noSuchStep, contentNotAllowed and those of setStepBar.
Song settingStep(const Song& song, const StepContent& content, std::int64_t track, std::int64_t bar,
                 std::int64_t step, const std::optional<StepGridOption>& preferring = std::nullopt);

} // namespace ondrel::sketch

#pragma once

// The step edits of the song edit commands: one step, or every step of a
// bar, with the harmonic following an edit of the chords track sets off.

#include "sketch/edit/follow_report.hpp"
#include "sketch/model/song.hpp"
#include "sketch/steps/step_grid.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ondrel::sketch {

// The song with the content on that step of the bar, followed when the track
// is the chords track (unless the notes are kept); a non-empty follow report
// goes into `followReport`. Throws GridError.
Song applyStep(const Song& song, const StepContent& content, std::int64_t track, std::int64_t bar,
               std::int64_t step, const std::optional<StepGridOption>& grid, bool keepNotes,
               std::optional<FollowReport>& followReport);

// Every step of the bar replaced on the grid, followed as above.
Song applySteps(const Song& song, const std::vector<StepContent>& contents, std::int64_t track, std::int64_t bar,
                const StepGridOption& grid, bool keepNotes, std::optional<FollowReport>& followReport);

} // namespace ondrel::sketch

// Song step access that is still being built; each refuses loudly.
#include "sketch/grid/bar_segments.hpp"
#include "sketch/grid/empty_bars.hpp"
#include "sketch/grid/grid_edits.hpp"
#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_steps.hpp"
#include "sketch/grid/step_write_back.hpp"
#include "sketch/edit/step_edits.hpp"
#include "sketch/edit/step_grids.hpp"

#include <stdexcept>

namespace ondrel::sketch {

namespace {
[[noreturn]] void pending() { throw GridError::transformRefused("That edit is not available in this version."); }
} // namespace

Song setStepBar(const Song&, const StepBar&, std::int64_t, std::int64_t) { pending(); }
Song settingStep(const Song&, const StepContent&, std::int64_t, std::int64_t, std::int64_t,
                 const std::optional<StepGridOption>&) { pending(); }
Song setSteps(const Song&, const std::vector<StepContent>&, const StepGridOption&, std::int64_t, std::int64_t) { pending(); }
Song setGrid(const Song&, const StepGridOption&, std::int64_t, std::int64_t) { pending(); }
Song setGrid(const Song&, const StepGridOption&, std::int64_t, const BarRange&) { pending(); }
Song quantise(const Song&, std::int64_t, std::int64_t, const StepGridOption&) { pending(); }
BarSegments segments(const Bar&, TrackKind, bool) { pending(); }
Song applyStep(const Song&, const StepContent&, std::int64_t, std::int64_t, std::int64_t,
               const std::optional<StepGridOption>&, bool, std::optional<FollowReport>&) { pending(); }
Song applySteps(const Song&, const std::vector<StepContent>&, std::int64_t, std::int64_t, const StepGridOption&, bool,
                std::optional<FollowReport>&) { pending(); }

} // namespace ondrel::sketch

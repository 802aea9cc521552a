// Parts of the step bar that are still being built; each refuses loudly.
#include "sketch/steps/step_grid.hpp"

#include <stdexcept>

namespace ondrel::sketch {

namespace {
[[noreturn]] void pending() { throw std::logic_error("not built yet"); }
} // namespace

std::optional<StepBar> StepBar::keptDrawing(const Bar&, const Fraction&, TrackKind) { return std::nullopt; }
StepBar StepBar::quantising(const Bar&, const StepGridOption&, TrackKind, bool) { pending(); }

} // namespace ondrel::sketch


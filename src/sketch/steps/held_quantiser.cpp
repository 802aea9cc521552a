#include "sketch/steps/held_quantiser.hpp"

#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <cmath>

namespace ondrel::sketch {

HeldQuantiser::ClickBeats HeldQuantiser::ClickBeats::advanced(double elapsed) const {
    ClickBeats moved = *this;
    moved.beatsPerBar = std::max<std::int64_t>(beatsPerBar, 1);
    if (elapsed > firstOffset && interval > 0) {
        const double beats = std::ceil((elapsed - firstOffset) / interval);
        const auto n = static_cast<std::int64_t>(std::min(beats, 9.0e15));
        moved.firstBeatInBar = floorMod(firstBeatInBar + n, moved.beatsPerBar);
        moved.firstOffset = firstOffset + static_cast<double>(n) * interval - elapsed;
    } else if (elapsed >= 0) {
        moved.firstOffset = firstOffset - elapsed;
    }
    return moved;
}

} // namespace ondrel::sketch

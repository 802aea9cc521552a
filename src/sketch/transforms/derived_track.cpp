#include "sketch/transforms/derived_track.hpp"

namespace ondrel::sketch {

template <>
std::vector<DeriveBassMode> allCases<DeriveBassMode>() {
    return {DeriveBassMode::roots, DeriveBassMode::rootAndFifth};
}

std::string DerivedTrack::title() const {
    return std::holds_alternative<Bass>(value) ? "Bass from Chords" : "Pad from Chords";
}

std::string DerivedTrack::summary(std::int64_t bars, std::int64_t restBars) const {
    std::string count = std::to_string(bars) + " " + (bars == 1 ? "bar" : "bars");
    if (restBars > 0)
        count += ", " + std::to_string(restBars) + " " + (restBars == 1 ? "bar left as a rest" : "bars left as rests");
    return "Added " + title() + " (" + count + ")";
}

} // namespace ondrel::sketch

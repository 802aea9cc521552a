#include "output/tempo_map.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ondrel::output {

namespace {

// Ticks stay far inside the 64-bit range so that adding two of them cannot overflow.
constexpr std::int64_t tickLimit = std::int64_t{1} << 60;

std::int64_t ticksFor(double seconds, double bpm) {
    return roundedClamped(seconds * bpm / 60 * static_cast<double>(TempoMap::ticksPerQuarter()), -tickLimit, tickLimit);
}

std::int64_t addTicks(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return a > 0 ? tickLimit : -tickLimit;
    return std::clamp(sum, -tickLimit, tickLimit);
}

} // namespace

std::int64_t roundedClamped(double value, std::int64_t low, std::int64_t high) {
    if (std::isnan(value)) return std::clamp<std::int64_t>(0, low, high);
    const double rounded = std::round(value);
    if (rounded <= static_cast<double>(low)) return low;
    if (rounded >= static_cast<double>(high)) return high;
    return static_cast<std::int64_t>(rounded);
}

TempoMap::TempoMap() : segments{{0, 0, sketch::Tempo::standard().quarterNotesPerMinute()}} {}

TempoMap::TempoMap(const sketch::Song&, const std::vector<sketch::PlayheadMark>& timeline) {
    for (const sketch::PlayheadMark& mark : timeline) {
        const sketch::TempoCurve& curve = mark.tempo;
        const double start = mark.startSeconds;
        if (curve.changes() && curve.beats > 0 && std::isfinite(curve.beats)) {
            // A ramp: one segment per quarter note at the step's average tempo.
            for (double f = 0; f < curve.beats - 1e-9; f += 1) {
                const double g = std::min(curve.beats, f + 1);
                const double h = start + curve.seconds(f);
                const double l = start + curve.seconds(g);
                const double bpm = (g - f) * 60 / (l - h);
                if (segments.empty()) {
                    segments.push_back({0, 0, bpm});
                } else {
                    const Segment& previous = segments.back();
                    segments.push_back({addTicks(previous.tick, ticksFor(h - previous.seconds, previous.bpm)), h, bpm});
                }
            }
        } else if (segments.empty()) {
            segments.push_back({0, 0, curve.from});
        } else if (std::fabs(segments.back().bpm - curve.from) > 1e-9) {
            const Segment& previous = segments.back();
            segments.push_back(
                {addTicks(previous.tick, ticksFor(start - previous.seconds, previous.bpm)), start, curve.from});
        }
    }
    if (segments.empty()) segments.push_back({0, 0, sketch::Tempo::standard().quarterNotesPerMinute()});
}

std::int64_t TempoMap::tick(double atSeconds) const {
    if (segments.empty()) return ticksFor(atSeconds, sketch::Tempo::standard().quarterNotesPerMinute());
    const Segment* inForce = &segments.front();
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        if (it->seconds <= atSeconds + 1e-9) {
            inForce = &*it;
            break;
        }
    }
    return addTicks(inForce->tick, ticksFor(atSeconds - inForce->seconds, inForce->bpm));
}

} // namespace ondrel::output

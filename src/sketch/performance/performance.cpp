#include "sketch/performance/performance.hpp"

#include <cmath>
#include <utility>

namespace ondrel::sketch {

namespace {

// The key of a pitch. Performances never hold pitches outside the keyboard's reach, but a
// value that does not fit a key number saturates rather than overflowing.
std::int64_t performedKeyOfCents(double cents) {
    const double key = std::floor(cents / 100 + 0.25);
    if (std::isnan(key)) return 0;
    if (key <= -9.0e18) return -9'000'000'000'000'000'000;
    if (key >= 9.0e18) return 9'000'000'000'000'000'000;
    return static_cast<std::int64_t>(key);
}

} // namespace

PerformedNote::PerformedNote(std::string track, std::string trackName, TrackKind kind, Instrument sound,
                             double startSeconds, double durationSeconds, double cents, std::int64_t velocity,
                             Articulation articulation, bool joinsPrevious, bool joinsNext)
    : track(std::move(track)), trackName(std::move(trackName)), kind(kind), sound(std::move(sound)),
      startSeconds(startSeconds), durationSeconds(durationSeconds), cents(cents),
      midiNote(performedKeyOfCents(cents)),
      centsOffset(cents - 100 * static_cast<double>(midiNote)), velocity(velocity), articulation(articulation),
      joinsPrevious(joinsPrevious), joinsNext(joinsNext) {}

} // namespace ondrel::sketch

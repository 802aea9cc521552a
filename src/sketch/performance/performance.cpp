#include "sketch/performance/performance.hpp"

#include "sketch/pitch/pitch.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <set>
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

PerformedNote PerformedNote::legatoOverlapped() const {
    if (!joinsNext) return *this;
    PerformedNote longer = *this;
    longer.durationSeconds = durationSeconds + std::min(performanceNoteGap, durationSeconds);
    return longer;
}

std::optional<double> Performance::startSeconds(std::int64_t ofPrinted, std::optional<std::int64_t> pass) const {
    for (const PlayheadMark& m : timeline) {
        if (m.printed == ofPrinted && (!pass || m.pass == *pass)) return m.startSeconds;
    }
    return std::nullopt;
}

std::optional<PlayheadMark> Performance::mark(double at) const {
    if (at < 0 || at >= duration) return std::nullopt;
    for (auto m = timeline.rbegin(); m != timeline.rend(); ++m) {
        if (m->startSeconds <= at) return *m;
    }
    return std::nullopt;
}

Performance Performance::starting(double at) const {
    if (at <= 0) return *this;
    Performance cut;
    // Keeps what ends after the cut, clipped to start there and moved to begin at 0.
    const auto cutInto = [at](const auto& items, auto& into) {
        for (const auto& item : items) {
            const double end = item.startSeconds + item.durationSeconds;
            if (!(end > at)) continue;
            const double from = std::max(item.startSeconds, at);
            auto kept = item;
            kept.startSeconds = from - at;
            kept.durationSeconds = end - from;
            into.push_back(std::move(kept));
        }
    };
    cutInto(notes, cut.notes);
    cutInto(timeline, cut.timeline);
    std::set<std::string> held;
    for (const PedalEvent& pedal : pedals) {
        if (pedal.seconds > at) continue;
        if (pedal.down) {
            held.insert(pedal.track);
        } else {
            held.erase(pedal.track);
        }
    }
    for (const std::string& track : held) cut.pedals.push_back({track, 0, true});
    for (const PedalEvent& pedal : pedals) {
        if (pedal.seconds > at) cut.pedals.push_back({pedal.track, pedal.seconds - at, pedal.down});
    }
    cut.duration = std::max(0.0, duration - at);
    return cut;
}

double Tuning::cents(std::int64_t letter, std::int64_t accidental, std::int64_t octave) {
    assert(letter >= 0 && letter <= 6);
    const std::int64_t slot = 24 * octave + Pitch::letterSlots().at(static_cast<std::size_t>(letter)) + accidental;
    return static_cast<double>(slot - 96) * 50 + 6000;
}

std::pair<std::int64_t, double> Tuning::split(double cents) {
    const std::int64_t key = performedKeyOfCents(cents);
    return {key, cents - 100 * static_cast<double>(key)};
}

} // namespace ondrel::sketch

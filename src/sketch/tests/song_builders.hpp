#pragma once

// Small model values that tests build their songs from: pitches, notes, bars,
// sections, forms, tracks and step contents.

#include "sketch/model/song.hpp"
#include "sketch/model/step_content.hpp"
#include "sketch/values/int_range.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ondrel::sketch {

inline Pitch p(std::string_view name) { return Pitch(name); }

inline IntRange r(std::int64_t lo, std::int64_t hi) { return IntRange{lo, hi}; }

// A quarter note on the pitch of slot 96.
inline Event quarter() { return Event::note(Pitch(std::int64_t{96}), Duration::quarter()); }

inline Event quarter(std::string_view name, std::vector<std::string> marks = {}) {
    return Event::note(Pitch(name), Duration::quarter(), false, std::move(marks));
}

// A whole note on the pitch of slot 96.
inline Event whole() { return Event::note(Pitch(std::int64_t{96}), Duration::whole()); }

inline Event whole(std::string_view name, bool tied = false) { return Event::note(Pitch(name), Duration::whole(), tied); }

inline Bar barOf(std::int64_t number, std::vector<Event> events) { return Bar(number, std::move(events)); }

// Bar n holding one whole note.
inline Bar noteBar(std::int64_t n, std::string_view name = "c'") { return Bar(n, {whole(name)}); }

inline Bar restBar(std::int64_t n) { return Bar(n, {Event::rest(Duration::whole())}); }

// Bars 1...count, each one whole note.
inline std::vector<Bar> wholeNotes(std::int64_t count, std::string_view pitch = "c'") {
    std::vector<Bar> bars;
    for (std::int64_t n = 1; n <= count; ++n) {
        bars.emplace_back(n, std::vector<Event>{Event::note(Pitch(pitch), Duration::whole())});
    }
    return bars;
}

// A section in 4/4 at the standard tempo.
inline Section sectionOf(std::int64_t first, std::int64_t last, std::optional<std::string> label = std::nullopt) {
    return Section{std::move(label), Meter(4, 4), Tempo::standard(), std::nullopt, BarRange{first, last}};
}

// An unlabelled section in 4/4 at the standard tempo, in the key when given.
inline Section keyedSection(std::int64_t first, std::int64_t last, std::optional<Key> key = std::nullopt) {
    return Section{std::nullopt, Meter(4, 4), Tempo::standard(), std::move(key), BarRange{first, last}};
}

// One unlabelled section of `bars` bars in the meter.
inline Form plainForm(std::int64_t bars, Meter meter = Meter(4, 4)) {
    return Form({Section{std::nullopt, meter, Tempo::standard(), std::nullopt, BarRange{1, bars}}},
                {SkeletonItem::bars(1, bars)});
}

// A chords track of one bar that holds nothing but a whole spacer.
inline Track chordsTrack(std::string name) {
    return Track(std::move(name), Track::Kind::chords, false, {}, {Bar(1, {Event::spacer(Duration::whole())})});
}

inline PhraseUse phraseUse(std::string phrase, std::int64_t bars,
                           std::optional<PhraseTransposition> transposition = std::nullopt) {
    return PhraseUse{std::move(phrase), bars, std::move(transposition)};
}

// A song of nothing but the tracks.
inline Song songWith(std::vector<Track> tracks) {
    Song song;
    song.tracks = std::move(tracks);
    return song;
}

inline const StepContent hold = StepContent::hold();
inline const StepContent rest = StepContent::rest();

} // namespace ondrel::sketch

#pragma once

// Tempo marks between bars: the words the grid offers, setting and removing a
// mark, the reasons a mark cannot go or be removed before a bar, and where a
// gradual change ends.

#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::sketch {

struct TempoMarkWords {
    static std::string ritardando() { return "rit."; }
    static std::string accelerando() { return "accel."; }
    static std::string aTempo() { return "a tempo"; }
};

// Places the mark before its bar, replacing the marks already there; a
// metronome before a section's first bar becomes that section's tempo.
// Throws GridError noSuchBar, transformRefused and the converted errors of the
// song's check.
Song setTempoMark(const Song& song, const TempoMark& mark);
// Removes every mark before the bar; throws GridError transformRefused.
Song removeTempoMark(const Song& song, std::int64_t beforeBar);

// Why a tempo word cannot stand before a bar; none when it can.
std::optional<std::string> tempoMarkRefusal(const Form& form, std::int64_t bar);
// Why the mark before a bar cannot be removed; none when it can.
std::optional<std::string> tempoMarkRemovalRefusal(const Form& form, std::int64_t bar);
// The first mark that stands before the bar.
std::optional<TempoMark> tempoMark(const Form& form, std::int64_t before);
// The bar at which a slowing or quickening word stops acting: the next mark
// or section start after it, else one past the last bar; none for any other
// mark.
std::optional<std::int64_t> endBar(const Form& form, const TempoMark& mark);

} // namespace ondrel::sketch

#pragma once

// Putting bars typed as text in the place of bars of a track, keeping the
// ties into and out of them and the bars kept as written after them sound.

#include "sketch/model/bar.hpp"
#include "sketch/model/event.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The song with the bars of track T from bar F on replaced by the bars typed
// in the text; the same song when they equal the bars there. Throws GridError.
Song replaceBars(const Song& song, std::int64_t track, std::int64_t from, const std::string& text);

// The sounds an event's tie carries over: its note, each tied pitch of a
// chord, its chord symbol, each drum hit; none for the other kinds.
std::vector<EventKind> tiedSounds(const Event& event);

// Whether the ties at the end of `bar` go on into `next`: none when the bar
// does not end tied.
std::optional<bool> endTieContinues(const Bar& bar, const Bar& next);

// How a bar starts, for the refusal of a tie that goes nowhere: "a rest",
// "nothing", a note name such as c'' or a chord in angle brackets.
std::string openingText(const Bar& bar);

// Reads again the bars kept as written after bar `after` of the new bar list
// whose inherited duration or styles the replacement changed. Throws GridError.
void rereadKeptBars(const Song& song, std::int64_t after, std::int64_t track, std::vector<Bar>& bars);

} // namespace ondrel::sketch

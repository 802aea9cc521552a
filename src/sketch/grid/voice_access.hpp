#pragma once

// The read side of bars split into voices: one voice of a bar as a plain bar, the voice
// bars of a split bar, how many voices a bar offers and the step view of one voice.

#include "sketch/model/bar.hpp"
#include "sketch/model/song.hpp"
#include "sketch/steps/step_grid.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ondrel::sketch {

// The events of a voice (0: the bar's own events, k: its k-th extra voice); none for a
// voice the bar does not have.
std::optional<std::vector<Event>> voiceEvents(const Bar& bar, std::int64_t voice);
// One voice as a plain bar: its events with spacers shown as rests, its runs and trailing
// commands, the bar's number, no verbatim text and no voices.
std::optional<Bar> voiceBar(const Bar& bar, std::int64_t voice);
// The voice bars of a bar split into voices, in voice order; none unless the track is not a
// chords track and every voice fills the bar and reads as steps.
std::optional<std::vector<Bar>> voiceBars(const Song& song, std::int64_t track, std::int64_t bar);
// The number of voice bars, 1 for a bar that is not split.
std::int64_t voiceCount(const Song& song, std::int64_t track, std::int64_t bar);
bool isSplitBar(const Song& song, std::int64_t track, std::int64_t bar);
// The step view of one voice, with the tie carried in from the same voice of the bar before.
std::optional<StepBar> voiceStepBar(const Song& song, std::int64_t track, std::int64_t bar, std::int64_t voice,
                                    const std::optional<StepGridOption>& grid = std::nullopt);

} // namespace ondrel::sketch

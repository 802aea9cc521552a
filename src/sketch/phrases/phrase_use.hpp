#pragma once

// Using a phrase over bars of a track, placing it at a bar, and the shift of
// an existing use.

#include "sketch/grid/grid_error.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The phrase used over first...last of a track (a whole number of passes),
// optionally transposed: its bars are written into the track and the use
// recorded in the track's items.
Song usePhrase(const Song& song, const std::string& name, std::int64_t track, std::int64_t first, std::int64_t last,
               const std::optional<PhraseTransposition>& transposition);

// The phrase placed with its first bar at `bar`, detaching the uses it cuts.
Song placePhrase(const Song& song, const std::string& name, std::int64_t track, std::int64_t bar);

// Item `item` of a track (a use, or an unfold of one use) gets a whole shift
// of `quarterTones` from its `from` note (0 removes the transposition); every
// use is rendered again.
Song setPhraseShift(const Song& song, std::int64_t track, std::int64_t item, std::int64_t quarterTones);

// The use with its transposition set from a shift; `track` and `bar` only
// name the use in a refusal.
PhraseUse shiftedUse(const Song& song, const PhraseUse& use, std::int64_t by, std::int64_t track, std::int64_t bar);

// Whether the track's bars from `firstBar` still hold the use's phrase, moved
// by its transposition. The caller keeps the use's bars inside the list.
bool isIntact(const PhraseUse& use, std::int64_t firstBar, const std::vector<Phrase>& phrases,
              const std::vector<Bar>& bars);

} // namespace ondrel::sketch

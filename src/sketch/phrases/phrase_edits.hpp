#pragma once

// Making, detaching, renaming and deleting phrases. A track's bars never
// change here: only its items (which bars are uses) and the song's phrases.

#include "sketch/grid/grid_error.hpp"
#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::sketch {

// Why bars first...last of track `track` (a valid index) cannot hold a
// phrase, as the sentence the user reads; none when they can. With
// `allowUses`, bars that already hold a use are accepted.
std::optional<std::string> phraseBarProblem(const Song& song, std::int64_t track, std::int64_t first,
                                            std::int64_t last, bool allowUses);

// Why a name cannot name a new phrase of the song; none when it can.
std::optional<std::string> phraseNameProblem(const Song& song, const std::string& name);

// The candidate phrase names: phrase, phraseA ... phraseZ, phraseAA, ...
std::string phraseName(std::int64_t at);

// The first candidate name nothing in the song uses yet.
std::string newPhraseName(const Song& song);

// Bars first...last of a track become the phrase `name`, used in their place.
Song makePhrase(const Song& song, const std::string& name, std::int64_t track, std::int64_t first,
                std::int64_t last);

// Every use or unfold of the track overlapping first...last becomes literal bars.
Song detachUses(const Song& song, std::int64_t track, std::int64_t first, std::int64_t last);

// Item `item` of the track becomes literal bars.
Song detachUse(const Song& song, std::int64_t track, std::int64_t item);

// The phrase and all its uses take the new name.
Song renamePhrase(const Song& song, const std::string& name, const std::string& to);

// The phrase goes; the music of its uses stays as literal bars.
Song deletePhrase(const Song& song, const std::string& name);

} // namespace ondrel::sketch

#pragma once

// The tempo and key settings of a song's sections.

#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>

namespace ondrel::sketch {

// Every section that has the song tempo (the first section's) takes the new one.
Song settingSongTempo(const Song& song, const Tempo& tempo);
// A later section without a tempo takes the song tempo; the first section's
// tempo is the song tempo.
Song settingSectionTempo(const Song& song, const std::optional<Tempo>& tempo, std::int64_t section);
Song settingSectionKey(const Song& song, const std::optional<Key>& key, std::int64_t section);

} // namespace ondrel::sketch

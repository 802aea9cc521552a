#pragma once

// The tempo and key settings of a song's sections. Every edit rebuilds the
// song through its checking constructor and throws GridError.

#include "sketch/model/song.hpp"

#include <cstdint>
#include <optional>

namespace ondrel::sketch {

// The first section's tempo; the standard tempo for a form without sections.
Tempo songTempo(const Song& song);
// Whether a section's tempo equals the song tempo (true for the first
// section, false for an index outside the sections).
bool inheritsTempo(const Song& song, std::int64_t sectionIndex);

// Every section that has the song tempo (the first section's) takes the new one.
Song settingSongTempo(const Song& song, const Tempo& tempo);
// A later section without a tempo takes the song tempo; the first section's
// tempo is the song tempo.
Song settingSectionTempo(const Song& song, const std::optional<Tempo>& tempo, std::int64_t section);
// Replaces one section's tempo.
Song settingSection(const Song& song, std::int64_t section, const Tempo& tempo);
Song settingSectionKey(const Song& song, const std::optional<Key>& key, std::int64_t section);

} // namespace ondrel::sketch

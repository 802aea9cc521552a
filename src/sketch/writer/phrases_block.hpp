#pragma once

#include "sketch/model/song.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The phrase variables of a song under their comment line; nothing without phrases.
std::vector<std::string> phrasesBlock(const Song& song);
// One phrase variable in the input mode of its kind, four bars at most to a line.
std::vector<std::string> phraseLines(const std::string& name, Track::Kind kind, const std::vector<Bar>& bars,
                                     const Song& song);
// The written bars first...last of a phrase, each leading clef a string of its own.
std::vector<std::string> phraseBarLines(std::int64_t first, std::int64_t last, const std::vector<Bar>& bars);

} // namespace ondrel::sketch

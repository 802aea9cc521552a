#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

struct Song;

// The quarter-tone chord shapes (quarter tones above the lowest pitch) that chords tracks of
// the song use and that have their own printed name, in lexicographic order.
std::vector<std::vector<std::int64_t>> chordNameExceptionShapes(const Song& song);
// The block defining sketchChordNames and sketchExceptions for those shapes; none when the
// song uses none.
std::optional<std::vector<std::string>> chordNameExceptionLines(const Song& song);

} // namespace ondrel::sketch

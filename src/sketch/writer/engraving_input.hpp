#pragma once

#include "sketch/reader/parse_result.hpp"
#include "sketch/writer/engraving_remarks.hpp"

#include <optional>
#include <string>

namespace ondrel::sketch {

// The engraver's input for printing and previewing a read sketch: its own text, its score
// replaced by the movement scores when the song splits, the edition note when asked for.
// None when the read has an error or no song.
std::optional<std::string> engravingSource(const ParseResult& result, bool editionNote);
// The text with its first \score block replaced by the scores of the song's movements; none
// when the song does not split or the text has no score block.
std::optional<std::string> textWithMovementScores(const ParseResult& result);
// Whether rewriting the song would lose what the user wrote.
bool needsTextKept(const ParseResult& result);
// The engraver's input for imports and publishing: the song written afresh, or the kept text
// with the page settings after it. None without a song.
std::optional<std::string> engravingText(const ParseResult& result, bool web, int staffSize,
                                         EngravingSettings::Remarks remarks, bool editionNote);

} // namespace ondrel::sketch

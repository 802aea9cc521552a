#pragma once

#include "sketch/writer/engraving_remarks.hpp"
#include "sketch/writer/movement_pieces.hpp"

#include <string>
#include <vector>

namespace ondrel::sketch {

// The engraver's input for a song split into movements: one form, one set of variables and
// one score per movement, page breaks where the movements ask for them.
std::string movementSketchText(const Song& song, const std::vector<MovementSplit::Piece>& pieces,
                               EngravingSettings::Remarks remarksPage, bool editionNote);

} // namespace ondrel::sketch

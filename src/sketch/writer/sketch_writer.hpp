#pragma once

#include "sketch/writer/engraving_remarks.hpp"

#include <string>

namespace ondrel::sketch {

struct Song;

// What one call of the sketch writer writes: a sketch, or the engraver's input.
struct SketchWriteOptions {
    bool forEngraving = false;
    // The remaining fields count only for the engraver's input.
    bool web = false; // rows of bars, no break commands, a global staff size, no tagline
    int staffSize = 20;
    EngravingSettings::Remarks remarks = EngravingSettings::Remarks::foot;
    bool editionNote = false;

    bool operator==(const SketchWriteOptions&) const = default;
};

// The sketch text of a song, ending with one line feed.
std::string writeSketch(const Song& song);
std::string writeSketch(const Song& song, const SketchWriteOptions& options);
// The engraver's input for a whole song.
std::string writeEngravingSketch(const Song& song, bool web, int staffSize, EngravingSettings::Remarks remarks,
                                 bool editionNote);

} // namespace ondrel::sketch

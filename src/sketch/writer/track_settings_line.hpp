#pragma once

#include <optional>
#include <string>

namespace ondrel::sketch {

class Track;
struct Pitch;

// The absolute name of a pitch as the writer puts it into text. A pitch
// without a name is a broken invariant of the model, never written as "c".
std::string writtenPitchName(const Pitch& pitch);

// The track's "% sketch:" settings line (range, transposition, follow binding),
// or none when it has nothing to say.
std::optional<std::string> sketchLine(const Track& track);

} // namespace ondrel::sketch

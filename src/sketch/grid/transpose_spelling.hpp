#pragma once

// Moving written pitches by an interval while keeping their letter names musical: a c
// moved up a major third is an e, not an f flat. A move that would need more than a double
// accidental is respelt (through the scale resolution when one is given) and counted; a
// move that would leave the slots a sketch can hold sets the out-of-range flag and leaves
// the affected note as it was. The counter and the flag belong to the caller and are shared
// across many calls; the flag is only ever set, never cleared.

#include "sketch/model/bar.hpp"
#include "sketch/model/event.hpp"
#include "sketch/model/scale_resolution.hpp"
#include "sketch/pitch/pitch.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace ondrel::sketch {

// Moves one pitch: by letter when the new accidental stays within a double accidental,
// else respelt by slot (counted); none, with the flag set, when the slot leaves 0-214.
std::optional<Pitch> transposeSpelling(const Pitch& pitch, const Interval& interval,
                                       const std::optional<ScaleResolution>& resolution, std::int64_t& respelled,
                                       bool& outOfRange);

// Moves one event in place: a note, a chord, a chord symbol, and the grace notes of any
// event. Clefs, drum hits, figures, rests and spacers keep their content.
void transposeSpelling(Event& event, const Interval& interval, const std::optional<ScaleResolution>& resolution,
                       std::int64_t& respelled, bool& outOfRange);

// Moves an English note name written in text. In pitch-class mode (chord roots) the name
// carries no octave marks and wraps around the octave; otherwise the octave marks follow
// the move. None when the text is no note name, or (with the flag set) when the pitch
// would leave the range.
std::optional<std::string> transposeNoteName(const std::string& name, const Interval& interval, bool pitchClassOnly,
                                             const std::optional<ScaleResolution>& resolution,
                                             std::int64_t& respelled, bool& outOfRange);

// Text kept as written with the pitch and chord names it records moved by the note-name
// step above; a name that cannot move keeps its text (and sets the flag).
Verbatim transposedSpelling(const Verbatim& verbatim, const Interval& interval,
                            const std::optional<ScaleResolution>& resolution, std::int64_t& respelled,
                            bool& outOfRange);

} // namespace ondrel::sketch

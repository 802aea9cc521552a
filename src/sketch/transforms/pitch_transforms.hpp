#pragma once

// Moving the pitches of a selected step range of one track: transpose,
// invert around the range's first note, fit to the scale in force and
// respell from the key. Collecting the range's notes and writing the mapped
// bars back serve the scale-step moves as well.

#include "sketch/model/song.hpp"
#include "sketch/transforms/pitch_moves.hpp"
#include "sketch/transforms/step_span.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// One collected event of a range, in range order; a tie continuation does
// not start a note.
struct RangeNote {
    std::int64_t barNumber = 1;
    std::int64_t eventIndex = 0;
    bool startsNote = true;

    bool operator==(const RangeNote&) const = default;
};

struct PitchEditResult {
    Song song;
    std::int64_t notesMoved = 0;
    std::optional<std::string> scaleName;
    std::int64_t pitchesRenamed = 0;
};

// Throws GridError transformRefused, nothingToTransform and the refusals of
// the collecting and of the write-back.
PitchEditResult transformPitches(const Song& song, const Transform& transform, std::int64_t track,
                                 const StepRange& range, const TransformSpan& span);
// Maps every collected note by the move and writes the bars back; the
// transform only chooses the sentence when nothing moves.
PitchEditResult mapPitches(const Song& song, const PitchMove& move, const std::optional<Transform>& transform,
                           std::int64_t track, const StepRange& range, const std::vector<RangeNote>& notes);
// The events of the range with a length, and the tie continuations of the
// notes among them into the bars after the range (never across a repeat or
// an ending).
std::vector<RangeNote> rangeNotes(const Song& song, std::int64_t track, const StepRange& range,
                                  const TransformSpan& span);
// How many pitches are written with another name.
std::int64_t renamedPitchCount(const EventKind& old, const EventKind& renamed);

} // namespace ondrel::sketch

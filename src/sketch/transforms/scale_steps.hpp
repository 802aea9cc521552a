#pragma once

// Moving the notes of a step range to other notes of the scale in force, a
// number of scale steps away.

#include "sketch/model/song.hpp"
#include "sketch/model/transform.hpp"

#include <cstdint>
#include <string>
#include <utility>

namespace ondrel::sketch {

struct ScaleStepReport {
    std::int64_t steps = 0;
    std::string track;
    StepRange range;
    std::int64_t notesMoved = 0;

    // "Moved 3 notes of Lead to the scale's next note"
    std::string summary() const;

    bool operator==(const ScaleStepReport&) const = default;
};

// Works on the main events of the bars of the song it is given. Throws
// GridError noSuchTrack, transformRefused, phrase, nothingToTransform and the
// refusals of the span and of the write-back.
std::pair<Song, ScaleStepReport> moveByScaleSteps(const Song& song, std::int64_t steps, std::int64_t track,
                                                  const StepRange& range);

} // namespace ondrel::sketch

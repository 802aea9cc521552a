#include "sketch/transforms/scale_steps.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/transforms/pitch_transforms.hpp"
#include "sketch/model/scale_in_force.hpp"
#include "sketch/transforms/step_span.hpp"

namespace ondrel::sketch {

std::string ScaleStepReport::summary() const {
    return "Moved " + std::to_string(notesMoved) + " " + (notesMoved == 1 ? "note" : "notes") + " of " + track +
           " to the scale's " + (steps < 0 ? "previous" : "next") + " note";
}

std::pair<Song, ScaleStepReport> moveByScaleSteps(const Song& song, std::int64_t steps, std::int64_t trackIndex,
                                                  const StepRange& range) {
    if (trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= song.tracks.size())
        throw GridError::noSuchTrack(trackIndex);
    const Track& track = song.tracks[static_cast<std::size_t>(trackIndex)];
    const TransformSpan span = transformSpan(song, trackIndex, range);
    if (track.kind == TrackKind::drums) throw GridError::transformRefused("Drum hits have no pitch.");
    if (std::optional<std::string> problem = useCutProblem(track, range.firstBar, range.lastBar))
        throw GridError::phrase(*problem + ".");
    for (std::int64_t b = range.firstBar; b <= range.lastBar; ++b)
        if (!scaleResolution(song, b))
            throw GridError::transformRefused("No scale guidance for this track; use Transpose");
    const std::vector<RangeNote> notes = rangeNotes(song, trackIndex, range, span);
    PitchEditResult result = mapPitches(song, PitchMove::degrees(steps), std::nullopt, trackIndex, range, notes);
    return {std::move(result.song), ScaleStepReport{steps, track.displayName(), range, result.notesMoved}};
}

} // namespace ondrel::sketch

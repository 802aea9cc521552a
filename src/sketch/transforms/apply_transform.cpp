#include "sketch/transforms/apply_transform.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/transforms/pitch_transforms.hpp"
#include "sketch/transforms/retrograde.hpp"
#include "sketch/model/scale_in_force.hpp"
#include "sketch/transforms/sequence_target.hpp"
#include "sketch/transforms/sequencing.hpp"

#include <set>

namespace ondrel::sketch {

namespace {

const std::string kNotInSong = "Those steps are not in the song.";

} // namespace

std::pair<Song, TransformReport> transform(const Song& song, const Transform& what, std::int64_t trackIndex,
                                           const StepRange& range, const GridLookup& grid) {
    if (trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= song.tracks.size())
        throw GridError::noSuchTrack(trackIndex);
    const Track& track = song.tracks[static_cast<std::size_t>(trackIndex)];
    const TransformSpan span = transformSpan(song, trackIndex, range, grid);

    const bool drums = track.kind == TrackKind::drums;
    const bool isRetrograde = std::holds_alternative<Transform::Retrograde>(what.value);
    if (drums && !isRetrograde) throw GridError::transformRefused("Drum hits have no pitch.");
    if (track.kind == TrackKind::chords && what.isOctaveMove())
        throw GridError::transformRefused("A chord symbol has no octave.");

    const auto* sequenced = std::get_if<Transform::Sequence>(&what.value);
    if (!sequenced)
        if (std::optional<std::string> problem = useCutProblem(track, range.firstBar, range.lastBar))
            throw GridError::phrase(*problem + ".");

    TransformReport report;
    report.transform = what;
    report.track = track.displayName();
    report.range = range;
    report.coversWholeBars = span.whole;
    report.firstStepNumber = range.firstStep + 1;
    report.lastStepNumber = span.lastStepNumber;

    if (sequenced) return sequence(song, sequenced->degrees, trackIndex, range, std::move(report));
    if (isRetrograde) {
        auto [reversed, count] = retrograde(song, trackIndex, range, span);
        report.notesMoved = count;
        return {std::move(reversed), std::move(report)};
    }
    PitchEditResult result = transformPitches(song, what, trackIndex, range, span);
    report.notesMoved = result.notesMoved;
    report.pitchesRenamed = result.pitchesRenamed;
    if (std::holds_alternative<Transform::FitToScale>(what.value)) {
        report.notesFitted = result.notesMoved;
        report.scaleName = result.scaleName;
    }
    return {std::move(result.song), std::move(report)};
}

TransformAdvice transformAdvice(const Song& song, std::int64_t trackIndex, const StepRange& range) {
    TransformAdvice advice;
    if (trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= song.tracks.size()) {
        advice.general = kNotInSong;
        advice.sequence = SequenceTarget::refused(kNotInSong);
        return advice;
    }
    const Track& track = song.tracks[static_cast<std::size_t>(trackIndex)];
    bool noScale = false;
    std::set<std::optional<std::size_t>> sectionsSeen;
    std::optional<Bar> bar = track.bar(range.firstBar);
    if (!bar) {
        advice.general = kNotInSong;
    } else {
        for (std::int64_t b = range.firstBar;; ++b) {
            if (bar->verbatim && !advice.general) advice.general = keptBarText(b);
            const std::optional<std::size_t> section = song.form.sectionIndex(b);
            if (sectionsSeen.insert(section).second && !scaleResolution(song, b)) noScale = true;
            if (b >= range.lastBar) {
                if (!advice.general) advice.general = useCutProblem(track, range.firstBar, range.lastBar);
                break;
            }
            bar = track.bar(b + 1);
            if (!bar) {
                advice.general = kNotInSong;
                break;
            }
        }
    }
    if (track.kind == TrackKind::drums) advice.pitchless = "Drum hits have no pitch";
    if (noScale) advice.noScale = "No scale guidance for this track; use Transpose";
    if (track.kind == TrackKind::chords) advice.octave = "A chord symbol has no octave";
    advice.sequence = sequenceTarget(song, range, trackIndex);
    return advice;
}

} // namespace ondrel::sketch

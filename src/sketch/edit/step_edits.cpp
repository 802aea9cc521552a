#include "sketch/edit/step_edits.hpp"

#include "sketch/edit/follow_engine.hpp"
#include "sketch/phrases/grid_edits.hpp"
#include "sketch/phrases/step_write_back.hpp"

namespace ondrel::sketch {

namespace {

std::optional<std::int64_t> chordsTrack(const Song& song) {
    for (std::size_t i = 0; i < song.tracks.size(); ++i)
        if (song.tracks[i].kind == TrackKind::chords) return static_cast<std::int64_t>(i);
    return std::nullopt;
}

// An edit of the song's chords track re-renders the tracks that follow the
// chords, unless the notes are kept; the following's refusals still stand.
Song followed(const Song& before, Song edited, std::int64_t track, bool keepNotes,
              std::optional<FollowReport>& followReport) {
    if (chordsTrack(before) != track) return edited;
    if (edited == before) return edited;
    auto [result, report, read] = follow(edited, before, FollowTrigger::chords(), false);
    (void)read;
    if (keepNotes) return edited;
    if (!report.isEmpty()) followReport = std::move(report);
    return std::move(result);
}

} // namespace

Song applyStep(const Song& song, const StepContent& content, std::int64_t track, std::int64_t bar,
               std::int64_t step, const std::optional<StepGridOption>& grid, bool keepNotes,
               std::optional<FollowReport>& followReport) {
    Song edited = settingStep(song, content, track, bar, step, grid);
    return followed(song, std::move(edited), track, keepNotes, followReport);
}

Song applySteps(const Song& song, const std::vector<StepContent>& contents, std::int64_t track, std::int64_t bar,
                const StepGridOption& grid, bool keepNotes, std::optional<FollowReport>& followReport) {
    Song edited = setSteps(song, contents, grid, track, bar);
    return followed(song, std::move(edited), track, keepNotes, followReport);
}

} // namespace ondrel::sketch

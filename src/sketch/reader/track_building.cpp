#include "sketch/reader/song_builder.hpp"

#include "sketch/model/names.hpp"

#include <algorithm>

namespace ondrel::sketch {

Track SongBuilder::makeTrack(const std::string& name, TrackKind kind, bool isVoice,
                             const std::optional<TrackMetadata>& metadata, std::vector<Bar> bars,
                             const std::vector<TrackItem>& items) {
    TrackMetadata settings = isVoice ? TrackMetadata{} : metadata.value_or(TrackMetadata{});
    if (variableNameProblem(name)) throw ModelError::invalidTrackName(name);
    Track track(name, kind, isVoice, std::move(settings), std::move(bars), normalizeTrackItems(items));
    track.validateSettings();
    return track;
}

std::optional<std::int64_t> SongBuilder::skeletonDepartureBar(const std::vector<SkeletonItem>& track,
                                                              const Form& form) {
    auto written = static_cast<std::int64_t>(skeletonBarNumbers(form.skeleton).size());
    std::vector<SkeletonItem> plain;
    if (written > 0) plain.push_back(SkeletonItem::bars(1, written));
    std::optional<std::int64_t> againstForm = firstDifferingBar(track, form.skeleton);
    std::optional<std::int64_t> againstPlain = firstDifferingBar(track, plain);
    if (!againstForm || !againstPlain) return std::nullopt;
    return std::max(*againstForm, *againstPlain);
}

} // namespace ondrel::sketch

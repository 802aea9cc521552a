// The phrase pass of harmonic following. A phrase cannot follow two
// harmonies at once, so it is rendered again from one use only, its first
// following one; every other use takes the result when the uses are written
// again from the phrases.

#include "sketch/edit/follow_engine.hpp"

#include <algorithm>
#include <optional>

namespace ondrel::sketch {

namespace {

bool followsHarmony(const Track& track) {
    return track.kind == TrackKind::notes &&
           (!track.metadata.follows || *track.metadata.follows != Track::Follows::pitch);
}

} // namespace

std::vector<FollowReport::RenderedPhrase> FollowEngine::followPhrases(std::vector<Phrase>& phrases,
                                                                      const std::vector<Track>& tracks,
                                                                      const std::vector<std::int64_t>& changedList,
                                                                      bool& changed) {
    std::vector<FollowReport::RenderedPhrase> rendered;
    std::optional<PhraseIndex> index;
    for (Phrase& phrase : phrases) {
        if (phrase.kind != TrackKind::notes) continue;
        if (!index) index.emplace(current);
        const std::vector<PhraseIndex::Use> uses = index->uses(phrase.name);
        const auto first = std::find_if(uses.begin(), uses.end(), [&](const PhraseIndex::Use& use) {
            return followsHarmony(current.tracks[static_cast<std::size_t>(use.track)]);
        });
        if (first == uses.end()) continue;
        const PhraseIndex::Use u = *first;
        const std::optional<Track::Follows> bound = binding(u.track);
        if (!bound) continue;
        if (!scaleContextChanged) {
            if (*bound != Track::Follows::chord && *bound != Track::Follows::bass) continue;
            const std::int64_t from = u.placed.first;
            const std::int64_t to = from + std::max<std::int64_t>(1, u.placed.use.bars) - 1;
            const auto hit = std::lower_bound(changedList.begin(), changedList.end(), from);
            if (hit == changedList.end() || *hit > to) continue;
        }

        std::vector<Bar> bars = phrase.bars;
        const std::vector<Bar>& trackBars = tracks[static_cast<std::size_t>(u.track)].bars;
        const Interval back = u.placed.use.interval().negated();
        std::map<Pitch, Pitch> carry;
        for (std::size_t j = 0; j < bars.size(); ++j) {
            const std::int64_t at = u.placed.first + static_cast<std::int64_t>(j) - 1;
            if (at < 0 || at >= static_cast<std::int64_t>(trackBars.size())) break;
            const Bar& trackBar = trackBars[static_cast<std::size_t>(at)];
            const Bar out = render(trackBar, u.track, *bound, carry);
            if (out == trackBar) continue;
            if (std::optional<Bar> moved = out.transposed(back, static_cast<std::int64_t>(j) + 1)) bars[j] = *moved;
        }
        if (bars == phrase.bars) continue;
        phrase.bars = std::move(bars);
        changed = true;

        bool transpositionDiffers = false;
        bool scaleDiffers = false;
        const std::optional<ScaleResolution> scale = resolutions_->entry(u.track, u.placed.first).current;
        for (const PhraseIndex::Use& other : uses) {
            if (other == u) continue;
            transpositionDiffers = transpositionDiffers || other.placed.use.quarterTones() != u.placed.use.quarterTones();
            const std::optional<ScaleResolution> theirs = resolutions_->entry(other.track, other.placed.first).current;
            if (scale.has_value() != theirs.has_value()) scaleDiffers = true;
            else if (scale && (!(scale->scale == theirs->scale) || scale->root != theirs->root)) scaleDiffers = true;
        }
        if (transpositionDiffers || scaleDiffers) rendered.push_back({phrase.name, transpositionDiffers});
    }
    return rendered;
}

} // namespace ondrel::sketch

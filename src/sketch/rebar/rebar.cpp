#include "sketch/rebar/rebar.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/song_bars.hpp"

#include <map>

namespace ondrel::sketch {

std::pair<Song, RebarReport> rebar(const Song& song, const FormSpec& target, const FormSpec& from) {
    // A section that becomes the first keeps the key it was heard in.
    const FormSpec spec = target.keepingOpeningKey(from);
    Form form;
    try {
        form = spec.makeForm();
    } catch (const FormSpecError& error) {
        throw GridError::invalidForm(error);
    }
    std::map<std::int64_t, std::int64_t> map = spec.barMap(from);
    RebarReport report;
    for (const auto& [oldBar, newBar] : map) {
        std::optional<Fraction> before = song.form.barLength(oldBar);
        std::optional<Fraction> after = form.barLength(newBar);
        if (before != after)
            throw GridError::transformRefused("Bar " + std::to_string(oldBar) +
                                              " would change its length; change the meter as text for now.");
    }
    std::int64_t oldCount = static_cast<std::int64_t>(skeletonBarNumbers(song.form.skeleton).size());
    for (std::int64_t b = 1; b <= oldCount; ++b)
        if (!map.contains(b)) report.barsDropped.push_back(b);
    std::map<std::int64_t, std::int64_t> inverse;
    for (const auto& [oldBar, newBar] : map) inverse[newBar] = oldBar;
    std::int64_t newCount = static_cast<std::int64_t>(skeletonBarNumbers(form.skeleton).size());

    std::map<std::string, std::int64_t> detached;
    std::vector<Track> tracks;
    for (const Track& track : song.tracks) {
        std::vector<Bar> bars;
        for (std::int64_t n = 1; n <= newCount; ++n) {
            if (!form.sectionIndex(n)) continue;
            auto old = inverse.find(n);
            std::optional<Bar> moved = old == inverse.end() ? std::nullopt : track.bar(old->second);
            if (!moved) {
                bars.push_back(emptyBar(form, n, track.kind == TrackKind::chords || track.isVoice));
                continue;
            }
            Bar bar = *moved;
            bar.number = n;
            // A tie out of the bar only stands when the bar after it still follows.
            auto next = map.find(old->second + 1);
            bool follows = next != map.end() && next->second == n + 1;
            if (!follows) {
                for (auto e = bar.events.rbegin(); e != bar.events.rend(); ++e) {
                    if (!e->duration) continue;
                    if (e->wholeTie) {
                        e->wholeTie = false;
                        ++report.tiesDropped;
                    }
                    break;
                }
            }
            bars.push_back(std::move(bar));
        }
        for (const TrackItem& item : track.items())
            if (const auto* use = std::get_if<TrackItem::Use>(&item.value)) ++detached[use->use.phrase];
        tracks.emplace_back(track.variableName, track.kind, track.isVoice, track.metadata, std::move(bars));
    }
    for (const auto& [phrase, count] : detached) report.usesDetached.push_back({phrase, count});
    report.barMap = map;
    try {
        return {Song::make(song.header, std::move(form), std::move(tracks), song.groups, song.lyrics, song.phrases,
                           song.keptBlocks),
                report};
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
}

} // namespace ondrel::sketch

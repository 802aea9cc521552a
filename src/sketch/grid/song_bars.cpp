#include "sketch/grid/song_bars.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/grid/track_edits.hpp"
#include "sketch/values/names.hpp"
#include "sketch/steps/step_grid.hpp"

#include <algorithm>
#include <set>

namespace ondrel::sketch {

Song addingTrack(const Song& song, const TrackPreset& preset, std::optional<std::int64_t> after) {
    auto staffTracks = std::count_if(song.tracks.begin(), song.tracks.end(), [](const Track& t) { return !t.isVoice; });
    if (staffTracks + static_cast<std::int64_t>(preset.parts.size()) > Song::maxStaves()) throw GridError::trackLimit();
    if (after && (*after < 0 || static_cast<std::size_t>(*after) >= song.tracks.size()))
        throw GridError::noSuchTrack(*after);

    std::set<std::string, std::less<>> taken;
    for (const Track& t : song.tracks) taken.insert(t.variableName);
    for (const Lyrics& l : song.lyrics) taken.insert(l.variableName);
    auto [names, copy] = preset.variableNames(taken);

    std::int64_t printed = std::max<std::int64_t>(1, static_cast<std::int64_t>(skeletonBarNumbers(song.form.skeleton).size()));
    std::vector<Track> added;
    for (std::size_t i = 0; i < preset.parts.size(); ++i) {
        const TrackPreset::Part& part = preset.parts[i];
        const std::string& name = names[i];
        if (variableNameProblem(name)) throw GridError::invalidTrackName(name);
        std::vector<Bar> bars;
        for (std::int64_t n = 1; n <= printed; ++n)
            if (song.form.sectionIndex(n)) bars.push_back(emptyBar(song.form, n, part.kind == TrackKind::chords));
        if (part.clef && !bars.empty()) bars.front().events.insert(bars.front().events.begin(), Event::clef(*part.clef));
        TrackMetadata metadata;
        metadata.name = part.trackName(name, copy);
        metadata.sound = part.sound;
        metadata.range = part.range;
        metadata.transposition = part.transposition;
        Track track(name, part.kind, false, metadata, std::move(bars), {});
        try {
            track.validateSettings();
        } catch (...) {
            throw GridError::wrappingCurrent();
        }
        added.push_back(std::move(track));
    }

    std::vector<Track> tracks = song.tracks;
    std::size_t position = tracks.size();
    if (after) {
        position = static_cast<std::size_t>(*after) + 1;
        const std::string& anchor = tracks[static_cast<std::size_t>(*after)].variableName;
        // The outermost group holding the anchor: the one with the most members.
        const TrackGroup* outer = nullptr;
        for (const TrackGroup& g : song.groups)
            if (std::find(g.members.begin(), g.members.end(), anchor) != g.members.end() &&
                (!outer || g.members.size() > outer->members.size()))
                outer = &g;
        if (outer && !outer->members.empty()) {
            for (std::size_t i = 0; i < tracks.size(); ++i)
                if (tracks[i].variableName == outer->members.back()) position = i + 1;
        }
    }
    tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(position), added.begin(), added.end());
    std::vector<TrackGroup> groups = song.groups;
    if (preset.group) groups.push_back(TrackGroup{preset.group->first, preset.group->second, names});
    return finishedSong(song, std::move(tracks), std::move(groups), song.lyrics);
}

} // namespace ondrel::sketch

#include "sketch/grid/track_edits.hpp"
#include "sketch/text/integer_math.hpp"

#include "sketch/values/names.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {


bool groupHolds(const TrackGroup& group, const std::string& name) {
    return std::find(group.members.begin(), group.members.end(), name) != group.members.end();
}

// Drops `names` from every group that groupHolds one of them; a group left with
// fewer than two members goes.
std::vector<TrackGroup> withoutMembers(std::vector<TrackGroup> groups, const std::vector<std::string>& names,
                                       bool (*applies)(const TrackGroup&, const std::vector<std::string>&)) {
    std::vector<TrackGroup> kept;
    for (TrackGroup& group : groups) {
        if (!applies(group, names)) {
            kept.push_back(std::move(group));
            continue;
        }
        std::erase_if(group.members, [&](const std::string& m) {
            return std::find(names.begin(), names.end(), m) != names.end();
        });
        if (group.members.size() >= 2) kept.push_back(std::move(group));
    }
    return kept;
}

} // namespace

Song finishedSong(const Song& base, std::vector<Track> tracks, std::vector<TrackGroup> groups,
                  std::vector<Lyrics> lyrics) {
    try {
        return Song::make(base.header, base.form, std::move(tracks), std::move(groups), std::move(lyrics),
                          base.phrases, base.keptBlocks);
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
}

Song removingTrack(const Song& song, std::int64_t track) {
    if (!isValidIndex(track, song.tracks.size())) throw GridError::noSuchTrack(track);
    std::vector<Track> tracks = song.tracks;
    std::string name = tracks[static_cast<std::size_t>(track)].variableName;
    tracks.erase(tracks.begin() + track);
    auto groups = withoutMembers(song.groups, {name}, [](const TrackGroup& g, const std::vector<std::string>& n) {
        return groupHolds(g, n.front());
    });
    std::vector<Lyrics> lyrics;
    for (const Lyrics& l : song.lyrics)
        if (l.track != name) lyrics.push_back(l);
    return finishedSong(song, std::move(tracks), std::move(groups), std::move(lyrics));
}

Song movingTracks(const Song& song, std::int64_t first, std::int64_t end, std::int64_t by) {
    if (by == 0) return song;
    auto count = static_cast<std::int64_t>(song.tracks.size());
    if (first < 0 || end > count || first >= end) throw GridError::cannotMoveTrack(first);
    std::vector<Track> tracks = song.tracks;
    std::vector<TrackGroup> groups = song.groups;
    std::vector<std::string> moved;
    for (std::int64_t i = first; i < end; ++i) moved.push_back(tracks[static_cast<std::size_t>(i)].variableName);
    auto isMoved = [&](const std::string& name) { return std::find(moved.begin(), moved.end(), name) != moved.end(); };
    std::uint64_t steps = by < 0 ? 0 - static_cast<std::uint64_t>(by) : static_cast<std::uint64_t>(by);
    for (std::uint64_t step = 0; step < steps; ++step) {
        std::int64_t neighbourIndex = by < 0 ? first - 1 : end;
        if (neighbourIndex < 0 || neighbourIndex >= count) throw GridError::cannotMoveTrack(first);
        const std::string neighbour = tracks[static_cast<std::size_t>(neighbourIndex)].variableName;
        std::int64_t jump = 1;
        for (const TrackGroup& g : groups)
            if (groupHolds(g, neighbour) && std::none_of(g.members.begin(), g.members.end(), isMoved))
                jump = std::max<std::int64_t>(jump, static_cast<std::int64_t>(g.members.size()));
        std::int64_t lo = by < 0 ? first - jump : first;
        std::int64_t hi = by < 0 ? end : end + jump;
        if (lo < 0 || hi > count) throw GridError::cannotMoveTrack(first);
        std::vector<Track> mine(tracks.begin() + first, tracks.begin() + end);
        std::vector<Track> others;
        for (std::int64_t i = lo; i < hi; ++i)
            if (i < first || i >= end) others.push_back(tracks[static_cast<std::size_t>(i)]);
        std::vector<Track> window;
        if (by < 0) {
            window = mine;
            window.insert(window.end(), others.begin(), others.end());
            first = lo;
        } else {
            window = others;
            window.insert(window.end(), mine.begin(), mine.end());
            first = lo + static_cast<std::int64_t>(others.size());
        }
        end = first + static_cast<std::int64_t>(mine.size());
        std::copy(window.begin(), window.end(), tracks.begin() + lo);
        std::vector<TrackGroup> kept;
        for (TrackGroup& g : groups) {
            bool all = std::all_of(moved.begin(), moved.end(), [&](const std::string& m) { return groupHolds(g, m); });
            if (all && g.members.size() > moved.size() && !groupHolds(g, neighbour)) {
                std::erase_if(g.members, isMoved);
                if (g.members.size() < 2) continue;
            }
            kept.push_back(std::move(g));
        }
        groups = std::move(kept);
    }
    auto position = [&](const std::string& name) {
        for (std::size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].variableName == name) return static_cast<std::int64_t>(i);
        return count;
    };
    for (TrackGroup& g : groups)
        std::stable_sort(g.members.begin(), g.members.end(),
                         [&](const std::string& a, const std::string& b) { return position(a) < position(b); });
    return finishedSong(song, std::move(tracks), std::move(groups), song.lyrics);
}

Song movingTrack(const Song& song, std::int64_t track, std::int64_t by) {
    if (!isValidIndex(track, song.tracks.size())) throw GridError::noSuchTrack(track);
    return movingTracks(song, track, track + 1, by);
}

Song movingGroup(const Song& song, std::int64_t group, std::int64_t by) {
    if (!isValidIndex(group, song.groups.size())) throw GridError::noSuchGroup(group);
    const TrackGroup& g = song.groups[static_cast<std::size_t>(group)];
    if (g.members.empty()) throw GridError::noSuchGroup(group);
    auto at = std::find_if(song.tracks.begin(), song.tracks.end(),
                           [&](const Track& t) { return t.variableName == g.members.front(); });
    if (at == song.tracks.end()) throw GridError::noSuchGroup(group);
    auto first = static_cast<std::int64_t>(at - song.tracks.begin());
    auto end = first + static_cast<std::int64_t>(g.members.size());
    if (end > static_cast<std::int64_t>(song.tracks.size())) throw GridError::noSuchGroup(group);
    return movingTracks(song, first, end, by);
}

Song settingTrackMetadata(const Song& song, const TrackMetadata& metadata, std::int64_t track) {
    if (!isValidIndex(track, song.tracks.size())) throw GridError::noSuchTrack(track);
    std::size_t head = static_cast<std::size_t>(track);
    while (head > 0 && song.tracks[head].isVoice) --head;
    std::vector<Track> tracks = song.tracks;
    const Track& old = tracks[head];
    if (variableNameProblem(old.variableName)) throw GridError::invalidTrackName(old.variableName);
    Track rebuilt(old.variableName, old.kind, false, metadata, old.bars, old.items());
    try {
        rebuilt.validateSettings();
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
    tracks[head] = std::move(rebuilt);
    return finishedSong(song, std::move(tracks), song.groups, song.lyrics);
}

Song groupingTracks(const Song& song, const std::vector<std::int64_t>& tracks, TrackGroup::Kind kind,
                    const std::optional<std::string>& name) {
    for (std::int64_t t : tracks)
        if (!isValidIndex(t, song.tracks.size())) throw GridError::noSuchTrack(t);
    std::vector<std::int64_t> sorted = tracks;
    std::sort(sorted.begin(), sorted.end());
    TrackGroup group;
    group.kind = kind;
    group.name = name;
    for (std::int64_t t : sorted) group.members.push_back(song.tracks[static_cast<std::size_t>(t)].variableName);
    std::vector<TrackGroup> groups = song.groups;
    groups.push_back(std::move(group));
    return finishedSong(song, song.tracks, std::move(groups), song.lyrics);
}

Song ungrouping(const Song& song, std::int64_t group) {
    if (!isValidIndex(group, song.groups.size())) throw GridError::noSuchGroup(group);
    std::vector<TrackGroup> groups = song.groups;
    groups.erase(groups.begin() + group);
    return finishedSong(song, song.tracks, std::move(groups), song.lyrics);
}

Song renamingGroup(const Song& song, std::int64_t group, const std::optional<std::string>& name) {
    if (!isValidIndex(group, song.groups.size())) throw GridError::noSuchGroup(group);
    std::vector<TrackGroup> groups = song.groups;
    groups[static_cast<std::size_t>(group)].name = name && !name->empty() ? name : std::nullopt;
    return finishedSong(song, song.tracks, std::move(groups), song.lyrics);
}

Song settingHeader(const Song& song, const SongHeader& header) {
    Song base = song;
    base.header = header;
    return finishedSong(base, song.tracks, song.groups, song.lyrics);
}

} // namespace ondrel::sketch

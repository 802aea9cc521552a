#include "sketch/grid/clef_edit.hpp"

#include "sketch/grid/grid_error.hpp"

namespace ondrel::sketch {

Song settingClef(const Song& song, const std::optional<std::string>& clef, std::int64_t track) {
    if (track < 0 || static_cast<std::size_t>(track) >= song.tracks.size()) throw GridError::noSuchTrack(track);
    const Track& old = song.tracks[static_cast<std::size_t>(track)];
    if (old.kind != TrackKind::notes) throw GridError::contentNotAllowed(old.kind);
    if (old.bars.empty()) return song;
    const Bar& first = old.bars.front();
    if (first.verbatim) throw GridError::verbatimBar(track, first.number);
    if (old.itemRange(1))
        throw GridError::phrase("Bar 1 of " + old.variableName +
                                " is part of a phrase use; detach it before setting the clef.");

    std::vector<Track> tracks = song.tracks;
    Bar& bar = tracks[static_cast<std::size_t>(track)].bars.front();
    auto firstOther = bar.events.begin();
    while (firstOther != bar.events.end() && std::holds_alternative<EventKind::Clef>(firstOther->kind().value))
        ++firstOther;
    bar.events.erase(bar.events.begin(), firstOther);
    if (clef && *clef != "treble") bar.events.insert(bar.events.begin(), Event::clef(*clef));
    try {
        return Song::make(song.header, song.form, std::move(tracks), song.groups, song.lyrics, song.phrases,
                          song.keptBlocks);
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
}

} // namespace ondrel::sketch

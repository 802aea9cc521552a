#include "sketch/writer/publish_rows.hpp"

#include "sketch/values/hashing.hpp"
#include "sketch/values/model_error.hpp"
#include "sketch/writer/engraving_input.hpp"
#include "sketch/writer/part_text.hpp"
#include "sketch/writer/sketch_writer.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

std::optional<Song> songWithout(const Song& song, const std::set<std::string>& leavingOut) {
    try {
        return removingTracks(song, leavingOut);
    } catch (const ModelError&) {
        return std::nullopt;
    }
}

} // namespace

Song removingTracks(const Song& song, const std::set<std::string>& names) {
    if (names.empty()) {
        return song;
    }
    std::vector<Track> tracks;
    std::set<std::string> kept;
    for (const auto& track : song.tracks) {
        if (!names.contains(track.variableName)) {
            tracks.push_back(track);
            kept.insert(track.variableName);
        }
    }
    std::vector<TrackGroup> groups;
    for (auto group : song.groups) {
        std::erase_if(group.members, [&](const std::string& member) { return !kept.contains(member); });
        if (group.members.size() >= 2) {
            groups.push_back(std::move(group));
        }
    }
    Song result;
    result.header = song.header;
    result.form = song.form;
    result.phrases = song.phrases;
    result.keptBlocks = song.keptBlocks;
    for (const auto& lyrics : song.lyrics) {
        if (kept.contains(lyrics.track)) {
            result.lyrics.push_back(lyrics);
        }
    }
    result.tracks = syncVoiceTrackMetadata(std::move(tracks));
    result.groups = orderGroupsByTracks(groups, result.tracks);
    result.validate();
    return result;
}

std::string PublishRow::id() const {
    std::string text;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        text += (i ? "," : "") + tracks[i];
    }
    return text;
}

std::vector<PublishRow> PublishRow::candidateRows(const Song& song) {
    std::vector<PublishRow> rows;
    std::set<std::string> placed;
    const auto trackNamed = [&](const std::string& name) -> const Track* {
        for (const auto& track : song.tracks) {
            if (track.variableName == name) {
                return &track;
            }
        }
        return nullptr;
    };
    for (std::size_t index = 0; index < song.tracks.size(); ++index) {
        const auto& track = song.tracks[index];
        if (placed.contains(track.variableName)) {
            continue;
        }
        if (const auto group = song.trackGroup(track.variableName)) {
            placed.insert(group->members.begin(), group->members.end());
            std::string title;
            if (group->name) {
                title = *group->name;
            } else {
                std::vector<std::string> names;
                for (const auto& member : group->members) {
                    const Track* found = trackNamed(member);
                    if (found == nullptr) {
                        names.push_back(member);
                    } else if (!found->isVoice) {
                        names.push_back(found->displayName());
                    }
                }
                for (std::size_t i = 0; i < names.size(); ++i) {
                    title += (i ? ", " : "") + names[i];
                }
            }
            rows.push_back(PublishRow{title, group->members, true});
            continue;
        }
        PublishRow row{track.displayName(), {}, false};
        for (const auto member : song.staffMembers(static_cast<std::int64_t>(index))) {
            const auto& name = song.tracks[static_cast<std::size_t>(member)].variableName;
            row.tracks.push_back(name);
            placed.insert(name);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PublishRow> PublishRow::rows(const Song& song, const std::set<std::string>& leavingOut) {
    const auto remaining = songWithout(song, leavingOut);
    if (!remaining) {
        return {};
    }
    std::set<std::string> staffNames;
    for (const auto& track : remaining->tracks) {
        if (printsStaff(track)) {
            staffNames.insert(track.variableName);
        }
    }
    std::vector<PublishRow> result;
    for (auto row : candidateRows(*remaining)) {
        std::erase_if(row.tracks, [&](const std::string& name) { return !staffNames.contains(name); });
        if (!row.tracks.empty()) {
            result.push_back(std::move(row));
        }
    }
    if (result.size() == 1 && std::all_of(remaining->tracks.begin(), remaining->tracks.end(), printsStaff)) {
        return {};
    }
    return result;
}

std::vector<WebPart> WebPart::parts(const ParseResult& result, const std::set<std::string>& leavingOut) {
    if (!result.song || needsTextKept(result)) {
        return {};
    }
    const auto remaining = songWithout(*result.song, leavingOut);
    if (!remaining) {
        return {};
    }
    std::vector<WebPart> parts;
    for (auto& row : PublishRow::rows(*result.song, leavingOut)) {
        parts.push_back(WebPart{*remaining, std::move(row)});
    }
    return parts;
}

std::string WebPart::text(int staffSize) const {
    return webPartText(song, row.tracks, row.isGroup, staffSize, EngravingSettings::Remarks::foot).value_or("");
}

std::optional<std::string> publishingSource(const ParseResult& result, bool web,
                                            const std::set<std::string>& leavingOut, int staffSize,
                                            EngravingSettings::Remarks remarks, bool editionNote) {
    if (!result.song) {
        return std::nullopt;
    }
    if (!needsTextKept(result) && !leavingOut.empty()) {
        const auto remaining = songWithout(*result.song, leavingOut);
        if (!remaining) {
            return std::nullopt;
        }
        return writeEngravingSketch(*remaining, web, staffSize, remarks, editionNote);
    }
    return engravingText(result, web, staffSize, remarks, editionNote);
}

} // namespace ondrel::sketch

std::size_t std::hash<ondrel::sketch::PublishRow>::operator()(const ondrel::sketch::PublishRow& row) const noexcept {
    using ondrel::sketch::hashInto;
    std::size_t seed = 0;
    hashInto(seed, row.title);
    hashInto(seed, row.tracks.size());
    for (const auto& track : row.tracks) {
        hashInto(seed, track);
    }
    hashInto(seed, row.isGroup);
    return seed;
}

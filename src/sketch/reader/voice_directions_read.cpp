#include "sketch/reader/voice_directions_read.hpp"

#include "sketch/model/song.hpp"
#include "sketch/model/direction_overrides.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

// The tracks of each staff of two or more tracks, by track index.
std::vector<std::vector<std::int64_t>> sharedStaves(const std::vector<Track>& tracks) {
    std::vector<std::vector<std::int64_t>> out;
    for (std::vector<std::int64_t>& staff : staves(tracks)) {
        if (staff.size() >= 2) out.push_back(std::move(staff));
    }
    return out;
}

} // namespace

DirectionMap voiceDirectionsByEvent(const SkeletonExtractor::Result& extraction, const Track& track) {
    DirectionMap directions;
    const std::size_t barCount = std::min(extraction.bars.size(), track.bars.size());
    for (const auto& [direction, at] : extraction.directions) {
        std::optional<EventAddress> found;
        for (std::size_t b = 0; b < barCount && !found; ++b) {
            const ExtractedBar& bar = extraction.bars[b];
            for (std::size_t e = 0; e < bar.events.size() && e < bar.positions.size(); ++e) {
                if (bar.events[e].duration && at < bar.positions[e]) {
                    found = EventAddress{static_cast<std::int64_t>(b), static_cast<std::int64_t>(e)};
                    break;
                }
            }
        }
        if (!found) continue;
        const auto b = static_cast<std::size_t>(found->bar);
        if (track.bars[b].verbatim && !extraction.bars[b].nodes.empty()) {
            VdPosition first = extraction.bars[b].nodes.front().position;
            for (const VdMusic& node : extraction.bars[b].nodes) first = std::min(first, node.position);
            if (first <= at) continue;
        }
        directions[*found] = direction;
    }
    return directions;
}

std::vector<Track> recordVoiceDirections(const std::map<std::string, DirectionMap>& explicitDirections,
                                         std::vector<Track> tracks, const std::optional<Form>& form) {
    if (!form) return tracks;
    if (std::all_of(explicitDirections.begin(), explicitDirections.end(),
                    [](const auto& entry) { return entry.second.empty(); })) {
        return tracks;
    }
    for (const std::vector<std::int64_t>& staff : sharedStaves(tracks)) {
        std::vector<Track> copies;
        for (std::int64_t index : staff) copies.push_back(tracks[static_cast<std::size_t>(index)]);
        std::vector<const Track*> members;
        for (const Track& copy : copies) members.push_back(&copy);
        for (std::size_t m = 0; m < staff.size(); ++m) {
            Track& track = tracks[static_cast<std::size_t>(staff[m])];
            auto written = explicitDirections.find(track.variableName);
            if (written == explicitDirections.end() || written->second.empty()) continue;
            const DirectionMap inferred = VoiceDirections::inferred(static_cast<std::int64_t>(m), members, *form);
            for (const auto& [address, direction] : written->second) {
                if (auto same = inferred.find(address); same != inferred.end() && same->second == direction) continue;
                if (address.bar < 0 || address.bar >= static_cast<std::int64_t>(track.bars.size())) continue;
                Bar& bar = track.bars[static_cast<std::size_t>(address.bar)];
                if (bar.verbatim || address.event < 0 || address.event >= static_cast<std::int64_t>(bar.events.size())) {
                    continue;
                }
                bar.events[static_cast<std::size_t>(address.event)].voiceDirection = direction;
            }
        }
    }
    return tracks;
}

std::vector<Track> settleDirectionOverrides(std::vector<Track> tracks, const std::optional<Form>& form) {
    if (!form) return tracks;
    for (const std::vector<std::int64_t>& staff : sharedStaves(tracks)) {
        std::vector<Track> copies;
        for (std::int64_t index : staff) copies.push_back(tracks[static_cast<std::size_t>(index)]);
        std::vector<const Track*> members;
        for (const Track& copy : copies) members.push_back(&copy);
        for (std::size_t m = 0; m < staff.size(); ++m) {
            Track& track = tracks[static_cast<std::size_t>(staff[m])];
            DirectionMap directions = VoiceDirections::inferred(static_cast<std::int64_t>(m), members, *form);
            for (std::size_t b = 0; b < track.bars.size(); ++b) {
                for (std::size_t e = 0; e < track.bars[b].events.size(); ++e) {
                    if (auto own = track.bars[b].events[e].voiceDirection) {
                        directions[EventAddress{static_cast<std::int64_t>(b), static_cast<std::int64_t>(e)}] = *own;
                    }
                }
            }
            trackDirectionOverrides(track, directions, stripRestatement());
        }
    }
    return tracks;
}

} // namespace ondrel::sketch

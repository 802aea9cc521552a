#include "output/channel_allocation.hpp"

#include "playback/channel_planner.hpp"

#include <algorithm>
#include <map>

namespace ondrel::output {

ChannelAllocation::ChannelAllocation(const sketch::Song& song, const std::vector<sketch::PerformedNote>& notes,
                                     const std::vector<sketch::PlayheadMark>&, const std::vector<sketch::PedalEvent>&,
                                     const std::set<std::string, std::less<>>& leftOut)
    : channelOfNote(notes.size(), 0), keyOfNote(notes.size(), 0) {
    using playback::ChannelPlanner;
    using playback::SoundCatalog;

    std::map<std::string, std::vector<std::int64_t>, std::less<>> notesByTrack;
    for (std::size_t n = 0; n < notes.size(); ++n) notesByTrack[notes[n].track].push_back(static_cast<std::int64_t>(n));

    const auto melodic = melodicChannels();
    for (const sketch::Track& track : song.tracks) {
        if (leftOut.contains(track.variableName) || track.isVoice) continue;
        const sketch::Instrument instrument(track.metadata.sound, track.kind);

        TrackPlan plan;
        plan.variable = track.variableName;
        plan.name = sketch::trackDisplayName(track.metadata.name, track.variableName);
        plan.kind = track.kind;
        plan.midiProgram = instrument.program;

        const auto found = notesByTrack.find(track.variableName);
        if (found == notesByTrack.end()) {
            plan.source = SoundCatalog::builtInSource(instrument);
            tracks.push_back(std::move(plan));
            continue;
        }

        plan.noteIndices = found->second;
        std::vector<sketch::PerformedNote> trackNotes;
        trackNotes.reserve(plan.noteIndices.size());
        for (std::int64_t index : plan.noteIndices) trackNotes.push_back(notes[static_cast<std::size_t>(index)]);
        plan.source = SoundCatalog::builtInSource(trackNotes.front().sound);

        if (trackNotes.front().kind == sketch::TrackKind::drums) {
            const ChannelPlanner::Plan drums = ChannelPlanner::plan(trackNotes, 0, std::nullopt, channelsPerTrack());
            for (std::size_t i = 0; i < trackNotes.size(); ++i) {
                const auto index = static_cast<std::size_t>(plan.noteIndices[i]);
                channelOfNote[index] = drumChannel();
                keyOfNote[index] = drums.keyOfNote[i];
            }
            plan.channels = {drumChannel()};
            tracks.push_back(std::move(plan));
            continue;
        }

        const std::int64_t free = static_cast<std::int64_t>(melodic.size()) - melodicChannelsUsed;
        const std::int64_t octaves = plan.source.octaveOffset;
        ChannelPlanner::Plan planned = ChannelPlanner::plan(trackNotes, octaves, std::nullopt, channelsPerTrack());
        if (planned.channelCount > free && free > 0) {
            planned = ChannelPlanner::plan(trackNotes, octaves, std::nullopt, free);
            overflow = true;
        } else if (planned.channelCount > free) {
            planned = ChannelPlanner::plan(trackNotes, octaves, std::nullopt, 1);
            plan.unplaced = true;
            overflow = true;
        }

        if (plan.unplaced) {
            plan.channels = {melodic.back()};
        } else {
            for (std::int64_t c = 0; c < planned.channelCount; ++c) {
                plan.channels.push_back(melodic[static_cast<std::size_t>(melodicChannelsUsed)]);
                melodicChannelsUsed += 1;
            }
            plan.tables = planned.tables;
        }
        const std::int64_t last = static_cast<std::int64_t>(plan.channels.size()) - 1;
        for (std::size_t i = 0; i < trackNotes.size(); ++i) {
            const auto index = static_cast<std::size_t>(plan.noteIndices[i]);
            const std::int64_t local = std::min(last, planned.channelOfNote[i]);
            channelOfNote[index] = plan.channels[static_cast<std::size_t>(local)];
            keyOfNote[index] = planned.keyOfNote[i];
            if (plan.unplaced || planned.mistuned.contains(static_cast<std::int64_t>(i))) {
                mistuned.insert(plan.noteIndices[i]);
            }
        }
        tracks.push_back(std::move(plan));
    }
}

} // namespace ondrel::output

#pragma once

// The MIDI channel, key and key tuning of every performed note of a file: channel 9 for
// all drum tracks, the other fifteen handed out to pitched tracks in song order, a
// pitched track taking several channels when one key must sound at several pitches.

#include "playback/sound_source.hpp"
#include "sketch/model/song.hpp"
#include "sketch/performance/performance.hpp"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ondrel::output {

struct ChannelAllocation {
    struct TrackPlan {
        std::string variable;
        // The track's own name, else its variable in display words.
        std::string name;
        sketch::TrackKind kind = sketch::TrackKind::notes;
        playback::SoundSource source;
        // The General MIDI program (from 0) of the track's instrument.
        std::int64_t midiProgram = 0;
        // Indices into the performed notes, in performance order.
        std::vector<std::int64_t> noteIndices;
        // Entry i is the MIDI channel of local channel i of the track's channel plan.
        std::vector<std::int64_t> channels;
        // Per channel, 128 key pitches in cents; empty for drum and unplaced tracks.
        std::vector<std::vector<double>> tables;
        // No channel was left: the track shares the last melodic channel untuned.
        bool unplaced = false;

        bool operator==(const TrackPlan&) const = default;
    };

    static constexpr std::int64_t drumChannel() { return 9; }
    static constexpr std::array<std::int64_t, 15> melodicChannels() {
        return {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};
    }
    // The most channels the plan of one pitched track may use.
    static constexpr std::int64_t channelsPerTrack() { return 4; }

    // One plan per planned track, in song order.
    std::vector<TrackPlan> tracks;
    // By performed note: channel and key; 0 for notes of tracks without a plan.
    std::vector<std::int64_t> channelOfNote;
    std::vector<std::int64_t> keyOfNote;
    // Notes whose pitch the file cannot give exactly.
    std::set<std::int64_t> mistuned;
    // Some pitched track got fewer channels than it needed.
    bool overflow = false;
    std::int64_t melodicChannelsUsed = 0;

    ChannelAllocation() = default;
    // Tracks in `leftOut` and voice tracks get no plan. The timeline and the pedal changes
    // are not read.
    ChannelAllocation(const sketch::Song& song, const std::vector<sketch::PerformedNote>& notes,
                      const std::vector<sketch::PlayheadMark>& timeline, const std::vector<sketch::PedalEvent>& pedals,
                      const std::set<std::string, std::less<>>& leftOut);

    bool operator==(const ChannelAllocation&) const = default;
};

} // namespace ondrel::output

#pragma once

// A song and its performance as a format-1 Standard MIDI file at 480 ticks per quarter
// note: the performance's timing, velocities, sustain pedal and exact pitches (through
// per-channel key tunings), with the bar structure as time signatures and markers.

#include "output/channel_allocation.hpp"
#include "output/smf.hpp"
#include "output/tempo_map.hpp"
#include "sketch/model/song.hpp"
#include "sketch/performance/performance.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ondrel::output {

struct MidiExport {
    MidiBytes data;
    ChannelAllocation allocation;
    TempoMap tempoMap;
    // Variables of the pitched tracks left out, in song order.
    std::vector<std::string> omittedTracks;

    bool operator==(const MidiExport&) const = default;
};

struct MidiFileWriter {
    MidiFileWriter() = delete;

    // The number of melodic channels.
    static constexpr std::int64_t maxPitchedTracks() { return 15; }

    static MidiExport exportSong(const sketch::Song& song, const std::vector<sketch::PerformedNote>& notes,
                                 const std::vector<sketch::PlayheadMark>& timeline,
                                 const std::vector<sketch::PedalEvent>& pedals, const std::string& title,
                                 std::int64_t pitchedTracks = maxPitchedTracks());

    // The pedal changes of each track, in the order given.
    static std::map<std::string, std::vector<sketch::PedalEvent>, std::less<>>
    pedalsByTrack(const std::vector<sketch::PedalEvent>& pedals);
};

} // namespace ondrel::output

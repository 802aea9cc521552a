#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ondrel::sketch {

// One incoming MIDI note event, as a MIDI input delivers it to note input.
struct MIDIEvent {
    enum class Kind { noteOn, noteOff };

    Kind kind = Kind::noteOn;
    std::int64_t note = 0;          // MIDI note number, 0 to 127
    std::int64_t velocity = 0;      // 0 to 127
    std::uint64_t timeStamp = 0;    // nanoseconds of the host clock at arrival
    std::int32_t sourceID = 0;      // unique ID of the source; 0 when it has none

    bool operator==(const MIDIEvent&) const = default;
};

// Reads note events out of words in the universal MIDI packet format.
struct MIDIEventDecoder {
    // The note events the words hold, in order. Only MIDI 1.0 channel voice messages (message
    // type 2) of any group and channel are read: note on with a velocity above 0 is `noteOn`,
    // note on with velocity 0 and note off are `noteOff`; every other message is skipped.
    // Messages are walked by the size their type gives; a message that would start at or past
    // the end ends the walk.
    static std::vector<MIDIEvent> decode(std::span<const std::uint32_t> words,
                                         std::uint64_t timeStamp, std::int32_t sourceID);
};

} // namespace ondrel::sketch

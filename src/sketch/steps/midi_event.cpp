#include "sketch/steps/midi_event.hpp"

namespace ondrel::sketch {

namespace {

// Words per message, by message type (the top four bits of the first word).
std::size_t midiMessageWordCount(std::uint32_t messageType) {
    constexpr std::size_t sizes[16] = {1, 1, 1, 2, 2, 4, 1, 1, 2, 2, 2, 3, 3, 4, 4, 4};
    return sizes[messageType & 0xF];
}

} // namespace

std::vector<MIDIEvent> MIDIEventDecoder::decode(std::span<const std::uint32_t> words,
                                                std::uint64_t timeStamp, std::int32_t sourceID) {
    std::vector<MIDIEvent> events;
    std::size_t index = 0;
    while (index < words.size()) {
        const std::uint32_t word = words[index];
        const std::uint32_t messageType = word >> 28;
        if (messageType == 2) {
            const std::uint32_t status = (word >> 20) & 0xF;
            const auto note = static_cast<std::int64_t>((word >> 8) & 0x7F);
            const auto velocity = static_cast<std::int64_t>(word & 0x7F);
            if (status == 9 || status == 8) {
                const bool on = status == 9 && velocity > 0;
                events.push_back(MIDIEvent{on ? MIDIEvent::Kind::noteOn : MIDIEvent::Kind::noteOff,
                                           note, velocity, timeStamp, sourceID});
            }
        }
        index += midiMessageWordCount(messageType);
    }
    return events;
}

} // namespace ondrel::sketch

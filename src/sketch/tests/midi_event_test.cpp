#include "sketch/steps/midi_event.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ondrel::sketch {
namespace {

TEST(MIDIEventDecoder, ReadsNoteMessagesAndSkipsTheRest) {
    const std::vector<std::uint32_t> words = {
        0x20903C64,             // group 0, note on, channel 0, note 60, velocity 100
        0x40903C00, 0x12345678, // a MIDI 2.0 note on (two words): skipped
        0x2A953E00,             // group 10, note on, channel 5, velocity 0: note off
        0x10F80000,             // system real time (one word): skipped
        0x20B00740,             // control change: skipped
        0x21854010,             // note off, channel 5, note 64, velocity 16
        0x50000000, 1, 2, 3,    // four-word data message: skipped
    };
    const std::vector<MIDIEvent> events = MIDIEventDecoder::decode(words, 77, -5);
    const std::vector<MIDIEvent> expected = {
        {MIDIEvent::Kind::noteOn, 60, 100, 77, -5},
        {MIDIEvent::Kind::noteOff, 62, 0, 77, -5},
        {MIDIEvent::Kind::noteOff, 64, 16, 77, -5},
    };
    EXPECT_EQ(events, expected);
}

TEST(MIDIEventDecoder, StopsWhereTheNextMessageWouldStartPastTheEnd) {
    // A three-word message type cut short, then nothing: the walk ends without reading on.
    EXPECT_TRUE(MIDIEventDecoder::decode(std::vector<std::uint32_t>{0xB0000000, 0x20903C64}, 0, 0)
                    .empty());
    EXPECT_TRUE(MIDIEventDecoder::decode({}, 0, 0).empty());
}

} // namespace
} // namespace ondrel::sketch

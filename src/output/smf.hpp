#pragma once

// Standard MIDI files (format 1) written byte for byte from tracks of timed events, and
// the MIDI Tuning Standard messages that give every melodic channel its own key tuning.

#include <cstdint>
#include <string_view>
#include <vector>

namespace ondrel::output {

using MidiBytes = std::vector<std::uint8_t>;

struct SMF {
    SMF() = delete;

    // At one tick: set-up messages first, then note-offs, note-ons and pedal changes.
    enum class Order { setup, noteOff, noteOn, pedal };

    struct Event {
        std::int64_t tick = 0;
        Order order = Order::setup;
        // The whole message without its delta time.
        MidiBytes bytes;

        bool operator==(const Event&) const = default;
    };

    // Events in the order they were appended; they are sorted only when the chunk is written.
    // Channels are masked to 0-15 and data bytes to 0-127 unless a builder says otherwise.
    struct Track {
        std::vector<Event> events;

        void meta(std::uint8_t type, const MidiBytes& data, std::int64_t tick);
        void text(std::uint8_t type, std::string_view text, std::int64_t tick);
        // Microseconds per quarter note, clamped to three bytes.
        void tempo(std::int64_t microseconds, std::int64_t tick);
        // The denominator is written as the next power of two's exponent.
        void timeSignature(std::int64_t numerator, std::int64_t denominator, std::int64_t tick);
        void program(std::int64_t program, std::int64_t channel, std::int64_t tick);
        void control(std::int64_t controller, std::int64_t value, std::int64_t channel, std::int64_t tick);
        // The velocity is clamped to 1-127, so a note-on never reads as a note-off.
        void noteOn(std::int64_t key, std::int64_t velocity, std::int64_t channel, std::int64_t tick);
        void noteOff(std::int64_t key, std::int64_t channel, std::int64_t tick);
        void pedal(bool down, std::int64_t channel, std::int64_t tick);
        // `data` ends with F7.
        void sysEx(const MidiBytes& data, std::int64_t tick);
        // The channel's key tuning under a tuning program, and the registered parameters
        // that select it on the channel.
        void keyTuning(const std::vector<double>& table, std::int64_t channel, std::int64_t program, std::int64_t tick);

        // The MTrk chunk: events in time order with delta times, then the end of track.
        MidiBytes chunk() const;
    };

    static MidiBytes file(std::int64_t division, const std::vector<Track>& tracks);

    static MidiBytes variableLength(std::int64_t value);
    static MidiBytes bigEndian32(std::int64_t value);
    static MidiBytes bigEndian16(std::int64_t value);
};

struct KeyTuning {
    KeyTuning() = delete;

    // A pitch in cents above key 0 as a semitone and a 14-bit fraction of the next one.
    struct Entry {
        int semitone = 0;
        int fraction = 0;

        bool operator==(const Entry&) const = default;
    };

    static Entry entry(double cents);
    // The entry's three bytes in one number, semitone in the lowest byte.
    static std::uint32_t word(double cents);
    static double cents(int semitone, int msb, int lsb);
    // The single-note tuning change with bank select for keys 1 to 127, without the leading F0.
    static MidiBytes sysExData(const std::vector<double>& table, std::int64_t bank, std::int64_t program);
};

} // namespace ondrel::output

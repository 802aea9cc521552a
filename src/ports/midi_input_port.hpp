#pragma once

#include "sketch/steps/midi_event.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ondrel::ports {

// One MIDI source the input port can hear. Its unique ID is also its identity in lists.
struct MIDISourceInfo {
    std::int32_t uniqueID = 0;
    std::string name;

    bool operator==(const MIDISourceInfo&) const = default;
};

// MIDI notes into the computer. A main-thread port: used only on the main thread, and its
// callbacks are called there.
class MIDIInputPort {
public:
    virtual ~MIDIInputPort() = default;

    // The sources present now.
    virtual std::vector<MIDISourceInfo> sources() const = 0;
    // Begin receiving from the sources. A port that cannot reach the system delivers nothing.
    virtual void start() = 0;
    // Stop receiving.
    virtual void stop() = 0;

    // Receives each note event, unchanged, while the port is started.
    std::function<void(const sketch::MIDIEvent&)> eventHandler;
    // Called after `sources()` changed.
    std::function<void()> sourcesChanged;

protected:
    MIDIInputPort() = default;
    MIDIInputPort(const MIDIInputPort&) = default;
    MIDIInputPort& operator=(const MIDIInputPort&) = default;
};

} // namespace ondrel::ports

template <>
struct std::hash<ondrel::ports::MIDISourceInfo> {
    std::size_t operator()(const ondrel::ports::MIDISourceInfo& source) const noexcept {
        const std::size_t first = std::hash<std::int32_t>{}(source.uniqueID);
        return first ^ (std::hash<std::string>{}(source.name) + 0x9e3779b97f4a7c15ULL +
                        (first << 6) + (first >> 2));
    }
};

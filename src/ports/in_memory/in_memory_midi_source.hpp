#pragma once

#include "ports/midi_input_port.hpp"

#include <vector>

namespace ondrel::ports {

// A MIDI input without devices, for tests: sources come and go and notes arrive when told.
class InMemoryMIDISource : public MIDIInputPort {
public:
    explicit InMemoryMIDISource(std::vector<MIDISourceInfo> sources = {})
        : current(std::move(sources)) {}

    std::vector<MIDISourceInfo> sources() const override { return current; }
    void start() override { started = true; }
    void stop() override { started = false; }
    bool isStarted() const { return started; }

    // Delivers the event to `eventHandler` while started; otherwise nothing happens.
    void send(const sketch::MIDIEvent& event);
    // Replaces any source with that ID by a new one at the end, then calls `sourcesChanged`.
    void addSource(std::int32_t uniqueID, std::string name);
    // Removes every source with that ID, then calls `sourcesChanged`, also when none was there.
    void removeSource(std::int32_t uniqueID);

private:
    std::vector<MIDISourceInfo> current;
    bool started = false;
};

} // namespace ondrel::ports

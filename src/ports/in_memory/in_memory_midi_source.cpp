#include "ports/in_memory/in_memory_midi_source.hpp"

#include <algorithm>

namespace ondrel::ports {

void InMemoryMIDISource::send(const sketch::MIDIEvent& event) {
    if (started && eventHandler) {
        eventHandler(event);
    }
}

void InMemoryMIDISource::addSource(std::int32_t uniqueID, std::string name) {
    std::erase_if(current, [&](const MIDISourceInfo& source) { return source.uniqueID == uniqueID; });
    current.push_back(MIDISourceInfo{uniqueID, std::move(name)});
    if (sourcesChanged) {
        sourcesChanged();
    }
}

void InMemoryMIDISource::removeSource(std::int32_t uniqueID) {
    std::erase_if(current, [&](const MIDISourceInfo& source) { return source.uniqueID == uniqueID; });
    if (sourcesChanged) {
        sourcesChanged();
    }
}

} // namespace ondrel::ports

#pragma once

#include "ports/audio_output_port.hpp"
#include "ports/confined_process_port.hpp"
#include "ports/file_reference_port.hpp"
#include "ports/midi_input_port.hpp"
#include "ports/notice_ports.hpp"

#include <memory>

namespace ondrel::ports {

class InMemoryAudioOutput;
class InMemoryMIDISource;
class StubConfinedProcess;
class InMemoryReachability;
class InMemoryMemoryPressure;

// One implementation of every port, handed to the application. Copying it copies the
// references: the port objects stay shared between the copies.
struct Platform {
    std::shared_ptr<AudioOutputPort> audioOutput;
    std::shared_ptr<MIDIInputPort> midiInput;
    std::shared_ptr<ConfinedProcessPort> confinedProcess;
    std::shared_ptr<FileReferencePort> fileReferences;
    std::shared_ptr<ReachabilityPort> reachability;
    std::shared_ptr<MemoryPressurePort> memoryPressure;

    // The in-memory set, with path-text file references.
    static Platform inMemory(std::shared_ptr<InMemoryAudioOutput> audioOutput,
                             std::shared_ptr<InMemoryMIDISource> midiInput,
                             std::shared_ptr<StubConfinedProcess> confinedProcess,
                             std::shared_ptr<InMemoryReachability> reachability,
                             std::shared_ptr<InMemoryMemoryPressure> memoryPressure);
};

} // namespace ondrel::ports

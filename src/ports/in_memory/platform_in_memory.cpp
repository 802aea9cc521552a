#include "ports/in_memory/in_memory_audio_output.hpp"
#include "ports/in_memory/in_memory_midi_source.hpp"
#include "ports/in_memory/in_memory_notices.hpp"
#include "ports/in_memory/path_file_references.hpp"
#include "ports/in_memory/stub_confined_process.hpp"
#include "ports/platform.hpp"

namespace ondrel::ports {

Platform Platform::inMemory(std::shared_ptr<InMemoryAudioOutput> audioOutput,
                            std::shared_ptr<InMemoryMIDISource> midiInput,
                            std::shared_ptr<StubConfinedProcess> confinedProcess,
                            std::shared_ptr<InMemoryReachability> reachability,
                            std::shared_ptr<InMemoryMemoryPressure> memoryPressure) {
    return Platform{std::move(audioOutput),  std::move(midiInput),
                    std::move(confinedProcess), std::make_shared<PathFileReferences>(),
                    std::move(reachability), std::move(memoryPressure)};
}

} // namespace ondrel::ports

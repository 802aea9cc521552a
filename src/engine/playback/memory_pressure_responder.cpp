#include "engine/playback/memory_pressure_responder.hpp"

namespace ondrel::engine {

std::shared_ptr<MemoryPressureResponder> MemoryPressureResponder::make(const Runtime& runtime,
                                                                       ports::MemoryPressurePort& pressure,
                                                                       DropUnused dropUnused) {
    auto responder = std::make_shared<MemoryPressureResponder>(Passkey{}, std::move(dropUnused));
    std::weak_ptr<MemoryPressureResponder> weak = responder;
    responder->listener = StreamListener<ports::MemoryPressureNotice>(
        pressure.events(), runtime.main, [weak](ports::MemoryPressureNotice) {
            if (auto self = weak.lock()) {
                self->answer();
            }
        });
    return responder;
}

std::shared_ptr<MemoryPressureResponder> MemoryPressureResponder::make(const Runtime& runtime,
                                                                       ports::MemoryPressurePort& pressure,
                                                                       std::shared_ptr<playback::SFZProgramCache> cache) {
    return make(runtime, pressure, [cache = std::move(cache)] { return cache->dropIdlePrograms(); });
}

MemoryPressureResponder::MemoryPressureResponder(Passkey, DropUnused dropUnused) : dropUnused(std::move(dropUnused)) {}

MemoryPressureResponder::~MemoryPressureResponder() { stop(); }

void MemoryPressureResponder::stop() { listener.stop(); }

void MemoryPressureResponder::answer() {
    lastDropped_ = dropUnused ? dropUnused() : 0;
    ++reports_;
    if (onAnswer) {
        onAnswer(lastDropped_);
    }
}

} // namespace ondrel::engine

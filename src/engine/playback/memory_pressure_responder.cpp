#include "engine/playback/memory_pressure_responder.hpp"

namespace ondrel::engine {

std::shared_ptr<MemoryPressureResponder> MemoryPressureResponder::make(const Runtime& runtime,
                                                                       ports::MemoryPressurePort& pressure,
                                                                       DropUnused dropUnused) {
    auto responder = std::make_shared<MemoryPressureResponder>(Passkey{}, std::move(dropUnused));
    std::weak_ptr<MemoryPressureResponder> weak = responder;
    // The stream waits on a thread of its own; each notice is answered on the main queue.
    responder->listener = std::jthread([stream = pressure.events(), main = runtime.main, weak,
                                        task = responder->task](std::stop_token stop) mutable {
        while (stream.next(stop)) {
            main->post([weak, task] {
                auto self = weak.lock();
                if (self && !task.isCancelled()) {
                    self->answer();
                }
            });
        }
    });
    return responder;
}

MemoryPressureResponder::MemoryPressureResponder(Passkey, DropUnused dropUnused) : dropUnused(std::move(dropUnused)) {}

MemoryPressureResponder::~MemoryPressureResponder() { stop(); }

void MemoryPressureResponder::stop() {
    task.cancel();
    if (listener.joinable()) {
        listener.request_stop();
        listener.join();
    }
}

void MemoryPressureResponder::answer() {
    lastDropped_ = dropUnused ? dropUnused() : 0;
    ++reports_;
    if (onAnswer) {
        onAnswer(lastDropped_);
    }
}

} // namespace ondrel::engine

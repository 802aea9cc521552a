#pragma once

// Gives memory back when the system runs short: on every memory-pressure notice, the shared
// cache of decoded sample programs drops every program no player is using.

#include "engine/runtime/runtime.hpp"
#include "engine/runtime/stream_listener.hpp"
#include "playback/sfz_program_cache.hpp"
#include "ports/notice_ports.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace ondrel::engine {

class MemoryPressureResponder : public std::enable_shared_from_this<MemoryPressureResponder> {
    struct Passkey {};

public:
    // Drops the cached programs nobody uses and answers how many went (the sample program
    // cache's own operation; it locks for itself).
    using DropUnused = std::function<std::int64_t()>;

    // Asks the port for a notice stream at once and starts listening. Notices arrive on the
    // main queue; the port itself is not kept.
    static std::shared_ptr<MemoryPressureResponder> make(const Runtime& runtime, ports::MemoryPressurePort& pressure,
                                                         DropUnused dropUnused);
    // The same over a sample program cache, which drops its idle programs.
    static std::shared_ptr<MemoryPressureResponder> make(const Runtime& runtime, ports::MemoryPressurePort& pressure,
                                                         std::shared_ptr<playback::SFZProgramCache> cache);
    MemoryPressureResponder(Passkey, DropUnused dropUnused);
    ~MemoryPressureResponder();
    MemoryPressureResponder(const MemoryPressureResponder&) = delete;
    MemoryPressureResponder& operator=(const MemoryPressureResponder&) = delete;

    // Stops listening; later notices are not handled and the stream is released.
    void stop();

    std::int64_t lastDropped() const { return lastDropped_; }
    std::int64_t reports() const { return reports_; }
    // Called on the main thread after each notice with the number dropped.
    std::function<void(std::int64_t dropped)> onAnswer;

private:
    void answer();

    DropUnused dropUnused;
    std::int64_t lastDropped_ = 0;
    std::int64_t reports_ = 0;
    StreamListener<ports::MemoryPressureNotice> listener;
};

} // namespace ondrel::engine

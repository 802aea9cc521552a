#pragma once

#include "ports/notice_ports.hpp"
#include "sketch/model/uuid.hpp"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace ondrel::ports {

// Memory that is never short: its streams never yield and never finish.
class NeverMemoryPressure : public MemoryPressurePort {
public:
    AsyncStream<MemoryPressureNotice> events() override;
};

// Memory-pressure notices sent by hand, for tests. Usable from any thread.
class InMemoryMemoryPressure : public MemoryPressurePort {
public:
    InMemoryMemoryPressure();

    // A new stream, registered until its consumer ends it.
    AsyncStream<MemoryPressureNotice> events() override;
    // The number of streams registered now.
    std::size_t listenerCount() const;
    // One notice to every registered stream.
    void signal();

private:
    struct Shared {
        std::mutex lock;
        std::map<sketch::UUID, AsyncStream<MemoryPressureNotice>::Continuation> listeners;
    };
    std::shared_ptr<Shared> shared;
};

// A network that is always there: `updates()` yields true once.
class AlwaysOnlineReachability : public ReachabilityPort {
public:
    bool isOnline() override { return true; }
    AsyncStream<bool> updates() override;
};

// A network state set by hand, for tests. Usable from any thread.
class InMemoryReachability : public ReachabilityPort {
public:
    explicit InMemoryReachability(bool online);

    bool isOnline() override;
    // A new stream that first yields the current state.
    AsyncStream<bool> updates() override;
    // Stores a new state and yields it to every registered stream; the current state again
    // changes nothing and yields nothing.
    void setOnline(bool online);

private:
    struct Shared {
        std::mutex lock;
        bool online = false;
        std::map<sketch::UUID, AsyncStream<bool>::Continuation> listeners;
    };
    std::shared_ptr<Shared> shared;
};

} // namespace ondrel::ports

#pragma once

#include "ports/async_stream.hpp"

namespace ondrel::ports {

// One notice that memory is short; notices carry no level.
struct MemoryPressureNotice {
    bool operator==(const MemoryPressureNotice&) const = default;
};

// Memory-pressure notices. A thread-free port: callable from any thread.
class MemoryPressurePort {
public:
    virtual ~MemoryPressurePort() = default;

    // A new, independent stream with its own source behind it: one element per notice from
    // now on. It never finishes by itself and releases its source when its consumer ends it.
    virtual AsyncStream<MemoryPressureNotice> events() = 0;
};

// Whether the network can be reached. A thread-free port: callable from any thread.
class ReachabilityPort {
public:
    virtual ~ReachabilityPort() = default;

    // The state as last reported by the platform.
    virtual bool isOnline() = 0;
    // A new stream: first the state at the moment of the call, then the new state on each
    // change. It never finishes by itself and is unregistered when its consumer ends it.
    virtual AsyncStream<bool> updates() = 0;
};

} // namespace ondrel::ports

#include "ports/in_memory/in_memory_notices.hpp"

#include <vector>

namespace ondrel::ports {

namespace {

// Enters a stream's continuation under a fresh ID (the registry's lock is held by the
// caller); the stream's end removes it again. The handler holds the registry weakly, so a
// stream that outlives its port ends quietly. The handler cannot run here: the consumer has
// not been handed the stream yet.
template <typename Shared, typename Continuation>
void enterNoticeListener(const std::shared_ptr<Shared>& shared, const Continuation& continuation) {
    const sketch::UUID id = sketch::UUID::make();
    shared->listeners.emplace(id, continuation);
    std::weak_ptr<Shared> weak = shared;
    continuation.setOnTermination([weak, id] {
        if (auto alive = weak.lock()) {
            std::lock_guard guard(alive->lock);
            alive->listeners.erase(id);
        }
    });
}

template <typename Map>
auto noticeListenerSnapshot(const Map& listeners) {
    std::vector<typename Map::mapped_type> snapshot;
    snapshot.reserve(listeners.size());
    for (const auto& entry : listeners) {
        snapshot.push_back(entry.second);
    }
    return snapshot;
}

} // namespace

AsyncStream<MemoryPressureNotice> NeverMemoryPressure::events() {
    return AsyncStream<MemoryPressureNotice>::makeStream().first;
}

InMemoryMemoryPressure::InMemoryMemoryPressure() : shared(std::make_shared<Shared>()) {}

AsyncStream<MemoryPressureNotice> InMemoryMemoryPressure::events() {
    auto [stream, continuation] = AsyncStream<MemoryPressureNotice>::makeStream();
    std::lock_guard guard(shared->lock);
    enterNoticeListener(shared, continuation);
    return std::move(stream);
}

std::size_t InMemoryMemoryPressure::listenerCount() const {
    std::lock_guard guard(shared->lock);
    return shared->listeners.size();
}

void InMemoryMemoryPressure::signal() {
    std::vector<AsyncStream<MemoryPressureNotice>::Continuation> snapshot;
    {
        std::lock_guard guard(shared->lock);
        snapshot = noticeListenerSnapshot(shared->listeners);
    }
    for (const auto& continuation : snapshot) {
        continuation.yield(MemoryPressureNotice{});
    }
}

AsyncStream<bool> AlwaysOnlineReachability::updates() {
    auto [stream, continuation] = AsyncStream<bool>::makeStream();
    continuation.yield(true);
    return std::move(stream);
}

InMemoryReachability::InMemoryReachability(bool online) : shared(std::make_shared<Shared>()) {
    shared->online = online;
}

bool InMemoryReachability::isOnline() {
    std::lock_guard guard(shared->lock);
    return shared->online;
}

AsyncStream<bool> InMemoryReachability::updates() {
    auto [stream, continuation] = AsyncStream<bool>::makeStream();
    bool online = false;
    {
        std::lock_guard guard(shared->lock);
        enterNoticeListener(shared, continuation);
        online = shared->online;
    }
    continuation.yield(online);
    return std::move(stream);
}

void InMemoryReachability::setOnline(bool online) {
    std::vector<AsyncStream<bool>::Continuation> snapshot;
    {
        std::lock_guard guard(shared->lock);
        if (shared->online == online) {
            return;
        }
        shared->online = online;
        snapshot = noticeListenerSnapshot(shared->listeners);
    }
    for (const auto& continuation : snapshot) {
        continuation.yield(online);
    }
}

} // namespace ondrel::ports

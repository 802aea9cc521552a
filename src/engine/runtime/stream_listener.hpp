#pragma once

// Listens to an asynchronous stream of notices for a model on the main thread: a thread of
// its own waits for each value and hands it to the main queue. Ending the listener (stop or
// destruction) ends the stream, which lets its producer unregister.

#include "ports/async_stream.hpp"
#include "ports/main_queue.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

namespace ondrel::engine {

template <typename T>
class StreamListener {
public:
    StreamListener() = default;
    // `onMain` runs on the main queue for each value, in order, until the listener stops.
    StreamListener(ports::AsyncStream<T> stream, std::shared_ptr<ports::MainQueue> main,
                   std::function<void(T)> onMain)
        : active(std::make_shared<std::atomic<bool>>(true)) {
        thread = std::jthread([stream = std::move(stream), main = std::move(main), onMain = std::move(onMain),
                               active = active](std::stop_token stop) mutable {
            while (auto value = stream.next(stop)) {
                main->post([onMain, active, value = std::move(*value)]() mutable {
                    if (active->load()) {
                        onMain(std::move(value));
                    }
                });
            }
        });
    }
    StreamListener(StreamListener&&) noexcept = default;
    StreamListener& operator=(StreamListener&& other) noexcept {
        if (this != &other) {
            stop();
            active = std::move(other.active);
            thread = std::move(other.thread);
        }
        return *this;
    }
    StreamListener(const StreamListener&) = delete;
    StreamListener& operator=(const StreamListener&) = delete;
    ~StreamListener() { stop(); }

    // No value is handed on after this returns, and the stream has been released.
    void stop() {
        if (active) {
            active->store(false);
        }
        if (thread.joinable()) {
            thread.request_stop();
            thread.join();
        }
    }

private:
    std::shared_ptr<std::atomic<bool>> active;
    std::jthread thread;
};

} // namespace ondrel::engine

#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace ondrel::ports {

// Values that arrive over time, handed by a producer (through the stream's continuation) to
// one consumer. The stream buffers without limit and never finishes by itself: it ends when
// its consumer stops reading it (`cancel()` or destruction), which runs the producer's
// termination handler once so that the producer can unregister. Both sides may be used from
// any thread.
template <typename T>
class AsyncStream {
    struct State {
        std::mutex lock;
        std::condition_variable_any arrived;
        std::deque<T> buffer;
        bool terminated = false;
        std::function<void()> onTermination;
    };

public:
    // The producer's side. Copies share the stream.
    class Continuation {
    public:
        // Appends a value for the consumer; ignored once the consumer has ended the stream.
        void yield(T value) const {
            {
                std::lock_guard guard(state->lock);
                if (state->terminated) {
                    return;
                }
                state->buffer.push_back(std::move(value));
            }
            state->arrived.notify_all();
        }

        // The handler that runs once when the consumer ends the stream; when it already has,
        // the handler runs at once.
        void setOnTermination(std::function<void()> handler) const {
            {
                std::lock_guard guard(state->lock);
                if (!state->terminated) {
                    state->onTermination = std::move(handler);
                    return;
                }
            }
            if (handler) {
                handler();
            }
        }

        bool isTerminated() const {
            std::lock_guard guard(state->lock);
            return state->terminated;
        }

    private:
        friend class AsyncStream;
        explicit Continuation(std::shared_ptr<State> shared) : state(std::move(shared)) {}
        std::shared_ptr<State> state;
    };

    // A new, empty stream and the continuation that feeds it.
    static std::pair<AsyncStream, Continuation> makeStream() {
        auto shared = std::make_shared<State>();
        return {AsyncStream(shared), Continuation(shared)};
    }

    AsyncStream(AsyncStream&& other) noexcept : state(std::move(other.state)) {}
    AsyncStream& operator=(AsyncStream&& other) noexcept {
        if (this != &other) {
            cancel();
            state = std::move(other.state);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    ~AsyncStream() { cancel(); }

    // The next buffered value, or none when nothing is waiting; never blocks.
    std::optional<T> tryNext() {
        if (!state) {
            return std::nullopt;
        }
        std::lock_guard guard(state->lock);
        return popLocked();
    }

    // Waits for the next value; none when the stream was ended or `stop` was requested first.
    std::optional<T> next(std::stop_token stop = {}) {
        if (!state) {
            return std::nullopt;
        }
        std::unique_lock guard(state->lock);
        state->arrived.wait(guard, stop,
                            [this] { return state->terminated || !state->buffer.empty(); });
        return popLocked();
    }

    // The consumer stops reading: buffered values are dropped, later ones are ignored and the
    // producer's termination handler runs (outside the stream's lock).
    void cancel() {
        if (!state) {
            return;
        }
        std::function<void()> handler;
        {
            std::lock_guard guard(state->lock);
            if (state->terminated) {
                return;
            }
            state->terminated = true;
            state->buffer.clear();
            handler = std::move(state->onTermination);
            state->onTermination = nullptr;
        }
        state->arrived.notify_all();
        if (handler) {
            handler();
        }
    }

private:
    explicit AsyncStream(std::shared_ptr<State> shared) : state(std::move(shared)) {}

    std::optional<T> popLocked() {
        if (state->terminated || state->buffer.empty()) {
            return std::nullopt;
        }
        T value = std::move(state->buffer.front());
        state->buffer.pop_front();
        return value;
    }

    std::shared_ptr<State> state;
};

} // namespace ondrel::ports

#pragma once

// What the engine's models run on: the main queue they live on, the runner for work done
// away from it and the clock they wait on. The application hands its real ones; tests hand
// the manual ones and drive them by hand.

#include "ports/clock.hpp"
#include "ports/main_queue.hpp"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace ondrel::engine {

struct Runtime {
    using Date = std::chrono::system_clock::time_point;

    std::shared_ptr<ports::MainQueue> main;
    std::shared_ptr<ports::WorkRunner> background;
    std::shared_ptr<ports::Clock> clock;
    // The calendar date and time for records (activity entries).
    std::function<Date()> date = [] { return std::chrono::system_clock::now(); };
};

// A duration as the clock's seconds.
inline double clockSeconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double>(duration).count();
}

// A piece of asynchronous work that can be withdrawn. Withdrawing only asks: the work looks
// at its token at its next step and then ends without a result. Copies share the request.
class TaskHandle {
public:
    TaskHandle() = default;

    void cancel() { source.request_stop(); }
    bool isCancelled() const { return source.stop_requested(); }
    std::stop_token token() const { return source.get_token(); }

    bool operator==(const TaskHandle& other) const { return source == other.source; }

private:
    std::stop_source source;
};

// The outcome of work done away from the main thread: its value, or the error it threw.
template <typename T>
struct Attempt {
    std::optional<T> value;
    std::exception_ptr error;

    bool succeeded() const { return value.has_value(); }
};

// Runs `work` on the background runner and hands what it gives (or throws) to `deliver` on
// the main queue.
template <typename Work, typename Deliver>
void runOffMain(const Runtime& runtime, Work work, Deliver deliver) {
    using Value = std::decay_t<std::invoke_result_t<Work&>>;
    runtime.background->run([main = runtime.main, work = std::move(work), deliver = std::move(deliver)]() mutable {
        Attempt<Value> attempt;
        try {
            attempt.value.emplace(work());
        } catch (...) {
            attempt.error = std::current_exception();
        }
        main->post([deliver = std::move(deliver), attempt = std::move(attempt)]() mutable {
            deliver(std::move(attempt));
        });
    });
}

} // namespace ondrel::engine

#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

namespace ondrel::ports {

// Time as the models see it: a monotonic clock for pauses and deadlines, the calendar date
// for records, and timers that call back on the main thread. Tests move a clock by hand.
class Clock {
public:
    using Instant = std::chrono::steady_clock::time_point;
    using Date = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    // The monotonic time now.
    virtual Instant now() const = 0;
    // The calendar date and time now.
    virtual Date date() const = 0;
    // Calls `work` on the main thread once `delay` has passed on this clock, unless a stop
    // was requested on `cancel` before then. A delay of zero or less waits for nothing but
    // still calls later, never inside this call. Called on the main thread.
    virtual void schedule(std::chrono::nanoseconds delay, std::stop_token cancel,
                          std::function<void()> work) = 0;

protected:
    Clock() = default;
    Clock(const Clock&) = default;
    Clock& operator=(const Clock&) = default;
};

} // namespace ondrel::ports

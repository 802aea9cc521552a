#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <vector>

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

// One piece of work a clock holds until its deadline; equal deadlines keep the order in
// which they were scheduled.
struct ScheduledWork {
    Clock::Instant deadline;
    std::uint64_t order = 0;
    std::stop_token cancel;
    std::function<void()> work;

    // The earliest work due at `by` (equal deadlines: the first scheduled); `timers.end()`
    // when none is.
    static std::vector<ScheduledWork>::iterator firstDue(std::vector<ScheduledWork>& timers, Clock::Instant by) {
        auto due = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->deadline <= by &&
                (due == timers.end() || it->deadline < due->deadline ||
                 (it->deadline == due->deadline && it->order < due->order))) {
                due = it;
            }
        }
        return due;
    }
};

} // namespace ondrel::ports

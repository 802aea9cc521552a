#pragma once

#include <functional>
#include <memory>

namespace ondrel::ports {

// The continuous clock of the main thread: the time, and jobs that run on the main thread
// after a delay (timers of playback, rest timers, retries).
class Clock {
public:
    class Timer {
    public:
        virtual ~Timer() = default;
        // The job will not run (when it has not run yet). Main thread.
        virtual void cancel() = 0;
    };

    virtual ~Clock() = default;
    // Seconds since an arbitrary start; it never goes back, also while the machine sleeps.
    virtual double now() const = 0;
    // Runs the job on the main thread once `seconds` have passed, unless cancelled first.
    virtual std::shared_ptr<Timer> after(double seconds, std::function<void()> job) = 0;

protected:
    Clock() = default;
    Clock(const Clock&) = default;
    Clock& operator=(const Clock&) = default;
};

} // namespace ondrel::ports

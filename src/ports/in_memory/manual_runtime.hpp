#pragma once

#include "ports/background_runner.hpp"
#include "ports/clock.hpp"
#include "ports/main_queue.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace ondrel::ports {

// A main queue run by hand, for tests: posted work waits until the test runs it on its own
// thread, which plays the main thread. `post` may be called from any thread.
class ManualMainQueue : public MainQueue {
public:
    void post(std::function<void()> work) override;

    // Runs the oldest posted work; false when nothing waits.
    bool runOne();
    // Runs posted work, including work posted meanwhile, until nothing waits; answers how
    // many were run.
    std::size_t runUntilIdle();
    // Waits until work has been posted (by another thread), at most `limit`, then runs the
    // oldest; false when none came in time. For work that a thread of the test's own making
    // posts, where there is nothing to run by hand.
    bool waitAndRunOne(std::chrono::nanoseconds limit);
    std::size_t pending() const;

private:
    mutable std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::function<void()>> queue;
};

// Background work run by hand, for tests: nothing runs until the test says so, on the
// test's own thread, so the order of background results is the test's to choose.
class ManualBackground : public BackgroundRunner {
public:
    void run(std::function<void()> work) override;

    // Runs the oldest waiting work; false when nothing waits.
    bool runOne();
    // Runs waiting work, including work submitted meanwhile, until nothing waits.
    std::size_t runAll();
    std::size_t pending() const;

private:
    mutable std::mutex lock;
    std::deque<std::function<void()>> queue;
};

// A clock that moves only when the test moves it. Timers fire on the test's thread, inside
// `advance`, in deadline order (equal deadlines in the order they were scheduled).
class ManualClock : public Clock {
public:
    ManualClock();

    Instant now() const override { return current; }
    Date date() const override { return currentDate; }
    void schedule(std::chrono::nanoseconds delay, std::stop_token cancel,
                  std::function<void()> work) override;

    // Moves time forward by `by`, firing every timer that falls due on the way (also timers
    // that fired timers schedule, when they fall due in time). Time stands at each timer's
    // deadline while it runs.
    void advance(std::chrono::nanoseconds by);
    // The timers still waiting that were not cancelled.
    std::size_t pendingTimers() const;
    // The delays of the timers scheduled so far, in scheduling order, cancelled ones too.
    const std::vector<std::chrono::nanoseconds>& scheduledDelays() const { return delays; }

private:
    struct Timer {
        Instant deadline;
        std::uint64_t order = 0;
        std::stop_token cancel;
        std::function<void()> work;
    };

    Instant current;
    Date currentDate;
    std::uint64_t nextOrder = 0;
    std::vector<Timer> timers;
    std::vector<std::chrono::nanoseconds> delays;
};

} // namespace ondrel::ports

#pragma once

#include "ports/background_runner.hpp"
#include "ports/clock.hpp"
#include "ports/main_queue.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace ondrel::ports {

// Work that waits in order until a test runs it, on the test's own thread. Submitting may
// happen on any thread.
class ManualWorkQueue {
public:
    void submit(std::function<void()> work);
    // Runs the oldest waiting work; false when nothing waits.
    bool runOne();
    // Runs waiting work, including work submitted meanwhile, until nothing waits; answers
    // how many were run.
    std::size_t runUntilIdle();
    // Waits until work has been submitted (by another thread), at most `limit`, then runs
    // the oldest; false when none came in time.
    bool waitAndRunOne(std::chrono::nanoseconds limit);
    std::size_t pending() const;

private:
    mutable std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::function<void()>> queue;
};

// A main queue run by hand, for tests: posted work waits until the test runs it on its own
// thread, which plays the main thread. `post` may be called from any thread.
class ManualMainQueue : public MainQueue, public ManualWorkQueue {
public:
    void post(std::function<void()> work) override { submit(std::move(work)); }
};

// Background work run by hand, for tests: nothing runs until the test says so, on the
// test's own thread, so the order of background results is the test's to choose.
class ManualBackground : public BackgroundRunner, public ManualWorkQueue {
public:
    void run(std::function<void()> work) override { submit(std::move(work)); }
    // Runs waiting work, including work submitted meanwhile, until nothing waits.
    std::size_t runAll() { return runUntilIdle(); }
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
    Instant current;
    Date currentDate;
    std::uint64_t nextOrder = 0;
    std::vector<ScheduledWork> timers;
    std::vector<std::chrono::nanoseconds> delays;
};

} // namespace ondrel::ports

#include "ports/in_memory/manual_runtime.hpp"

#include <algorithm>
#include <utility>

namespace ondrel::ports {

void ManualWorkQueue::submit(std::function<void()> work) {
    {
        std::lock_guard guard(lock);
        queue.push_back(std::move(work));
    }
    arrived.notify_all();
}

bool ManualWorkQueue::runOne() {
    std::function<void()> work;
    {
        std::lock_guard guard(lock);
        if (queue.empty()) {
            return false;
        }
        work = std::move(queue.front());
        queue.pop_front();
    }
    if (work) {
        work();
    }
    return true;
}

std::size_t ManualWorkQueue::runUntilIdle() {
    std::size_t count = 0;
    while (runOne()) {
        ++count;
    }
    return count;
}

bool ManualWorkQueue::waitAndRunOne(std::chrono::nanoseconds limit) {
    {
        std::unique_lock guard(lock);
        if (!arrived.wait_for(guard, limit, [this] { return !queue.empty(); })) {
            return false;
        }
    }
    return runOne();
}

std::size_t ManualWorkQueue::pending() const {
    std::lock_guard guard(lock);
    return queue.size();
}

// A fixed, arbitrary calendar date (2025-03-01 12:00 UTC) so that records made in tests
// carry a known time.
ManualClock::ManualClock()
    : current(std::chrono::steady_clock::time_point(std::chrono::hours(1))),
      currentDate(std::chrono::system_clock::time_point(std::chrono::seconds(1740830400))) {}

void ManualClock::schedule(std::chrono::nanoseconds delay, std::stop_token cancel,
                           std::function<void()> work) {
    delays.push_back(delay);
    const std::chrono::nanoseconds wait = std::max(delay, std::chrono::nanoseconds(0));
    timers.push_back(ScheduledWork{current + wait, nextOrder++, std::move(cancel), std::move(work)});
}

void ManualClock::advance(std::chrono::nanoseconds by) {
    const Instant target = current + std::max(by, std::chrono::nanoseconds(0));
    for (;;) {
        const auto due = ScheduledWork::firstDue(timers, target);
        if (due == timers.end()) {
            break;
        }
        ScheduledWork timer = std::move(*due);
        timers.erase(due);
        const std::chrono::nanoseconds moved = timer.deadline - current;
        current = timer.deadline;
        currentDate += std::chrono::duration_cast<Date::duration>(moved);
        if (!timer.cancel.stop_requested() && timer.work) {
            timer.work();
        }
    }
    currentDate += std::chrono::duration_cast<Date::duration>(target - current);
    current = target;
}

std::size_t ManualClock::pendingTimers() const {
    return static_cast<std::size_t>(std::count_if(timers.begin(), timers.end(), [](const ScheduledWork& timer) {
        return !timer.cancel.stop_requested();
    }));
}

} // namespace ondrel::ports

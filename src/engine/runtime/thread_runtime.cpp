#include "engine/runtime/thread_runtime.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

namespace ondrel::engine {

void LoopMainQueue::post(std::function<void()> work) {
    {
        std::lock_guard guard(lock);
        queue.push_back(std::move(work));
    }
    arrived.notify_all();
}

void LoopMainQueue::run() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock guard(lock);
            arrived.wait(guard, [this] { return quitting || !queue.empty(); });
            if (quitting) {
                quitting = false;
                return;
            }
            work = std::move(queue.front());
            queue.pop_front();
        }
        if (work) {
            work();
        }
    }
}

void LoopMainQueue::quit() {
    {
        std::lock_guard guard(lock);
        quitting = true;
    }
    arrived.notify_all();
}

std::size_t LoopMainQueue::runUntilIdle() {
    std::size_t count = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard guard(lock);
            if (queue.empty()) {
                return count;
            }
            work = std::move(queue.front());
            queue.pop_front();
        }
        if (work) {
            work();
        }
        ++count;
    }
}

ThreadBackground::ThreadBackground(std::size_t threads) {
    const std::size_t count = std::max<std::size_t>(threads, 1);
    workers.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        workers.emplace_back([this](std::stop_token stop) { serve(stop); });
    }
}

ThreadBackground::~ThreadBackground() {
    for (auto& worker : workers) {
        worker.request_stop();
    }
    arrived.notify_all();
    workers.clear();
}

void ThreadBackground::run(std::function<void()> work) {
    {
        std::lock_guard guard(lock);
        queue.push_back(std::move(work));
    }
    arrived.notify_one();
}

void ThreadBackground::serve(std::stop_token stop) {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock guard(lock);
            if (!arrived.wait(guard, stop, [this] { return !queue.empty(); })) {
                return;
            }
            work = std::move(queue.front());
            queue.pop_front();
        }
        if (work) {
            work();
        }
    }
}

// A timer's cancellation, read by the clock's thread and the main queue.
struct SystemClock::WaitingTimer : ports::Clock::Timer {
    std::atomic<bool> cancelled = false;
    void cancel() override { cancelled = true; }
};

SystemClock::SystemClock(std::shared_ptr<ports::MainQueue> main)
    : main(std::move(main)), start(std::chrono::steady_clock::now()),
      thread([this](std::stop_token stop) { serve(stop); }) {}

SystemClock::~SystemClock() {
    thread.request_stop();
    changed.notify_all();
}

double SystemClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::shared_ptr<ports::Clock::Timer> SystemClock::after(double seconds, std::function<void()> job) {
    auto timer = std::make_shared<WaitingTimer>();
    {
        std::lock_guard guard(lock);
        const auto wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds > 0 ? seconds : 0));
        timers.push_back(Entry{std::chrono::steady_clock::now() + wait, nextOrder++, timer, std::move(job)});
    }
    changed.notify_all();
    return timer;
}

void SystemClock::serve(std::stop_token stop) {
    std::unique_lock guard(lock);
    while (!stop.stop_requested()) {
        std::erase_if(timers, [](const Entry& entry) { return entry.timer->cancelled.load(); });
        if (timers.empty()) {
            changed.wait(guard, stop, [this] { return !timers.empty(); });
            continue;
        }
        const auto first = std::min_element(timers.begin(), timers.end(), [](const Entry& a, const Entry& b) {
            return a.deadline < b.deadline || (a.deadline == b.deadline && a.order < b.order);
        });
        if (first->deadline > std::chrono::steady_clock::now()) {
            const auto deadline = first->deadline;
            const std::size_t count = timers.size();
            changed.wait_until(guard, stop, deadline, [this, count] { return timers.size() != count; });
            continue;
        }
        Entry due = std::move(*first);
        timers.erase(first);
        main->post([timer = due.timer, job = std::move(due.job)] {
            if (!timer->cancelled.load() && job) {
                job();
            }
        });
    }
}

} // namespace ondrel::engine

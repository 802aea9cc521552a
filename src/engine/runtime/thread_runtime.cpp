#include "engine/runtime/thread_runtime.hpp"

#include <algorithm>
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

SystemClock::SystemClock(std::shared_ptr<ports::MainQueue> main)
    : main(std::move(main)), thread([this](std::stop_token stop) { serve(stop); }) {}

SystemClock::~SystemClock() {
    thread.request_stop();
    changed.notify_all();
}

ports::Clock::Instant SystemClock::now() const { return std::chrono::steady_clock::now(); }

ports::Clock::Date SystemClock::date() const { return std::chrono::system_clock::now(); }

void SystemClock::schedule(std::chrono::nanoseconds delay, std::stop_token cancel,
                           std::function<void()> work) {
    {
        std::lock_guard guard(lock);
        const auto wait = std::max(delay, std::chrono::nanoseconds(0));
        timers.push_back(ports::ScheduledWork{now() + wait, nextOrder++, std::move(cancel), std::move(work)});
    }
    changed.notify_all();
}

void SystemClock::serve(std::stop_token stop) {
    std::unique_lock guard(lock);
    while (!stop.stop_requested()) {
        std::erase_if(timers, [](const ports::ScheduledWork& timer) { return timer.cancel.stop_requested(); });
        if (timers.empty()) {
            changed.wait(guard, stop, [this] { return !timers.empty(); });
            continue;
        }
        const auto first = ports::ScheduledWork::firstDue(timers, Instant::max());
        if (first->deadline > now()) {
            const Instant deadline = first->deadline;
            const std::size_t count = timers.size();
            changed.wait_until(guard, stop, deadline,
                               [this, count] { return timers.size() != count; });
            continue;
        }
        ports::ScheduledWork due = std::move(*first);
        timers.erase(first);
        main->post([cancel = due.cancel, work = std::move(due.work)] {
            if (!cancel.stop_requested() && work) {
                work();
            }
        });
    }
}

} // namespace ondrel::engine

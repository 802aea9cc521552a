#pragma once

// The real runtime for programs without an event loop of their own (the headless engine,
// tools): a main queue served by a plain loop, a pool of background threads and the system
// clock with a timer thread.

#include "ports/clock.hpp"
#include "ports/main_queue.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ondrel::engine {

// A main queue whose work runs on the thread that calls `run()` (or `runUntilIdle()`).
class LoopMainQueue : public ports::MainQueue {
public:
    void post(std::function<void()> work) override;

    // Runs posted work as it comes until `quit()`.
    void run();
    // Ends `run()` once the work running now is done; callable from any thread.
    void quit();
    // Runs what is waiting, including work posted meanwhile, and returns when nothing waits.
    std::size_t runUntilIdle();

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::function<void()>> queue;
    bool quitting = false;
};

// A fixed number of worker threads. Work still waiting when the pool is destroyed is
// dropped; work that runs is finished first.
class ThreadBackground : public ports::WorkRunner {
public:
    explicit ThreadBackground(std::size_t threads = 2);
    ~ThreadBackground() override;
    ThreadBackground(const ThreadBackground&) = delete;
    ThreadBackground& operator=(const ThreadBackground&) = delete;

    void run(std::function<void()> work) override;

private:
    void serve(std::stop_token stop);

    std::mutex lock;
    std::condition_variable_any arrived;
    std::deque<std::function<void()>> queue;
    std::vector<std::jthread> workers;
};

// The system's monotonic clock; timers wait on a thread of their own and run their jobs
// through the main queue.
class SystemClock : public ports::Clock {
public:
    explicit SystemClock(std::shared_ptr<ports::MainQueue> main);
    ~SystemClock() override;
    SystemClock(const SystemClock&) = delete;
    SystemClock& operator=(const SystemClock&) = delete;

    double now() const override;
    std::shared_ptr<Timer> after(double seconds, std::function<void()> job) override;

private:
    struct WaitingTimer;
    struct Entry {
        std::chrono::steady_clock::time_point deadline;
        std::uint64_t order = 0;
        std::shared_ptr<WaitingTimer> timer;
        std::function<void()> job;
    };

    void serve(std::stop_token stop);

    std::shared_ptr<ports::MainQueue> main;
    std::chrono::steady_clock::time_point start;
    std::mutex lock;
    std::condition_variable_any changed;
    std::vector<Entry> timers;
    std::uint64_t nextOrder = 0;
    std::jthread thread;
};

} // namespace ondrel::engine

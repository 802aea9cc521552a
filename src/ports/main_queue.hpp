#pragma once

#include <functional>

namespace ondrel::ports {

// The main thread's queue: work handed to it runs later, one job after another, on the main
// thread (the application's event loop, a plain loop in the headless engine, by hand in tests).
class MainQueue {
public:
    virtual ~MainQueue() = default;
    // May be called from any thread.
    virtual void post(std::function<void()> job) = 0;

protected:
    MainQueue() = default;
    MainQueue(const MainQueue&) = default;
    MainQueue& operator=(const MainQueue&) = default;
};

// Runs work away from the main thread (bank loads, background builds, decoding ahead).
class WorkRunner {
public:
    virtual ~WorkRunner() = default;
    // May be called from any thread; the work must not touch main-thread state.
    virtual void run(std::function<void()> work) = 0;

protected:
    WorkRunner() = default;
    WorkRunner(const WorkRunner&) = default;
    WorkRunner& operator=(const WorkRunner&) = default;
};

} // namespace ondrel::ports

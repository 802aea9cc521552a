#pragma once

#include <functional>

namespace ondrel::ports {

// The thread the application's models live on, seen as a queue of work: the event loop of
// the application, a plain loop in the headless program, a queue run by hand in tests.
class MainQueue {
public:
    virtual ~MainQueue() = default;

    // Runs `work` on the main thread after everything posted before it. Callable from any
    // thread; never runs `work` inside the call.
    virtual void post(std::function<void()> work) = 0;

protected:
    MainQueue() = default;
    MainQueue(const MainQueue&) = default;
    MainQueue& operator=(const MainQueue&) = default;
};

} // namespace ondrel::ports

#pragma once

#include <functional>

namespace ondrel::ports {

// Where work runs away from the main thread: reading a text, building a performance,
// writing an export. Work hands its results back through the main queue itself.
class BackgroundRunner {
public:
    virtual ~BackgroundRunner() = default;

    // Runs `work` on some other thread than the main thread, soon. Callable from any thread.
    virtual void run(std::function<void()> work) = 0;

protected:
    BackgroundRunner() = default;
    BackgroundRunner(const BackgroundRunner&) = default;
    BackgroundRunner& operator=(const BackgroundRunner&) = default;
};

} // namespace ondrel::ports

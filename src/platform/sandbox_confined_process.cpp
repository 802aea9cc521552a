#include "platform/sandbox_confined_process.hpp"

#include "platform/platform_resources.hpp"
#include "platform/reader_sandbox.hpp"
#include "platform/sandbox_support.hpp"
#include "platform/unique_fd.hpp"
#include "ports/cancellation.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace ondrel::platform {

using ports::ConfinedRunRequest;

namespace {

// Sleeps for `limit` on the boot-time clock, which keeps counting while the computer sleeps;
// true when the time ran out, false when `stop` came first.
bool sleepOnContinuousClock(std::chrono::nanoseconds limit, std::stop_token stop) {
    UniqueFd timer(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC));
    UniqueFd stopEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!timer.valid() || !stopEvent.valid()) {
        throw std::system_error(errno, std::generic_category(), "timer");
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(seconds.count());
    when.it_value.tv_nsec = static_cast<long>((limit - seconds).count());
    if (when.it_value.tv_sec <= 0 && when.it_value.tv_nsec <= 0) {
        when.it_value.tv_nsec = 1; // zero would disarm the timer
    }
    ::timerfd_settime(timer.get(), 0, &when, nullptr);
    std::stop_callback onStop(stop, [&stopEvent] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopEvent.get(), &one, sizeof one);
    });
    while (true) {
        pollfd watched[2] = {{timer.get(), POLLIN, 0}, {stopEvent.get(), POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "poll");
        }
        if (watched[1].revents != 0) {
            return false;
        }
        if (watched[0].revents != 0) {
            return true;
        }
    }
}

} // namespace

ports::ConfinedRunResult SandboxConfinedProcess::run(const ConfinedRunRequest& request,
                                                     std::stop_token stop) {
    if (!request.timeLimit) {
        return runWithoutLimit(request, stop);
    }
    const std::chrono::nanoseconds limit = *request.timeLimit;
    std::stop_source runStop;
    std::mutex lock;
    bool runEnded = false;
    bool timedOut = false;
    bool cancelled = false;

    std::stop_callback onCallerStop(stop, [&] {
        {
            std::lock_guard guard(lock);
            if (runEnded || timedOut) {
                return;
            }
            cancelled = true;
        }
        runStop.request_stop();
    });
    std::jthread timer([&](std::stop_token timerStop) {
        if (!sleepOnContinuousClock(limit, timerStop)) {
            return;
        }
        {
            std::lock_guard guard(lock);
            if (runEnded || cancelled) {
                return;
            }
            timedOut = true;
        }
        runStop.request_stop();
    });

    std::optional<ports::ConfinedRunResult> result;
    std::exception_ptr failure;
    try {
        result = runWithoutLimit(request, runStop.get_token());
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard guard(lock);
        runEnded = true;
    }
    timer.request_stop();
    timer.join();

    // Whichever finished first decides; the stopped run's own answer is dropped.
    if (timedOut) {
        throw ports::ConfinedRunTimeout(limit);
    }
    if (cancelled) {
        throw ports::CancellationError();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return *result;
}

ports::ConfinedRunResult SandboxConfinedProcess::runWithoutLimit(const ConfinedRunRequest& request,
                                                                 std::stop_token stop) const {
    if (request.purpose == ConfinedRunRequest::Purpose::scoreReading) {
        return ReaderSandbox(ReaderSandbox::defaultProfile(), userHomeFolder()).run(request, stop);
    }
    if (engraver && SandboxSupport::canonicalPath(request.program) ==
                        SandboxSupport::canonicalPath(engraver->program)) {
        return EngraverSandbox(*engraver, baseProfile).run(request, stop);
    }
    throw ports::ConfinedProcessRefusal("Ondrel runs only its own engraver on a file's code, and "
                                        "it is missing from this copy of Ondrel.");
}

} // namespace ondrel::platform

#pragma once

// A main queue, clock and work runner driven by hand: nothing happens until the test (or a
// headless caller on its one thread) runs what is pending or moves the clock on.

#include "ports/clock.hpp"
#include "ports/main_queue.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ondrel::ports {

// Jobs kept in order until they are run by hand.
class ManualJobList {
public:
    void add(std::function<void()> job) {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
    }

    // Runs jobs, also those added meanwhile, until none is left; how many ran.
    std::size_t runPending() {
        std::size_t ran = 0;
        while (true) {
            std::function<void()> job;
            {
                std::lock_guard guard(lock_);
                if (jobs_.empty()) return ran;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
            ++ran;
        }
    }

    std::size_t pending() const {
        std::lock_guard guard(lock_);
        return jobs_.size();
    }

private:
    mutable std::mutex lock_;
    std::deque<std::function<void()>> jobs_;
};

class ManualMainQueue final : public MainQueue {
public:
    void post(std::function<void()> job) override { jobs_.add(std::move(job)); }
    std::size_t runPending() { return jobs_.runPending(); }
    std::size_t pending() const { return jobs_.pending(); }

private:
    ManualJobList jobs_;
};

// Runs the work it is given only when asked, on the asking thread.
class ManualWorkRunner final : public WorkRunner {
public:
    void run(std::function<void()> work) override { jobs_.add(std::move(work)); }
    std::size_t runPending() { return jobs_.runPending(); }

private:
    ManualJobList jobs_;
};

// Runs work at once, on the calling thread.
class InlineWorkRunner final : public WorkRunner {
public:
    void run(std::function<void()> work) override { work(); }
};

// A clock that stands still until moved; due timers run in time order as it moves.
class ManualClock final : public Clock {
public:
    double now() const override { return now_; }

    std::shared_ptr<Timer> after(double seconds, std::function<void()> job) override {
        auto timer = std::make_shared<ManualTimer>();
        pending_.push_back({now_ + std::max(seconds, 0.0), sequence_++, timer, std::move(job)});
        return timer;
    }

    // Moves the time on, running every timer that falls due on the way (at its own time).
    void advance(double seconds) {
        const double target = now_ + std::max(seconds, 0.0);
        while (true) {
            auto due = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
            });
            if (due == pending_.end() || due->due > target) break;
            Pending fired = std::move(*due);
            pending_.erase(due);
            now_ = std::max(now_, fired.due);
            if (!fired.timer->cancelled) fired.job();
        }
        now_ = target;
    }

    // Timers that are neither cancelled nor run yet.
    std::size_t scheduled() const {
        return static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(),
                                                      [](const Pending& p) { return !p.timer->cancelled; }));
    }

private:
    struct ManualTimer final : Timer {
        bool cancelled = false;
        void cancel() override { cancelled = true; }
    };
    struct Pending {
        double due = 0;
        std::uint64_t sequence = 0;
        std::shared_ptr<ManualTimer> timer;
        std::function<void()> job;
    };

    double now_ = 0;
    std::uint64_t sequence_ = 0;
    std::vector<Pending> pending_;
};

} // namespace ondrel::ports

#pragma once

// A playback engine double that notes every call and finishes its asynchronous work only
// when the test says so, and an instrument library that builds performances by a rule.

#include "ports/playback_driving.hpp"

#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace ondrel::engine {

class FakePlaybackEngine : public ports::PlaybackDriving {
public:
    struct Pending {
        sketch::Performance performance;
        double shift = 0;
        std::stop_token stop;
        ports::PlaybackCompletion done;
    };

    void prepare(const sketch::Performance& performance, std::stop_token stop, ports::PlaybackCompletion done) override {
        calls.push_back("prepare");
        preparations.push_back(Pending{performance, 0, std::move(stop), std::move(done)});
    }
    void start(double at) override {
        calls.push_back("start " + std::to_string(at));
        if (startError) {
            std::rethrow_exception(startError);
        }
        at_ = at;
    }
    void stop() override { calls.push_back("stop"); }
    void reschedule(double shiftedBy, std::stop_token stop, ports::PlaybackCompletion done) override {
        calls.push_back("reschedule");
        reschedules.push_back(Pending{{}, shiftedBy, std::move(stop), std::move(done)});
    }
    double position() const override { return at_; }

    void audition(const std::vector<sketch::PerformedNote>& notes) override { auditioned += notes.size(); }
    using ports::PlaybackDriving::hold;
    std::optional<ports::HeldNote> hold(const std::vector<sketch::PerformedNote>&, bool uncapped) override {
        calls.push_back(uncapped ? "hold uncapped" : "hold");
        return ports::HeldNote{++holds};
    }
    void release(ports::HeldNote held) override { calls.push_back("release " + std::to_string(held.id)); }
    void releaseAll() override { calls.push_back("releaseAll"); }
    void startClick(std::int64_t beats, std::int64_t, double, double) override {
        calls.push_back("startClick " + std::to_string(beats));
    }
    void stopClick() override { calls.push_back("stopClick"); }
    void setTrackGains(const std::map<std::string, float>& gains) override {
        calls.push_back("setTrackGains");
        lastGains = gains;
    }
    void silence() override { calls.push_back("silence"); }
    std::vector<ports::SoundFallback> fallbacks() const override { return currentFallbacks; }
    void setLibrary(ports::InstrumentLibraryRef library) override {
        calls.push_back("setLibrary");
        lastLibrary = std::move(library);
    }
    void preload(const sketch::Performance& performance) override {
        calls.push_back("preload");
        preloaded = performance;
    }
    std::vector<std::pair<sketch::Instrument, std::filesystem::path>>
    pendingLoads(const sketch::Performance&) const override {
        return pending;
    }
    void shutDown() override { calls.push_back("shutDown"); }
    bool holdsOnlyAuditionedSound() const override { return holdsOnly; }
    void setHoldsOnlyAuditionedSound(bool holds) override { holdsOnly = holds; }

    // Ends the oldest waiting preparation or reschedule.
    void finishPreparation(std::exception_ptr error = nullptr) { finish(preparations, std::move(error)); }
    void finishReschedule(std::exception_ptr error = nullptr) { finish(reschedules, std::move(error)); }
    void setPosition(double seconds) { at_ = seconds; }
    // Calls since the last look, and forgets them.
    std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
    std::deque<Pending> preparations;
    std::deque<Pending> reschedules;
    std::exception_ptr startError;
    std::map<std::string, float> lastGains;
    ports::InstrumentLibraryRef lastLibrary;
    std::vector<ports::SoundFallback> currentFallbacks;
    std::vector<std::pair<sketch::Instrument, std::filesystem::path>> pending;
    std::optional<sketch::Performance> preloaded;
    std::size_t auditioned = 0;
    std::int64_t holds = 0;
    bool holdsOnly = false;

private:
    static void finish(std::deque<Pending>& queue, std::exception_ptr error) {
        Pending next = std::move(queue.front());
        queue.pop_front();
        next.done(std::move(error));
    }

    double at_ = 0;
};

class RuleLibrary : public ports::InstrumentLibrary {
public:
    explicit RuleLibrary(std::function<sketch::Performance(const sketch::Song&)> rule) : rule(std::move(rule)) {}
    sketch::Performance performance(const sketch::Song& song) const override { return rule(song); }

private:
    std::function<sketch::Performance(const sketch::Song&)> rule;
};

// A played bar of `seconds` for each printed bar in the list, one note per track variable.
inline sketch::Performance barsPerformance(const std::vector<std::int64_t>& printed, double seconds,
                                           const std::vector<std::string>& tracks) {
    sketch::Performance performance;
    double at = 0;
    std::map<std::int64_t, std::int64_t> passes;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        sketch::PlayheadMark mark;
        mark.startSeconds = at;
        mark.durationSeconds = seconds;
        mark.playedIndex = static_cast<std::int64_t>(i) + 1;
        mark.printed = printed[i];
        mark.pass = ++passes[printed[i]];
        performance.timeline.push_back(mark);
        at += seconds;
    }
    performance.duration = at;
    for (const auto& track : tracks) {
        performance.notes.emplace_back(track, track, sketch::TrackKind::notes, sketch::Instrument(std::nullopt), 0,
                                       seconds, 6000, 100);
    }
    return performance;
}

} // namespace ondrel::engine

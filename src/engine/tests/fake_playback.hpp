#pragma once

// A playback engine double that notes every call and finishes its asynchronous work only
// when the test says so.

#include "playback/playback_driving.hpp"
#include "sketch/steps/held_quantiser.hpp"

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::engine {

class FakePlaybackEngine : public playback::PlaybackDriving {
public:
    struct Pending {
        sketch::Performance performance;
        double shift = 0;
        playback::PlaybackCompletion done;
    };

    void prepare(sketch::Performance performance, playback::PlaybackCompletion done) override {
        calls.push_back("prepare");
        preparations.push_back(Pending{std::move(performance), 0, std::move(done)});
    }
    void start(double at) override {
        calls.push_back("start " + std::to_string(at));
        if (startError) {
            std::rethrow_exception(startError);
        }
        at_ = at;
    }
    void pause() override { calls.push_back("pause"); }
    void reschedule(double shiftedBy, playback::PlaybackCompletion done) override {
        calls.push_back("reschedule");
        reschedules.push_back(Pending{{}, shiftedBy, std::move(done)});
    }
    double currentTime() const override { return at_; }

    void audition(const std::vector<sketch::PerformedNote>& notes) override { auditioned += notes.size(); }
    std::optional<playback::HeldNote> holdNotes(const std::vector<sketch::PerformedNote>& notes) override {
        return holdNotes(notes, false);
    }
    std::optional<playback::HeldNote> holdNotes(const std::vector<sketch::PerformedNote>&, bool uncapped) override {
        calls.push_back(uncapped ? "hold uncapped" : "hold");
        return playback::HeldNote{++holds};
    }
    void release(playback::HeldNote held) override { calls.push_back("release " + std::to_string(held.id)); }
    void releaseAllHeld() override { calls.push_back("releaseAllHeld"); }
    void startClick(const sketch::HeldQuantiser::ClickBeats& beats) override {
        calls.push_back("startClick " + std::to_string(beats.beatsPerBar));
        lastClick = beats;
    }
    void stopClick() override { calls.push_back("stopClick"); }
    void setGains(const std::map<std::string, float>& gains) override {
        calls.push_back("setGains");
        lastGains = gains;
    }
    void stop() override { calls.push_back("stop"); }
    std::vector<playback::SoundFallback> fallbacks() const override { return currentFallbacks; }
    void setLibrary(playback::InstrumentLibrary library) override {
        calls.push_back("setLibrary");
        lastLibrary = std::move(library);
    }
    void prepareSamplePrograms(const std::vector<sketch::PerformedNote>& notes) override {
        calls.push_back("prepareSamplePrograms");
        warmed = notes;
    }
    std::vector<std::string> soundsStillLoading(const std::vector<sketch::PerformedNote>&) override { return pending; }
    void tearDown() override { calls.push_back("tearDown"); }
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
    std::optional<playback::InstrumentLibrary> lastLibrary;
    std::optional<sketch::HeldQuantiser::ClickBeats> lastClick;
    std::vector<playback::SoundFallback> currentFallbacks;
    std::vector<std::string> pending;
    std::optional<std::vector<sketch::PerformedNote>> warmed;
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

} // namespace ondrel::engine

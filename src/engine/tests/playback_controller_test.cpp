#include "engine/playback/playback_controller.hpp"
#include "fake_playback.hpp"
#include "ports/cancellation.hpp"
#include "ports/in_memory/in_memory_audio_output.hpp"
#include "session_harness.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ondrel::engine {
namespace {

using namespace std::chrono_literals;
using State = PlaybackController::State;

// A controller over the fake engine, an in-memory output and a library whose performances
// play the bars listed in `bars` for `secondsPerBar` each.
struct ControllerBench {
    ControllerBench() {
        library = std::make_shared<RuleLibrary>([this](const sketch::Song&) {
            return barsPerformance(bars, secondsPerBar, {"melody", "bass"});
        });
        controller = PlaybackController::make(manual.runtime(), engine, output, [this] { return library; });
        controller->observe([this](PlaybackController::Property property) { announced.push_back(property); });
    }

    // The engine ends every preparation, also those the test left waiting; a waiting one
    // holds its controller.
    ~ControllerBench() {
        while (!engine->preparations.empty()) {
            engine->finishPreparation(std::make_exception_ptr(ports::CancellationError()));
        }
    }
    ControllerBench(const ControllerBench&) = delete;
    ControllerBench& operator=(const ControllerBench&) = delete;

    // Starts playing from a bar and lets the preparation succeed.
    void startPlaying(std::optional<std::int64_t> fromBar = std::nullopt) {
        controller->play(song, fromBar);
        engine->finishPreparation();
    }

    ManualRuntime manual;
    std::shared_ptr<FakePlaybackEngine> engine = std::make_shared<FakePlaybackEngine>();
    std::shared_ptr<ports::InMemoryAudioOutput> output = std::make_shared<ports::InMemoryAudioOutput>(44100);
    std::vector<std::int64_t> bars{1, 2, 3, 4};
    double secondsPerBar = 2;
    std::shared_ptr<ports::InstrumentLibrary> library;
    std::shared_ptr<PlaybackController> controller;
    sketch::Song song = readSong(cleanSketchText());
    std::vector<PlaybackController::Property> announced;
};

TEST(PlaybackController, StartsFromTheBeginningAfterThePreparation) {
    ControllerBench bench;
    bench.engine->pending = {{sketch::Instrument::acousticGrand(), "keys/piano.sf2"}};
    bench.engine->currentFallbacks = {
        ports::SoundFallback{sketch::Instrument::acousticGrand(), "keys/piano.sf2",
                             ports::SoundFallback::Reason::missing, std::nullopt}};
    bench.controller->togglePlayback(bench.song, std::nullopt);
    EXPECT_EQ(bench.controller->state(), State::stopped);
    bench.manual.main->runPending();
    EXPECT_EQ(bench.controller->state(), State::preparing);
    EXPECT_EQ(bench.controller->loadingNotice(), "Loading " + sketch::Instrument::acousticGrand().name + "\u2026");
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"releaseAll", "stop", "setLibrary", "prepare"}));
    EXPECT_EQ(bench.engine->lastLibrary, bench.library);

    bench.engine->finishPreparation();
    EXPECT_EQ(bench.controller->state(), State::playing);
    EXPECT_EQ(bench.controller->loadingNotice(), std::nullopt);
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"setTrackGains", "start 0.000000"}));
    EXPECT_EQ(bench.engine->lastGains, (std::map<std::string, float>{{"bass", 0.8F}, {"melody", 0.8F}}));
    ASSERT_TRUE(bench.controller->current());
    EXPECT_EQ(bench.controller->current()->printed, 1);
    EXPECT_EQ(bench.controller->soundNotice(), bench.engine->currentFallbacks[0].message());
    EXPECT_EQ(bench.controller->soundFallbacks(), bench.engine->currentFallbacks);
    EXPECT_TRUE(bench.controller->performance());
    EXPECT_EQ(bench.controller->playheadSeconds(), 0);
}

TEST(PlaybackController, StartsFromAPrintedBar) {
    struct Case {
        std::vector<std::int64_t> bars;
        std::int64_t from;
        double start;
        std::int64_t elapsed;
    };
    const std::vector<Case> cases{
        {{1, 2, 3, 4}, 3, 4.0, 4},
        {{1, 2, 3, 4}, 9, 0.0, 0},     // a bar the timeline lacks starts at 0
        {{1, 2, 1, 2, 3}, 2, 2.0, 2},  // a repeated bar starts at its first pass
    };
    for (const Case& c : cases) {
        ControllerBench bench;
        bench.bars = c.bars;
        bench.startPlaying(c.from);
        EXPECT_EQ(bench.engine->position(), c.start);
        EXPECT_EQ(bench.controller->elapsedSecond(), c.elapsed);
        EXPECT_EQ(bench.controller->current()->startSeconds, c.start);
    }
}

TEST(PlaybackController, ThePollFollowsThePlayheadAndStopsAtTheEnd) {
    ControllerBench bench;
    bench.startPlaying();
    bench.announced.clear();
    // Within the first bar only the elapsed second changes, once per whole second.
    bench.engine->setPosition(0.5);
    bench.manual.clock->advance(0.033);
    EXPECT_TRUE(bench.announced.empty());
    bench.engine->setPosition(1.2);
    bench.manual.clock->advance(0.033);
    EXPECT_EQ(bench.announced, std::vector{PlaybackController::Property::elapsedSecond});
    bench.engine->setPosition(2.1);
    bench.manual.clock->advance(0.033);
    EXPECT_EQ(bench.controller->current()->printed, 2);
    EXPECT_EQ(bench.controller->elapsedSecond(), 2);
    // The next step comes 33 ms later.
    bench.engine->setPosition(4.1);
    bench.manual.clock->advance(0.032);
    EXPECT_EQ(bench.controller->current()->printed, 2);
    bench.manual.clock->advance(0.002);
    EXPECT_EQ(bench.controller->current()->printed, 3);

    bench.engine->setPosition(8.0);
    bench.manual.clock->advance(0.033);
    EXPECT_EQ(bench.controller->state(), State::stopped);
    EXPECT_EQ(bench.controller->current(), std::nullopt);
    EXPECT_EQ(bench.controller->elapsedSecond(), 0);
    EXPECT_FALSE(bench.controller->performance());
    EXPECT_EQ(bench.manual.clock->scheduled(), 0U);
}

TEST(PlaybackController, OvertakenPreparationsChangeNothing) {
    ControllerBench bench;
    // Toggling while preparing stops; the preparation ending later changes nothing.
    bench.controller->play(bench.song, std::nullopt);
    bench.controller->togglePlayback(bench.song, std::nullopt);
    EXPECT_EQ(bench.controller->state(), State::stopped);
    EXPECT_TRUE(bench.engine->preparations.front().stop.stop_requested());
    bench.engine->finishPreparation(std::make_exception_ptr(ports::CancellationError()));
    EXPECT_EQ(bench.controller->state(), State::stopped);
    EXPECT_EQ(bench.controller->lastError(), std::nullopt);

    // Two starts in quick succession: only the second one's result is applied.
    bench.controller->play(bench.song, std::nullopt);
    bench.controller->play(bench.song, 2);
    bench.engine->finishPreparation();
    EXPECT_EQ(bench.controller->state(), State::preparing);
    bench.engine->finishPreparation();
    EXPECT_EQ(bench.controller->state(), State::playing);
    EXPECT_EQ(bench.engine->position(), 2.0);
}

TEST(PlaybackController, FailedStartsShowTheirError) {
    ControllerBench bench;
    bench.controller->play(bench.song, std::nullopt);
    bench.engine->finishPreparation(std::make_exception_ptr(std::runtime_error("The sound bank x.sf2 could not be read.")));
    EXPECT_EQ(bench.controller->state(), State::stopped);
    EXPECT_EQ(bench.controller->lastError(), "The sound bank x.sf2 could not be read.");
    EXPECT_EQ(bench.controller->loadingNotice(), std::nullopt);

    bench.engine->startError = std::make_exception_ptr(std::runtime_error("There is no audio output to play through."));
    bench.startPlaying();
    EXPECT_EQ(bench.controller->state(), State::stopped);
    EXPECT_EQ(bench.controller->lastError(), "There is no audio output to play through.");
    // Stopping keeps the error; the next start clears it.
    bench.controller->stop();
    EXPECT_TRUE(bench.controller->lastError());
    bench.engine->startError = nullptr;
    bench.startPlaying();
    EXPECT_EQ(bench.controller->lastError(), std::nullopt);
}

TEST(PlaybackController, ReRendersAfterTheLastChangeAndKeepsThePlaceInTheBar) {
    ControllerBench bench;
    // A change while preparing is not picked up.
    bench.controller->play(bench.song, std::nullopt);
    bench.controller->songChanged(bench.song);
    EXPECT_EQ(bench.manual.clock->scheduled(), 0U);
    bench.engine->finishPreparation();
    bench.engine->setPosition(3.5);
    bench.manual.clock->advance(0.033);
    ASSERT_EQ(bench.controller->current()->printed, 2);
    bench.engine->takeCalls();

    bench.secondsPerBar = 1; // the edit makes every bar shorter
    bench.controller->songChanged(bench.song);
    bench.manual.clock->advance(0.1);
    bench.controller->songChanged(bench.song);
    bench.manual.clock->advance(0.149);
    EXPECT_EQ(bench.manual.background->runPending(), 0U);
    bench.manual.clock->advance(0.002);
    EXPECT_EQ(bench.manual.background->runPending(), 1U);
    bench.manual.settle();
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"setLibrary", "prepare"}));
    bench.engine->finishPreparation();
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"setTrackGains", "reschedule"}));
    // 1.5 s into bar 2 becomes 0.99 s into the new, one-second bar 2.
    EXPECT_DOUBLE_EQ(bench.engine->reschedules.front().shift, 1.0 + 0.99 - 3.5);
    bench.engine->setPosition(1.99);
    bench.engine->finishReschedule();
    EXPECT_DOUBLE_EQ(bench.controller->performance()->duration, 4.0);
    EXPECT_EQ(bench.controller->current()->printed, 2);
    EXPECT_EQ(bench.controller->state(), State::playing);

    // When the bar is gone the position goes on unchanged.
    bench.bars = {1};
    bench.controller->songChanged(bench.song);
    bench.manual.clock->advance(0.151);
    bench.manual.settle();
    bench.engine->finishPreparation();
    EXPECT_EQ(bench.engine->reschedules.front().shift, 0.0);
}

TEST(PlaybackController, AFailedReRenderStopsAndAnOvertakenOneIsSilent) {
    ControllerBench bench;
    bench.startPlaying();
    bench.controller->songChanged(bench.song);
    bench.manual.clock->advance(0.151);
    bench.manual.settle();
    // A later change overtakes the re-render under way: its end is dropped without a word.
    bench.controller->songChanged(bench.song);
    bench.engine->finishPreparation(std::make_exception_ptr(ports::CancellationError()));
    EXPECT_EQ(bench.controller->state(), State::playing);
    EXPECT_EQ(bench.controller->lastError(), std::nullopt);

    bench.manual.clock->advance(0.151);
    bench.manual.settle();
    bench.engine->finishPreparation();
    bench.engine->finishReschedule(std::make_exception_ptr(std::runtime_error("Nothing is prepared to play.")));
    EXPECT_EQ(bench.controller->state(), State::stopped);
    EXPECT_EQ(bench.controller->lastError(), "Nothing is prepared to play.");
}

TEST(PlaybackController, TheMixAppliesWhilePlaying) {
    ControllerBench bench;
    ports::MixerState muted;
    muted.tracks["bass"] = ports::TrackMix{0.8F, true, false};
    bench.controller->setMixer(muted);
    EXPECT_EQ(bench.announced, std::vector{PlaybackController::Property::mixer});
    EXPECT_TRUE(bench.engine->takeCalls().empty());
    bench.controller->setMixer(muted);
    EXPECT_EQ(bench.announced.size(), 1U);

    bench.startPlaying();
    EXPECT_EQ(bench.engine->lastGains, (std::map<std::string, float>{{"bass", 0.0F}, {"melody", 0.8F}}));
    ports::MixerState solo = muted;
    solo.tracks["melody"] = ports::TrackMix{0.5F, false, true};
    bench.engine->takeCalls();
    bench.controller->setMixer(solo);
    EXPECT_EQ(bench.engine->takeCalls(), std::vector<std::string>{"setTrackGains"});
    EXPECT_EQ(bench.engine->lastGains, (std::map<std::string, float>{{"bass", 0.0F}, {"melody", 0.5F}}));
}

TEST(PlaybackController, DeviceAndLifecycleEvents) {
    struct Case {
        std::function<void(ports::InMemoryAudioOutput&)> event;
        bool silences;
    };
    const std::vector<Case> cases{
        {[](ports::InMemoryAudioOutput& output) { output.simulateDeviceChange(); }, true},
        {[](ports::InMemoryAudioOutput& output) {
             output.simulateLifecycle(ports::AudioLifecycleEvent::interruptionBegan);
         }, false},
        {[](ports::InMemoryAudioOutput& output) { output.simulateLifecycle(ports::AudioLifecycleEvent::outputRemoved); },
         false},
        {[](ports::InMemoryAudioOutput& output) {
             output.simulateLifecycle(ports::AudioLifecycleEvent::mediaServicesReset);
         }, true},
        {[](ports::InMemoryAudioOutput& output) {
             output.simulateLifecycle(ports::AudioLifecycleEvent::configurationChanged);
         }, true},
    };
    for (const Case& c : cases) {
        ControllerBench bench;
        bench.startPlaying();
        bench.engine->takeCalls();
        c.event(*bench.output);
        EXPECT_EQ(bench.controller->state(), State::stopped);
        std::vector<std::string> expected{"releaseAll", "stop"};
        if (c.silences) {
            expected.push_back("silence");
        }
        EXPECT_EQ(bench.engine->takeCalls(), expected);
        // While stopped, the same event still releases held notes.
        c.event(*bench.output);
        EXPECT_EQ(bench.engine->takeCalls(), expected);
    }
    // A controller that is gone leaves the handlers doing nothing.
    ControllerBench bench;
    bench.controller.reset();
    bench.output->simulateDeviceChange();
    EXPECT_TRUE(bench.engine->calls.empty());
}

TEST(PlaybackController, AuditioningOnlyWhileStopped) {
    ControllerBench bench;
    const std::vector<sketch::PerformedNote> notes = barsPerformance({1}, 1, {"melody"}).notes;
    bench.controller->audition(notes);
    EXPECT_EQ(bench.controller->hold(notes), ports::HeldNote{1});
    bench.controller->startClick(4, 1, 0.5, 0.5);
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"setLibrary", "setLibrary", "hold", "setLibrary",
                                                                    "startClick 4"}));
    EXPECT_EQ(bench.engine->auditioned, 1U);

    bench.announced.clear();
    bench.controller->stopPlayback();
    EXPECT_TRUE(bench.announced.empty());

    bench.controller->play(bench.song, std::nullopt);
    bench.engine->takeCalls();
    bench.controller->audition(notes);
    EXPECT_EQ(bench.controller->hold(notes, true), std::nullopt);
    bench.controller->startClick(4, 1, 0.5, 0.5);
    // Ending a sound always reaches the engine.
    bench.controller->release(ports::HeldNote{1});
    bench.controller->releaseAll();
    bench.controller->stopClick();
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"release 1", "releaseAll", "stopClick"}));
    EXPECT_EQ(bench.engine->auditioned, 1U);
    bench.controller->stopPlayback();
    EXPECT_EQ(bench.controller->state(), State::stopped);
}

TEST(PlaybackController, WarmUpShutDownAndTexts) {
    ControllerBench bench;
    bench.controller->warmUp(bench.song);
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"setLibrary", "preload"}));
    EXPECT_EQ(bench.engine->preloaded->timeline.size(), 4U);
    bench.startPlaying();
    bench.engine->takeCalls();
    bench.controller->shutDown();
    EXPECT_EQ(bench.engine->takeCalls(),
              (std::vector<std::string>{"stop", "releaseAll", "stopClick", "shutDown"}));
    bench.controller->setHoldsOnlyAuditionedSound(true);
    EXPECT_TRUE(bench.engine->holdsOnly);

    const sketch::Instrument piano = sketch::Instrument::acousticGrand();
    EXPECT_EQ(PlaybackController::loadingText({}), std::nullopt);
    EXPECT_EQ(PlaybackController::loadingText({{piano, "a"}, {piano, "b"}, {piano, "c"}}), "Loading 3 sounds\u2026");
}

} // namespace
} // namespace ondrel::engine

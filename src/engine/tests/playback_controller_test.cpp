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

// A sketch of a melody and a bass over a form of spacer bars (tempo, repeats and bars).
std::string formSketch(const std::string& form, const std::string& melody, const std::string& bass) {
    return "\\version \"2.24.0\"\n\\language \"english\"\n\nform = {\n  \\time 4/4 " + form + "\n}\n\nmelody = {\n  " +
           melody + "\n}\n\nbass = {\n  \\clef bass " + bass +
           "\n}\n\n\\score {\n  <<\n    \\new Staff = \"melody\" << \\form \\melody >>\n"
           "    \\new Staff = \"bass\" << \\form \\bass >>\n  >>\n}\n";
}

// Four bars of two seconds each, as the bench plays them unless a test changes its song.
std::string fourBarsAt(int bpm) {
    return formSketch("\\tempo 4 = " + std::to_string(bpm) + " s1*4 |", "c'1 | d'1 | e'1 | f'1 |", "c1 | d1 | e1 | f1 |");
}

// A controller over the fake engine, an in-memory output and a library that the bench can
// tell apart by its room.
struct ControllerBench {
    ControllerBench() {
        library.store.room = playback::Room::studio;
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
    playback::InstrumentLibrary library{playback::LibraryStore::builtIn()};
    std::shared_ptr<PlaybackController> controller;
    sketch::Song song = readSong(fourBarsAt(120));
    std::vector<PlaybackController::Property> announced;
};

TEST(PlaybackController, StartsFromTheBeginningAfterThePreparation) {
    ControllerBench bench;
    bench.engine->pending = {"Piano"};
    bench.engine->currentFallbacks = {
        playback::SoundFallback{sketch::Instrument::acousticGrand(), "keys/piano.sf2",
                             playback::SoundFallback::Reason::missing, std::nullopt}};
    bench.controller->togglePlayback(bench.song, std::nullopt);
    EXPECT_EQ(bench.controller->state(), State::stopped);
    bench.manual.main->runPending();
    EXPECT_EQ(bench.controller->state(), State::preparing);
    EXPECT_EQ(bench.controller->loadingNotice(), "Loading Piano\u2026");
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"releaseAllHeld", "pause", "setLibrary", "prepare"}));
    ASSERT_TRUE(bench.engine->lastLibrary);
    EXPECT_EQ(bench.engine->lastLibrary->store.room, playback::Room::studio);
    EXPECT_EQ(bench.engine->preparations.front().performance.timeline.size(), 4U);

    bench.engine->finishPreparation();
    EXPECT_EQ(bench.controller->state(), State::playing);
    EXPECT_EQ(bench.controller->loadingNotice(), std::nullopt);
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"setGains", "start 0.000000"}));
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
        std::string sketch;
        std::int64_t from;
        double start;
        std::int64_t elapsed;
    };
    const std::vector<Case> cases{
        {fourBarsAt(120), 3, 4.0, 4},
        {fourBarsAt(120), 9, 0.0, 0}, // a bar the timeline lacks starts at 0
        // A repeated bar starts at its first pass.
        {formSketch("\\tempo 4 = 120 \\repeat volta 2 { s1*2 | } s1 |", "c'1 | d'1 | e'1 |", "c1 | d1 | e1 |"), 2, 2.0,
         2},
    };
    for (const Case& c : cases) {
        ControllerBench bench;
        bench.song = readSong(c.sketch);
        bench.startPlaying(c.from);
        EXPECT_EQ(bench.engine->currentTime(), c.start);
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
    EXPECT_EQ(bench.engine->calls.back(), "pause");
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
    EXPECT_EQ(bench.engine->currentTime(), 2.0);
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

    bench.song = readSong(fourBarsAt(240)); // the edit makes every bar shorter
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
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"setGains", "reschedule"}));
    // 1.5 s into bar 2 becomes 0.99 s into the new, one-second bar 2.
    EXPECT_DOUBLE_EQ(bench.engine->reschedules.front().shift, 1.0 + 0.99 - 3.5);
    bench.engine->setPosition(1.99);
    bench.engine->finishReschedule();
    EXPECT_DOUBLE_EQ(bench.controller->performance()->duration, 4.0);
    EXPECT_EQ(bench.controller->current()->printed, 2);
    EXPECT_EQ(bench.controller->state(), State::playing);

    // When the bar is gone the position goes on unchanged.
    bench.song = readSong(formSketch("\\tempo 4 = 240 s1 |", "c'1 |", "c1 |"));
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
    playback::MixerState muted;
    muted.tracks["bass"] = playback::TrackMix{0.8F, true, false};
    bench.controller->setMixer(muted);
    EXPECT_EQ(bench.announced, std::vector{PlaybackController::Property::mixer});
    EXPECT_TRUE(bench.engine->takeCalls().empty());
    bench.controller->setMixer(muted);
    EXPECT_EQ(bench.announced.size(), 1U);

    bench.startPlaying();
    EXPECT_EQ(bench.engine->lastGains, (std::map<std::string, float>{{"bass", 0.0F}, {"melody", 0.8F}}));
    playback::MixerState solo = muted;
    solo.tracks["melody"] = playback::TrackMix{0.5F, false, true};
    bench.engine->takeCalls();
    bench.controller->setMixer(solo);
    EXPECT_EQ(bench.engine->takeCalls(), std::vector<std::string>{"setGains"});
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
        std::vector<std::string> expected{"releaseAllHeld", "pause"};
        if (c.silences) {
            expected.push_back("stop");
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
    const std::vector<sketch::PerformedNote> notes{
        sketch::PerformedNote("melody", "melody", sketch::TrackKind::notes, sketch::Instrument(std::nullopt), 0, 1, 6000, 100)};
    bench.controller->audition(notes);
    EXPECT_EQ(bench.controller->hold(notes), playback::HeldNote{1});
    bench.controller->startClick(4, 1, 0.5, 0.5);
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"setLibrary", "setLibrary", "hold", "setLibrary",
                                                                    "startClick 4"}));
    EXPECT_EQ(bench.engine->lastClick, (sketch::HeldQuantiser::ClickBeats{0.5, 0.5, 4, 1}));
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
    bench.controller->release(playback::HeldNote{1});
    bench.controller->releaseAll();
    bench.controller->stopClick();
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"release 1", "releaseAllHeld", "stopClick"}));
    EXPECT_EQ(bench.engine->auditioned, 1U);
    bench.controller->stopPlayback();
    EXPECT_EQ(bench.controller->state(), State::stopped);
}

TEST(PlaybackController, WarmUpShutDownAndTexts) {
    ControllerBench bench;
    bench.controller->warmUp(bench.song);
    EXPECT_EQ(bench.engine->takeCalls(), (std::vector<std::string>{"setLibrary", "prepareSamplePrograms"}));
    ASSERT_TRUE(bench.engine->warmed);
    EXPECT_EQ(bench.engine->warmed->size(), 8U);
    bench.startPlaying();
    bench.engine->takeCalls();
    bench.controller->shutDown();
    EXPECT_EQ(bench.engine->takeCalls(),
              (std::vector<std::string>{"pause", "releaseAllHeld", "stopClick", "tearDown"}));
    bench.controller->setHoldsOnlyAuditionedSound(true);
    EXPECT_TRUE(bench.engine->holdsOnly);

    EXPECT_EQ(PlaybackController::loadingText({}), std::nullopt);
    EXPECT_EQ(PlaybackController::loadingText({"Piano", "Cello", "Flute"}), "Loading 3 sounds\u2026");
}

} // namespace
} // namespace ondrel::engine

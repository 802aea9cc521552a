#include "ports/in_memory/in_memory_audio_output.hpp"
#include "ports/in_memory/in_memory_midi_source.hpp"
#include "ports/in_memory/in_memory_recording_player.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace ondrel::ports {
namespace {

// A pull callback that fills every frame with its call's number and logs the frame counts.
struct CountingPull {
    std::vector<std::ptrdiff_t> calls;

    AudioPullCallback callback() {
        return [this](std::ptrdiff_t frames, float* left, float* right) {
            calls.push_back(frames);
            for (std::ptrdiff_t i = 0; i < frames; ++i) {
                left[i] = static_cast<float>(calls.size());
                right[i] = -static_cast<float>(calls.size());
            }
        };
    }
};

TEST(InMemoryAudioOutput, RendersTenThousandFramesInPullSizedChunks) {
    InMemoryAudioOutput output(48000);
    CountingPull pull;
    output.start(pull.callback(), 44100);
    EXPECT_EQ(output.sampleRate(), 48000);

    const StereoFrames frames = output.render(10000);

    EXPECT_EQ(pull.calls, (std::vector<std::ptrdiff_t>{4096, 4096, 1808}));
    EXPECT_EQ(output.pullCount(), 3);
    ASSERT_EQ(frames.left.size(), 10000u);
    ASSERT_EQ(frames.right.size(), 10000u);
    EXPECT_EQ(frames.left[0], 1.0f);
    EXPECT_EQ(frames.left[4096], 2.0f);
    EXPECT_EQ(frames.left[9999], 3.0f);
    EXPECT_EQ(frames.right[9999], -3.0f);
    EXPECT_TRUE(output.render(0).left.empty());
}

TEST(InMemoryAudioOutput, StoppedOrInvalidatedOutputPullsNothing) {
    InMemoryAudioOutput output(48000);
    CountingPull first;
    const StereoFrames idle = output.renderOnce(16);
    EXPECT_EQ(idle.left, std::vector<float>(16, 0.0f));

    output.start(first.callback(), 48000);
    output.stop();
    EXPECT_EQ(output.renderOnce(16).left, std::vector<float>(16, 0.0f));
    EXPECT_EQ(output.pullCount(), 0);

    CountingPull second;
    output.start(second.callback(), 48000);
    output.renderOnce(8);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(second.calls, std::vector<std::ptrdiff_t>{8});

    output.invalidate();
    output.start(nullptr, 48000);
    output.render(5000);
    EXPECT_EQ(second.calls.size(), 1u);
    EXPECT_EQ(output.runCount(), 3);
    EXPECT_EQ(output.stopCount(), 1);
    EXPECT_EQ(output.invalidateCount(), 1);
}

TEST(InMemoryAudioOutput, OnePullAsksForAtMostTheLimit) {
    InMemoryAudioOutput output(48000);
    CountingPull pull;
    output.start(pull.callback(), 48000);
    EXPECT_THROW(output.renderOnce(4097), std::invalid_argument);
    EXPECT_THROW(output.renderOnce(-1), std::invalid_argument);
    EXPECT_EQ(output.renderOnce(4096).left.size(), 4096u);
    output.stop();
    EXPECT_EQ(output.renderOnce(5000).left.size(), 5000u); // no pull, so no limit
}

TEST(InMemoryAudioOutput, LifecycleEventsAndDeviceChanges) {
    InMemoryAudioOutput output(48000);
    CountingPull pull;
    std::vector<AudioLifecycleEvent> seen;
    std::vector<bool> hadCallbackWhenSeen;
    output.lifecycleHandler = [&](AudioLifecycleEvent event) {
        seen.push_back(event);
        hadCallbackWhenSeen.push_back(output.isRunning());
    };
    output.start(pull.callback(), 48000);

    output.simulateLifecycle(AudioLifecycleEvent::interruptionBegan);
    output.renderOnce(4);
    EXPECT_EQ(pull.calls.size(), 1u) << "an interruption leaves the callback in place";

    output.simulateLifecycle(AudioLifecycleEvent::mediaServicesReset);
    EXPECT_EQ(seen, (std::vector<AudioLifecycleEvent>{AudioLifecycleEvent::interruptionBegan,
                                                      AudioLifecycleEvent::mediaServicesReset}));
    EXPECT_EQ(hadCallbackWhenSeen, (std::vector<bool>{true, false}))
        << "a reset drops the callback before the handler runs";

    int changes = 0;
    output.start(pull.callback(), 48000);
    output.deviceChanged = [&] {
        ++changes;
        EXPECT_FALSE(output.isRunning());
    };
    output.simulateDeviceChange();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(output.invalidateCount(), 2);
}

TEST(InMemoryMIDISource, DeliversOnlyWhileStarted) {
    InMemoryMIDISource source({{7, "Keys"}});
    std::vector<sketch::MIDIEvent> heard;
    source.eventHandler = [&](const sketch::MIDIEvent& event) { heard.push_back(event); };
    const sketch::MIDIEvent note{sketch::MIDIEvent::Kind::noteOn, 60, 90, 1234, 7};

    source.send(note);
    EXPECT_TRUE(heard.empty());
    source.start();
    source.send(note);
    source.stop();
    source.send(note);
    EXPECT_EQ(heard, std::vector<sketch::MIDIEvent>{note});
}

TEST(InMemoryMIDISource, AddingAnExistingIDMovesItToTheEnd) {
    InMemoryMIDISource source({{1, "A"}, {2, "B"}, {3, "C"}});
    int changes = 0;
    source.sourcesChanged = [&] { ++changes; };

    source.addSource(1, "A again");
    EXPECT_EQ(source.sources(),
              (std::vector<MIDISourceInfo>{{2, "B"}, {3, "C"}, {1, "A again"}}));
    source.removeSource(99);
    EXPECT_EQ(changes, 2) << "removing an unknown source still reports a change";
    source.removeSource(3);
    EXPECT_EQ(source.sources(), (std::vector<MIDISourceInfo>{{2, "B"}, {1, "A again"}}));
    EXPECT_EQ(changes, 3);
}

struct LoadLog {
    std::vector<double> durations;
    std::vector<std::exception_ptr> errors;

    std::function<void(RecordingLoadResult)> completion() {
        return [this](RecordingLoadResult result) {
            if (result.error) {
                errors.push_back(result.error);
            } else {
                durations.push_back(result.value());
            }
        };
    }
};

TEST(InMemoryRecordingPlayer, SeeksClampToTheRecording) {
    InMemoryRecordingPlayer player(90);
    LoadLog log;
    player.seek(5);
    EXPECT_TRUE(player.seeks().empty()) << "nothing loaded, nothing sought";

    player.load(URL::fileURL("/music/take.m4a"), "audio/mp4", log.completion());
    EXPECT_EQ(log.durations, std::vector<double>{90});
    player.seek(120);
    EXPECT_EQ(player.currentTime(), 90);
    player.seek(-3);
    EXPECT_EQ(player.seeks(), (std::vector<double>{90, 0}));
}

TEST(InMemoryRecordingPlayer, AdvancesAtItsRateAndReportsTheEnd) {
    InMemoryRecordingPlayer player(60);
    const URL take = URL::fileURL("/music/take.m4a");
    player.durations[take] = 30;
    std::vector<RecordingPlayerEvent> events;
    player.onEvent = [&](const RecordingPlayerEvent& event) { events.push_back(event); };
    LoadLog log;
    player.load(take, "audio/mp4", log.completion());
    EXPECT_EQ(log.durations, std::vector<double>{30});

    player.advance(10);
    EXPECT_EQ(player.currentTime(), 0) << "time moves only while playing";
    player.setRate(2);
    player.play();
    player.advance(10);
    EXPECT_EQ(player.currentTime(), 20);
    EXPECT_TRUE(events.empty());
    player.advance(10);
    EXPECT_EQ(player.currentTime(), 30);
    EXPECT_FALSE(player.isPlaying());
    player.play();
    player.interrupt();
    EXPECT_EQ(events, (std::vector<RecordingPlayerEvent>{RecordingPlayerEvent::ended(),
                                                          RecordingPlayerEvent::interrupted()}));
}

TEST(InMemoryRecordingPlayer, UnreadableLoadLeavesNothingLoaded) {
    InMemoryRecordingPlayer player(60);
    const URL good = URL::fileURL("/music/good.wav");
    const URL bad = URL::fileURL("/music/bad.wav");
    player.unreadable.insert(bad);
    LoadLog log;
    player.load(good, "audio/wav", log.completion());
    player.load(bad, "audio/wav", log.completion());

    ASSERT_EQ(log.errors.size(), 1u);
    try {
        std::rethrow_exception(log.errors[0]);
    } catch (const RecordingPlayerError& error) {
        EXPECT_EQ(error, RecordingPlayerError::unreadable());
    }
    EXPECT_FALSE(player.loaded().has_value());
    EXPECT_FALSE(player.loadedType().has_value());
    player.play();
    EXPECT_FALSE(player.isPlaying());
}

TEST(InMemoryRecordingPlayer, HeldLoadsWaitForTheirRelease) {
    InMemoryRecordingPlayer player(42);
    player.holdsLoads = true;
    LoadLog log;
    const URL first = URL::fileURL("/a.wav");
    const URL second = URL::fileURL("/b.wav");
    player.load(first, "audio/wav", log.completion());
    player.load(second, "audio/x-wav", log.completion());
    EXPECT_EQ(player.loadCount(), 2) << "a load counts as soon as it begins";
    EXPECT_EQ(player.heldCount(), 2u);
    EXPECT_TRUE(log.durations.empty());

    player.releaseHeldLoads();
    EXPECT_EQ(log.durations, (std::vector<double>{42, 42}));
    EXPECT_EQ(player.loaded(), second);
    EXPECT_EQ(player.loadedType(), "audio/x-wav");
    EXPECT_EQ(player.heldCount(), 0u);
}

} // namespace
} // namespace ondrel::ports

#include "ports/in_memory/manual_runtime.hpp"
#include "ports/playback_driving.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ondrel::ports {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, FiresDueTimersInDeadlineOrderAndSkipsCancelledOnes) {
    ManualClock clock;
    const auto start = clock.now();
    std::vector<std::string> fired;
    std::stop_source cancelled;
    clock.schedule(30ms, {}, [&] { fired.push_back("30"); });
    clock.schedule(10ms, {}, [&] {
        fired.push_back("10");
        // A timer scheduled by a timer fires in the same advance when it falls due in time.
        clock.schedule(5ms, {}, [&] { fired.push_back("15 at " + std::to_string((clock.now() - start) / 1ms)); });
    });
    clock.schedule(10ms, cancelled.get_token(), [&] { fired.push_back("cancelled"); });
    clock.schedule(10ms, {}, [&] { fired.push_back("10 again"); });
    cancelled.request_stop();
    EXPECT_EQ(clock.pendingTimers(), 3U);
    clock.advance(20ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"10", "10 again", "15 at 15"}));
    EXPECT_EQ(clock.now() - start, 20ms);
    clock.advance(10ms);
    EXPECT_EQ(fired.back(), "30");
    EXPECT_EQ(clock.pendingTimers(), 0U);
    EXPECT_EQ(clock.scheduledDelays(), (std::vector<std::chrono::nanoseconds>{30ms, 10ms, 10ms, 10ms, 5ms}));
}

TEST(ManualQueues, RunWhatWasPostedWhenTold) {
    ManualMainQueue main;
    ManualBackground background;
    std::vector<int> order;
    background.run([&] {
        order.push_back(1);
        main.post([&] { order.push_back(3); });
    });
    main.post([&] { order.push_back(2); });
    EXPECT_EQ(background.pending(), 1U);
    EXPECT_EQ(background.runAll(), 1U);
    EXPECT_EQ(main.runUntilIdle(), 2U);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

    std::jthread poster([&] { main.post([&] { order.push_back(4); }); });
    EXPECT_TRUE(main.waitAndRunOne(10s));
    EXPECT_EQ(order.back(), 4);
}

TEST(PlaybackRecords, MixGainsAndFallbackSentences) {
    MixerState mixer;
    EXPECT_FLOAT_EQ(mixer.effectiveVolume("piano"), 0.8F);
    mixer.tracks["piano"] = TrackMix{0.5F, true, false};
    EXPECT_FLOAT_EQ(mixer.effectiveVolume("piano"), 0.0F);
    mixer.tracks["bass"] = TrackMix{0.6F, false, true};
    EXPECT_FLOAT_EQ(mixer.effectiveVolume("bass"), 0.6F);
    EXPECT_FLOAT_EQ(mixer.effectiveVolume("drums"), 0.0F);
    mixer.tracks["piano"].isSoloed = true;
    EXPECT_FLOAT_EQ(mixer.effectiveVolume("piano"), 0.5F);

    const sketch::Instrument piano = sketch::Instrument::acousticGrand();
    const sketch::Instrument kit = sketch::Instrument::standardKit();
    const std::vector<std::pair<SoundFallback, std::string>> cases{
        {SoundFallback{piano, "keys/piano.sf2", SoundFallback::Reason::missing, std::nullopt},
         "The sound bank keys/piano.sf2 is missing from the app; " + piano.displayName + " is silent."},
        {SoundFallback{kit, "", SoundFallback::Reason::noKit, piano},
         "The drums are silent on this Mac: the drum kit has no sound."},
        {SoundFallback{kit, "", SoundFallback::Reason::downloadMissing, std::nullopt},
         "The sound chosen for " + kit.displayName + " is missing. " + kit.displayName + " is silent on this Mac."},
    };
    for (const auto& [fallback, sentence] : cases) {
        EXPECT_EQ(fallback.message(), sentence);
    }
}

} // namespace
} // namespace ondrel::ports

#pragma once

#include "ports/audio_output_port.hpp"

#include <cstddef>
#include <vector>

namespace ondrel::ports {

// Two channels of rendered samples.
struct StereoFrames {
    std::vector<float> left;
    std::vector<float> right;
};

// An audio output without a device, for tests: it records what it is asked and pulls frames
// only when told to, on the calling (main) thread.
class InMemoryAudioOutput : public AudioOutputPort {
public:
    explicit InMemoryAudioOutput(double rate) : rate(rate) {}

    double sampleRate() override { return rate; }
    // Stores the callback and runs; the requested rate is ignored and it never fails.
    void start(AudioPullCallback pull, double sampleRate) override;
    void stop() override;
    void invalidate() override;

    // What a device change does: invalidate, then call `deviceChanged` if set.
    void simulateDeviceChange();
    // `mediaServicesReset` first invalidates; every event then reaches `lifecycleHandler`.
    void simulateLifecycle(AudioLifecycleEvent event);

    // One pull of `frames` frames (zeros when stopped or without a callback). Throws
    // std::invalid_argument for a negative count, or for a count above
    // AudioPullLimits::maxFrames when a pull would happen.
    StereoFrames renderOnce(std::ptrdiff_t frames);
    // `frames` frames in chunks of at most AudioPullLimits::maxFrames, each pulled when
    // running with a callback and zeros otherwise; empty below 1.
    StereoFrames render(std::ptrdiff_t frames);

    bool isRunning() const { return running; }
    std::ptrdiff_t runCount() const { return runs; }
    std::ptrdiff_t pullCount() const { return pulls; }
    std::ptrdiff_t stopCount() const { return stops; }
    std::ptrdiff_t invalidateCount() const { return invalidations; }

    const double rate;

private:
    bool running = false;
    std::ptrdiff_t runs = 0;
    std::ptrdiff_t pulls = 0;
    std::ptrdiff_t stops = 0;
    std::ptrdiff_t invalidations = 0;
    AudioPullCallback pull;
};

} // namespace ondrel::ports

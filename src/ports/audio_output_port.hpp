#pragma once

#include <cstddef>
#include <functional>

namespace ondrel::ports {

// The limits every audio output keeps when it asks its pull callback for sound.
struct AudioPullLimits {
    AudioPullLimits() = delete;
    // The most frames one call of the pull callback is asked for; outputs that need more
    // call it several times.
    static constexpr std::ptrdiff_t maxFrames = 4096;
};

// How an audio output obtains sound: fill `frames` (1 to AudioPullLimits::maxFrames) 32-bit
// samples into each of the two non-interleaved channel buffers. It runs on the output's
// render thread, so it must not block and must be safe to call from another thread than the
// one that installed it.
using AudioPullCallback = std::function<void(std::ptrdiff_t frames, float* left, float* right)>;

// What the platform's audio system tells an output.
enum class AudioLifecycleEvent {
    interruptionBegan,    // another party interrupted audio
    outputRemoved,        // the device the output played to went away
    mediaServicesReset,   // the system's media services were reset
    configurationChanged, // the audio engine's configuration changed
};

// Sound out of the computer. A main-thread port: used only on the main thread, and every
// callback except the pull callback is called there.
class AudioOutputPort {
public:
    virtual ~AudioOutputPort() = default;

    // The sample rate in hertz the output device runs at now.
    virtual double sampleRate() = 0;
    // From now on the output asks `pull` for frames at `sampleRate`. A second call while
    // running replaces the callback (and, for a different rate, reconfigures the output).
    // May throw the platform's error.
    virtual void start(AudioPullCallback pull, double sampleRate) = 0;
    // The output stops asking for frames and keeps the callback.
    virtual void stop() = 0;
    // The output stops and forgets the pull callback. `deviceChanged` and `lifecycleHandler`
    // stay as they are.
    virtual void invalidate() = 0;

    // Called when the output device changes while it is set: the output first invalidates
    // itself, then calls it, and its owner decides whether to start again. While it is not
    // set, a device change leaves the output untouched.
    std::function<void()> deviceChanged;
    // Receives the lifecycle events the output passes on.
    std::function<void(AudioLifecycleEvent)> lifecycleHandler;

protected:
    AudioOutputPort() = default;
    AudioOutputPort(const AudioOutputPort&) = default;
    AudioOutputPort& operator=(const AudioOutputPort&) = default;
};

} // namespace ondrel::ports

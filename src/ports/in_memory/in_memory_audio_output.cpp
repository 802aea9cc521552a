#include "ports/in_memory/in_memory_audio_output.hpp"

#include <algorithm>
#include <stdexcept>

namespace ondrel::ports {

void InMemoryAudioOutput::start(AudioPullCallback callback, double /*sampleRate*/) {
    pull = std::move(callback);
    running = true;
    ++runs;
}

void InMemoryAudioOutput::stop() {
    running = false;
    ++stops;
}

void InMemoryAudioOutput::invalidate() {
    pull = nullptr;
    running = false;
    ++invalidations;
}

void InMemoryAudioOutput::simulateDeviceChange() {
    invalidate();
    if (deviceChanged) {
        deviceChanged();
    }
}

void InMemoryAudioOutput::simulateLifecycle(AudioLifecycleEvent event) {
    if (event == AudioLifecycleEvent::mediaServicesReset) {
        invalidate();
    }
    if (lifecycleHandler) {
        lifecycleHandler(event);
    }
}

StereoFrames InMemoryAudioOutput::renderOnce(std::ptrdiff_t frames) {
    if (frames < 0) {
        throw std::invalid_argument("a render cannot ask for a negative number of frames");
    }
    StereoFrames out{std::vector<float>(static_cast<std::size_t>(frames), 0.0f),
                     std::vector<float>(static_cast<std::size_t>(frames), 0.0f)};
    if (running && pull && frames > 0) {
        if (frames > AudioPullLimits::maxFrames) {
            throw std::invalid_argument("one pull asks for at most 4096 frames");
        }
        ++pulls;
        pull(frames, out.left.data(), out.right.data());
    }
    return out;
}

StereoFrames InMemoryAudioOutput::render(std::ptrdiff_t frames) {
    StereoFrames out;
    if (frames < 1) {
        return out;
    }
    out.left.reserve(static_cast<std::size_t>(frames));
    out.right.reserve(static_cast<std::size_t>(frames));
    std::vector<float> left(AudioPullLimits::maxFrames);
    std::vector<float> right(AudioPullLimits::maxFrames);
    for (std::ptrdiff_t done = 0; done < frames;) {
        const std::ptrdiff_t chunk = std::min(AudioPullLimits::maxFrames, frames - done);
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        if (running && pull) {
            ++pulls;
            pull(chunk, left.data(), right.data());
        }
        out.left.insert(out.left.end(), left.begin(), left.begin() + chunk);
        out.right.insert(out.right.end(), right.begin(), right.begin() + chunk);
        done += chunk;
    }
    return out;
}

} // namespace ondrel::ports

#pragma once

// Where the playback engine's sound goes: a render box that the audio thread pulls frames
// from, and the output that pulls them.

#include <cstddef>
#include <memory>

namespace ondrel::ports {

// The engine's renderer shared with the audio render thread. `render` takes the box's own
// lock and may be called from the audio thread.
class RenderBox {
public:
    virtual ~RenderBox() = default;

    // The rate its synthesizer renders at, in hertz.
    virtual double sampleRate() const = 0;
    // Renders `frames` frames (at most 4096) into the two channel buffers.
    virtual void render(std::ptrdiff_t frames, float* left, float* right) = 0;

protected:
    RenderBox() = default;
    RenderBox(const RenderBox&) = default;
    RenderBox& operator=(const RenderBox&) = default;
};

// The output the playback engine renders into. Used on the main thread.
class PlaybackOutput {
public:
    virtual ~PlaybackOutput() = default;

    virtual double sampleRate() = 0;
    // Starts or resumes output that renders from the box; may throw the platform's error.
    virtual void start(std::shared_ptr<RenderBox> box) = 0;
    virtual void stop() = 0;
    virtual void invalidate() = 0;

protected:
    PlaybackOutput() = default;
    PlaybackOutput(const PlaybackOutput&) = default;
    PlaybackOutput& operator=(const PlaybackOutput&) = default;
};

} // namespace ondrel::ports

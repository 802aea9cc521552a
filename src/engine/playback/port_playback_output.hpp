#pragma once

#include "playback/playback_engine.hpp"
#include "ports/audio_output_port.hpp"

#include <memory>

namespace ondrel::engine {

// The playback engine's output over a document's audio output port: every request goes on
// to the port; the pull callback renders from the engine's render box on the port's render
// thread. Used on the main thread.
class PortPlaybackOutput : public playback::PlaybackOutput {
public:
    explicit PortPlaybackOutput(std::shared_ptr<ports::AudioOutputPort> port) : port_(std::move(port)) {}

    double sampleRate() override { return port_->sampleRate(); }
    // The port pulls at the box's rate; the callback keeps the box alive as long as the
    // port keeps the callback.
    void start(std::shared_ptr<playback::RenderBox> box) override {
        const double rate = box->sampleRate();
        port_->start([box](std::ptrdiff_t frames, float* left, float* right) { box->render(frames, left, right); },
                     rate);
    }
    void stop() override { port_->stop(); }
    void invalidate() override { port_->invalidate(); }

    const std::shared_ptr<ports::AudioOutputPort>& port() const { return port_; }

private:
    std::shared_ptr<ports::AudioOutputPort> port_;
};

} // namespace ondrel::engine

#pragma once

// The engine's loading of the banks that a list of wanted sounds needs. Private to the
// engine's sources.

#include "playback/playback_engine.hpp"
#include "ports/cancellation.hpp"

namespace ondrel::playback {

// One loading of the banks a list of wanted sounds needs: plan, load what is missing one
// bank at a time away from the main thread, plan again, until the sounds are resolved.
class PlaybackEngine::SoundLoad : public std::enable_shared_from_this<SoundLoad> {
public:
    SoundLoad(std::weak_ptr<PlaybackEngine> engine, Ports ports, std::vector<Wanted> wanted,
              std::shared_ptr<FluidSynthesizer> synth, LoadCallback done)
        : engine_(std::move(engine)), ports_(std::move(ports)), wanted_(std::move(wanted)), synth_(std::move(synth)),
          done_(std::move(done)) {}

    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }
    const std::shared_ptr<FluidSynthesizer>& synth() const { return synth_; }

    void step() {
        const std::shared_ptr<PlaybackEngine> engine = engine_.lock();
        if (!engine) return;
        SoundPlan plan;
        try {
            plan = engine->planSounds(wanted_, *synth_, failed_);
        } catch (...) {
            finish(std::nullopt, std::current_exception());
            return;
        }
        if (const auto* ready = std::get_if<SoundPlan::Ready>(&plan.value)) {
            finish(loadedFrom(wanted_, *ready), nullptr);
            return;
        }
        loadAt(std::get<SoundPlan::Load>(plan.value).sources, 0);
    }

private:
    void loadAt(std::vector<SoundSource> sources, std::size_t index) {
        if (index >= sources.size()) {
            step();
            return;
        }
        const SoundSource source = sources[index];
        std::shared_ptr<SoundLoad> self = shared_from_this();
        ports_.runner->run([self, sources = std::move(sources), source, index] {
            bool loaded = true;
            try {
                self->synth_->loadBank(*source.bankFile, source.dynamicLoading, source.bank == 128);
            } catch (const FluidSynthesizer::Failure&) {
                loaded = false;
            }
            self->ports_.mainQueue->post([self, sources, source, index, loaded] {
                if (!loaded) self->failed_.insert(FluidSynthesizer::standardized(*source.bankFile));
                if (self->cancelled_) {
                    self->finish(std::nullopt, std::make_exception_ptr(ports::CancellationError()));
                    return;
                }
                self->loadAt(sources, index + 1);
            });
        });
    }

    void finish(std::optional<LoadedSounds> sounds, std::exception_ptr error) {
        if (!done_) return;
        LoadCallback done = std::move(done_);
        done_ = nullptr;
        done(std::move(sounds), std::move(error));
    }

    std::weak_ptr<PlaybackEngine> engine_;
    Ports ports_;
    std::vector<Wanted> wanted_;
    std::shared_ptr<FluidSynthesizer> synth_;
    LoadCallback done_;
    std::set<std::filesystem::path> failed_;
    bool cancelled_ = false;
};

} // namespace ondrel::playback

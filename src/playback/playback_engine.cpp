#include "playback/playback_engine.hpp"

#include "playback/engine_sound_load.hpp"

#include <algorithm>
#include <cmath>

namespace ondrel::playback {

namespace {

constexpr std::int64_t engineTrackCount = 32;
// An offline render never allocates more than this many frames for one call.
constexpr std::int64_t maxOfflineFrames = std::int64_t{1} << 26;

bool generatorDiffers(double wanted, double applied) { return !(wanted == applied); }

} // namespace

PlaybackError::PlaybackError(Case which, std::string path, std::int64_t status)
    : which_(which), path_(std::move(path)), status_(status), message_(message()) {}

std::string PlaybackError::message() const {
    switch (which_) {
    case Case::soundBankMissing: return "The sound bank " + path_ + " is missing from the app.";
    case Case::soundBankUnreadable: return "The sound bank " + path_ + " could not be read.";
    case Case::renderFailed: return "Audio rendering failed (status " + std::to_string(status_) + ").";
    case Case::notPrepared: return "Nothing is prepared to play.";
    case Case::notOffline: return "Offline rendering needs an offline engine.";
    case Case::noOutput: return "There is no audio output to play through.";
    }
    return {};
}

RenderBox::RenderBox(std::shared_ptr<FluidSynthesizer> synthesizer)
    : synth(std::move(synthesizer)),
      shared_{EventScheduler({}, synth->trackCount, blockFrames, synth->sampleRate),
              std::vector<float>(static_cast<std::size_t>(synth->trackCount), 1.0F),
              std::vector<Placement::ChannelGenerators>(static_cast<std::size_t>(synth->trackCount)),
              std::vector<Placement::ChannelGenerators>(static_cast<std::size_t>(synth->trackCount)),
              Room::off,
              Room::off} {}

EventScheduler RenderBox::emptyScheduler() const { return EventScheduler({}, synth->trackCount, blockFrames, synth->sampleRate); }

void RenderBox::withShared(const std::function<void(Shared&)>& work) {
    std::lock_guard guard(lock_);
    work(shared_);
}

void RenderBox::setGenerators(const std::vector<Placement::ChannelGenerators>& generators, Room room) {
    std::lock_guard guard(lock_);
    for (std::size_t i = 0; i < shared_.wanted.size() && i < generators.size(); ++i) shared_.wanted[i] = generators[i];
    shared_.wantedRoom = room;
}

std::optional<std::pair<std::int64_t, std::int64_t>> RenderBox::takeClick() {
    std::lock_guard guard(lock_);
    return shared_.scheduler.stopClick();
}

void RenderBox::render(std::int64_t frames, float* left, float* right) {
    std::lock_guard guard(lock_);
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t block = std::min(blockFrames, frames - done);
        renderStep(block, left + done, right + done);
        done += block;
    }
}

void RenderBox::renderStep(std::int64_t frames, float* left, float* right) {
    if (stepObserver) stepObserver(frames);
    if (shared_.wantedRoom != shared_.appliedRoom) {
        synth->setRoom(shared_.wantedRoom);
        shared_.appliedRoom = shared_.wantedRoom;
    }
    for (std::size_t i = 0; i < shared_.wanted.size() && i < shared_.applied.size(); ++i) {
        const Placement::ChannelGenerators& wanted = shared_.wanted[i];
        Placement::ChannelGenerators& applied = shared_.applied[i];
        if (!generatorDiffers(wanted.pan, applied.pan) && !generatorDiffers(wanted.attenuation, applied.attenuation) &&
            !generatorDiffers(wanted.filterCutoff, applied.filterCutoff) &&
            !generatorDiffers(wanted.reverbSend, applied.reverbSend))
            continue;
        for (ChannelGenerator generator : sketch::allCases<ChannelGenerator>()) {
            if (!generatorDiffers(wanted.value(generator), applied.value(generator))) continue;
            for (std::int64_t channel = static_cast<std::int64_t>(i); channel < 128; channel += 32)
                synth->setGenerator(channel, generator, wanted.value(generator));
        }
        applied = wanted;
    }
    shared_.scheduler.render(frames, *synth, shared_.gains, left, right);
}

void PlaybackDriving::movePlayhead(double seconds) {
    double target = currentTime() + seconds;
    if (!(target >= 0)) target = 0;
    pause();
    start(target);
}

PlaybackEngine::PlaybackEngine(Mode mode, std::shared_ptr<PlaybackOutput> output, Ports ports)
    : mode_(mode), output_(std::move(output)), ports_(std::move(ports)) {}

PlaybackEngine::~PlaybackEngine() {
    for (const auto& timer : {auditionTask_, reapTask_, restTask_})
        if (timer) timer->cancel();
    for (const auto& [id, timer] : heldCaps_)
        if (timer) timer->cancel();
}

std::shared_ptr<PlaybackEngine> PlaybackEngine::make(Mode mode, Ports ports) {
    return std::shared_ptr<PlaybackEngine>(new PlaybackEngine(mode, nullptr, std::move(ports)));
}

std::shared_ptr<PlaybackEngine> PlaybackEngine::make(std::shared_ptr<PlaybackOutput> output, Ports ports) {
    return std::shared_ptr<PlaybackEngine>(new PlaybackEngine(Mode::realtime(), std::move(output), std::move(ports)));
}

std::shared_ptr<RenderBox> PlaybackEngine::renderBox() {
    double rate = mode_.sampleRate;
    if (!mode_.offline) {
        if (!output_) throw PlaybackError::noOutput();
        rate = output_->sampleRate();
    }
    if (box_ && box_->synth->sampleRate == rate) return box_;
    auto synth = FluidSynthesizer::make(engineTrackCount, RenderBox::blockFrames, std::string("fdn"), programCache_, rate, 0.88);
    box_ = std::make_shared<RenderBox>(std::move(synth));
    channelsInUse_.clear();
    drumChannels_.clear();
    pushMix();
    return box_;
}

void PlaybackEngine::pushMix() {
    if (!box_) return;
    const auto n = static_cast<std::size_t>(box_->synth->trackCount);
    std::vector<float> gains(n, 0.0F);
    std::vector<Placement::ChannelGenerators> generators(n);
    for (const auto& [track, index] : trackIndex_) {
        if (index < 0 || static_cast<std::size_t>(index) >= n) continue;
        const auto levelFound = gains_.find(track);
        const float level = levelFound == gains_.end() ? 1.0F : levelFound->second;
        const auto dbFound = trackGainDB_.find(track);
        const float db = dbFound == trackGainDB_.end() ? 0.0F : dbFound->second;
        gains[static_cast<std::size_t>(index)] = level * std::pow(10.0F, db / 20.0F);
        const auto placement = placements_.find(track);
        const Placement where = placement == placements_.end() ? Placement(0, 0) : placement->second;
        generators[static_cast<std::size_t>(index)] = where.channelGenerators(level);
    }
    box_->withShared([&](RenderBox::Shared& shared) { shared.gains = gains; });
    box_->setGenerators(generators, library_.store.room);
}

void PlaybackEngine::startOutput(const std::shared_ptr<RenderBox>& box) {
    if (restTask_) restTask_->cancel();
    restTask_.reset();
    if (output_) output_->start(box);
}

double PlaybackEngine::currentTime() const {
    if (!playing_ || !box_) return startOffset_;
    std::int64_t position = 0;
    box_->withShared([&](RenderBox::Shared& shared) { position = shared.scheduler.position; });
    return static_cast<double>(position) / box_->synth->sampleRate + startOffset_;
}

void PlaybackEngine::setGains(const std::map<std::string, float>& gains) {
    for (const auto& [track, value] : gains) gains_[track] = value;
    pushMix();
}

void PlaybackEngine::setLibrary(InstrumentLibrary library) {
    library_ = std::move(library);
    for (const auto& [track, instrument] : trackInstruments_)
        placements_[track] = library_.store.placement(instrument).value_or(Placement::defaultPlacement(instrument));
    pushMix();
}

void PlaybackEngine::pause() {
    playing_ = false;
    stopAudition();
    releaseAllHeld();
    stopClick();
    scheduleRest();
    if (!box_) return;
    EventScheduler empty = box_->emptyScheduler();
    box_->withShared([&](RenderBox::Shared& shared) { std::swap(shared.scheduler, empty); });
    for (std::int64_t channel : channelsInUse_) {
        if (drumChannels_.contains(channel)) {
            box_->synth->allSoundsOff(channel);
        } else {
            box_->synth->controlChange(channel, 64, 0);
            box_->synth->allNotesOff(channel);
        }
    }
}

void PlaybackEngine::stop() {
    playing_ = false;
    stopAudition();
    releaseAllHeld();
    stopClick();
    if (box_) {
        EventScheduler empty = box_->emptyScheduler();
        box_->withShared([&](RenderBox::Shared& shared) { std::swap(shared.scheduler, empty); });
        for (std::int64_t channel : channelsInUse_) box_->synth->allSoundsOff(channel);
    }
    channelsInUse_.clear();
    drumChannels_.clear();
    if (restTask_) restTask_->cancel();
    restTask_.reset();
    if (output_) output_->invalidate();
    performance_.reset();
}

void PlaybackEngine::tearDown() {
    stop();
    if (preparing_) preparing_->cancel();
    preparing_.reset();
    if (reapTask_) reapTask_->cancel();
    reapTask_.reset();
    box_.reset();
    trackIndex_.clear();
    resolved_.clear();
    trackInstruments_.clear();
}

void PlaybackEngine::startReaping(const std::shared_ptr<FluidSynthesizer>& synth) {
    if (synth->retiredCount() == 0) return;
    if (reapTask_) reapTask_->cancel();
    reapTask_.reset();
    reapTry(synth, 0);
}

// One try of the reap task: unload the retired banks once no voice sounds, else try again
// a quarter of a second later, 240 tries at most.
void PlaybackEngine::reapTry(std::weak_ptr<FluidSynthesizer> synth, int tries) {
    const std::shared_ptr<FluidSynthesizer> alive = synth.lock();
    if (!alive || !alive->isAlive() || alive->retiredCount() == 0) return;
    if (alive->unloadRetired(false) == 0 || tries + 1 >= 240) return;
    std::weak_ptr<PlaybackEngine> engine = weak_from_this();
    reapTask_ = ports_.clock->after(0.25, [engine, synth, tries] {
        if (auto self = engine.lock()) self->reapTry(synth, tries + 1);
    });
}

RenderedAudio PlaybackEngine::renderOffline(double seconds) {
    if (!mode_.offline) throw PlaybackError::notOffline();
    const std::shared_ptr<RenderBox> box = renderBox();
    const double rate = box->sampleRate();
    const double wanted = std::round(seconds * rate);
    if (std::isnan(wanted) || wanted > static_cast<double>(maxOfflineFrames)) throw PlaybackError::renderFailed(-1);
    const auto frames = static_cast<std::int64_t>(std::max(0.0, wanted));
    RenderedAudio audio{rate, std::vector<float>(static_cast<std::size_t>(frames), 0.0F),
                        std::vector<float>(static_cast<std::size_t>(frames), 0.0F)};
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t block = std::min(RenderBox::blockFrames, frames - done);
        box->render(block, audio.left.data() + done, audio.right.data() + done);
        done += block;
    }
    return audio;
}

} // namespace ondrel::playback

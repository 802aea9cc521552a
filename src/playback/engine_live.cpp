#include "playback/engine_sound_load.hpp"
#include "playback/playback_engine.hpp"

#include <algorithm>
#include <cmath>

namespace ondrel::playback {

using sketch::PerformedNote;

namespace {

using NotesByTrack = std::map<std::string, std::vector<PerformedNote>>;

NotesByTrack groupedByTrack(const std::vector<PerformedNote>& notes) {
    NotesByTrack grouped;
    for (const PerformedNote& note : notes) grouped[note.track].push_back(note);
    return grouped;
}

} // namespace

std::vector<Wanted> PlaybackEngine::auditionWanted(const NotesByTrack& grouped) const {
    std::vector<Wanted> list;
    for (const auto& [track, notes] : grouped)
        if (!notes.empty()) list.push_back(wanted(notes.front(), sketch::Articulation::none, std::nullopt));
    return list;
}

std::optional<FluidSynthesizer::Failure> PlaybackEngine::startNotesNow(const NotesByTrack& grouped,
                                                                        const std::map<std::string, SoundSource>& sources,
                                                                        const std::map<std::string, Placement>& placements,
                                                                        FluidSynthesizer& synth, std::vector<Voice>& voices) {
    for (const auto& [track, notes] : grouped) {
        const auto sourceFound = sources.find(track);
        if (notes.empty() || sourceFound == sources.end()) continue;
        const SoundSource& source = sourceFound->second;
        const std::int64_t index = trackIndex(track);
        trackGainDB_[track] = gainDB(source);
        if (auto placement = placements.find(track); placement != placements.end()) placements_[track] = placement->second;
        const ChannelPlanner::Plan plan =
            ChannelPlanner::plan(notes, source.octaveOffset, std::nullopt, ChannelPlanner::channelsPerTrack());
        for (std::int64_t k = 0; k < ChannelPlanner::channelsPerTrack(); ++k) {
            const std::int64_t channel = 32 * k + index;
            const bool inUse = std::any_of(voiceCounts_.begin(), voiceCounts_.end(),
                                           [&](const auto& entry) { return entry.first.channel == channel; });
            if (!inUse) synth.allSoundsOff(channel);
        }
        TrackDraft draft;
        draft.index = index;
        draft.track = track;
        draft.source = source;
        draft.drums = notes.front().kind == sketch::TrackKind::drums;
        try {
            selectPrograms(draft, plan, synth);
        } catch (const FluidSynthesizer::Failure& failure) {
            return failure;
        }
        pushMix();
        for (std::size_t n = 0; n < notes.size(); ++n) {
            const Voice voice{32 * plan.channelOfNote[n] + index, plan.keyOfNote[n]};
            synth.noteOn(voice.channel, voice.key, notes[n].velocity, NoteJoin{});
            ++voiceCounts_[voice];
            voices.push_back(voice);
        }
    }
    return std::nullopt;
}

std::shared_ptr<RenderBox> PlaybackEngine::liveBox() {
    try {
        std::shared_ptr<RenderBox> box = renderBox();
        startOutput(box);
        return box;
    } catch (...) {
        return nullptr;
    }
}

void PlaybackEngine::audition(const std::vector<PerformedNote>& notes) {
    if (notes.empty() || playing_) return;
    stopAudition();
    const std::shared_ptr<RenderBox> box = liveBox();
    if (!box) return;
    const NotesByTrack grouped = groupedByTrack(notes);
    std::vector<Wanted> wantedList = auditionWanted(grouped);
    try {
        const SoundPlan plan = planSounds(wantedList, *box->synth, {});
        if (const auto* ready = std::get_if<SoundPlan::Ready>(&plan.value)) {
            playAudition(grouped, loadedFrom(wantedList, *ready), box->synth);
            return;
        }
    } catch (const PlaybackError&) {
    }
    std::weak_ptr<PlaybackEngine> engine = weak_from_this();
    std::weak_ptr<FluidSynthesizer> synth = box->synth;
    auditionLoading_ = loadSounds(
        std::move(wantedList), box->synth,
        [engine, synth, grouped](std::optional<LoadedSounds> sounds, std::exception_ptr error) {
            const std::shared_ptr<PlaybackEngine> self = engine.lock();
            const std::shared_ptr<FluidSynthesizer> same = synth.lock();
            if (!self || error || !sounds || !same || self->playing_ || !self->box_ || self->box_->synth != same) return;
            if (self->auditionLoading_ && self->auditionLoading_->isCancelled()) return;
            self->auditionLoading_.reset();
            self->playAudition(grouped, *sounds, same);
        });
    auditionLoading_->step();
}

void PlaybackEngine::playAudition(const NotesByTrack& grouped, const LoadedSounds& sounds,
                                  const std::shared_ptr<FluidSynthesizer>& synth) {
    std::vector<Voice> voices;
    const std::optional<FluidSynthesizer::Failure> failure =
        startNotesNow(grouped, sounds.resolved, sounds.placements, *synth, voices);
    auditioned_.insert(auditioned_.end(), voices.begin(), voices.end());
    if (failure) return;
    if (holdsOnlyAuditionedSound_) {
        std::vector<SoundSource> keep;
        for (const auto& [track, source] : sounds.resolved) keep.push_back(source);
        retireOthers(keep, synth);
    }
    double length = 0;
    bool any = false;
    for (const auto& [track, notes] : grouped)
        for (const PerformedNote& note : notes) {
            length = std::max(length, note.durationSeconds);
            any = true;
        }
    if (!any) length = 0.6;
    std::weak_ptr<PlaybackEngine> engine = weak_from_this();
    auditionTask_ = ports_.clock->after(length, [engine] {
        if (auto self = engine.lock()) self->releaseAudition();
    });
}

void PlaybackEngine::stopAudition() {
    if (auditionLoading_) auditionLoading_->cancel();
    auditionLoading_.reset();
    if (auditionTask_) auditionTask_->cancel();
    auditionTask_.reset();
    releaseAudition();
}

void PlaybackEngine::releaseAudition() {
    const std::vector<Voice> voices = std::move(auditioned_);
    auditioned_.clear();
    for (const Voice& voice : voices) releaseVoice(voice);
}

void PlaybackEngine::releaseVoice(const Voice& voice) {
    auto found = voiceCounts_.find(voice);
    if (found == voiceCounts_.end()) return;
    if (found->second >= 2) {
        --found->second;
        return;
    }
    voiceCounts_.erase(found);
    if (box_) box_->synth->noteOff(voice.channel, voice.key);
    if (output_) scheduleRest();
}

std::optional<HeldNote> PlaybackEngine::holdNotes(const std::vector<PerformedNote>& notes) { return holdNotes(notes, false); }

std::optional<HeldNote> PlaybackEngine::holdNotes(const std::vector<PerformedNote>& notes, bool uncapped) {
    if (notes.empty() || playing_) return std::nullopt;
    const std::shared_ptr<RenderBox> box = liveBox();
    if (!box) return std::nullopt;
    const std::int64_t id = nextHeldID_++;
    const NotesByTrack grouped = groupedByTrack(notes);
    std::vector<Wanted> wantedList = auditionWanted(grouped);
    heldVoices_[id] = {};
    bool sounded = false;
    try {
        const SoundPlan plan = planSounds(wantedList, *box->synth, {});
        if (const auto* ready = std::get_if<SoundPlan::Ready>(&plan.value)) {
            const LoadedSounds sounds = loadedFrom(wantedList, *ready);
            std::vector<Voice> voices;
            startNotesNow(grouped, sounds.resolved, sounds.placements, *box->synth, voices);
            heldVoices_[id] = voices;
            sounded = true;
        }
    } catch (const PlaybackError&) {
    }
    if (!sounded) {
        std::weak_ptr<PlaybackEngine> engine = weak_from_this();
        std::weak_ptr<FluidSynthesizer> synth = box->synth;
        auto load = loadSounds(
            std::move(wantedList), box->synth,
            [engine, synth, grouped, id](std::optional<LoadedSounds> sounds, std::exception_ptr error) {
                const std::shared_ptr<PlaybackEngine> self = engine.lock();
                const std::shared_ptr<FluidSynthesizer> same = synth.lock();
                if (!self || error || !sounds || !same || self->playing_ || !self->box_ || self->box_->synth != same) return;
                const auto loading = self->heldLoading_.find(id);
                if (loading == self->heldLoading_.end() || loading->second->isCancelled() || !self->heldVoices_.contains(id))
                    return;
                self->heldLoading_.erase(loading);
                std::vector<Voice> voices;
                self->startNotesNow(grouped, sounds->resolved, sounds->placements, *same, voices);
                self->heldVoices_[id] = voices;
            });
        heldLoading_[id] = load;
        load->step();
    }
    if (!uncapped) {
        std::weak_ptr<PlaybackEngine> engine = weak_from_this();
        heldCaps_[id] = ports_.clock->after(heldCap, [engine, id] {
            if (auto self = engine.lock()) self->release(HeldNote{id});
        });
    }
    return HeldNote{id};
}

void PlaybackEngine::release(HeldNote note) {
    if (auto loading = heldLoading_.find(note.id); loading != heldLoading_.end()) {
        loading->second->cancel();
        heldLoading_.erase(loading);
    }
    if (auto cap = heldCaps_.find(note.id); cap != heldCaps_.end()) {
        if (cap->second) cap->second->cancel();
        heldCaps_.erase(cap);
    }
    auto held = heldVoices_.find(note.id);
    if (held == heldVoices_.end()) return;
    const std::vector<Voice> voices = std::move(held->second);
    heldVoices_.erase(held);
    for (const Voice& voice : voices) releaseVoice(voice);
}

void PlaybackEngine::releaseAllHeld() {
    std::vector<std::int64_t> ids;
    for (const auto& [id, voices] : heldVoices_) ids.push_back(id);
    for (std::int64_t id : ids) release(HeldNote{id});
}

bool PlaybackEngine::isBusy() const {
    return playing_ || !auditioned_.empty() || !voiceCounts_.empty() || !heldVoices_.empty() || !heldLoading_.empty() ||
           auditionLoading_ || clickChannel_ || clickLoading_;
}

void PlaybackEngine::scheduleRest() {
    if (!output_) return;
    if (restTask_) restTask_->cancel();
    std::weak_ptr<PlaybackEngine> engine = weak_from_this();
    restTask_ = ports_.clock->after(restDelay, [engine] {
        if (auto self = engine.lock()) self->restIfIdle();
    });
}

void PlaybackEngine::restIfIdle() {
    restTask_.reset();
    if (isBusy()) return;
    if (box_ && box_->synth->activeVoiceCount() > 0) {
        scheduleRest();
        return;
    }
    output_->stop();
}

void PlaybackEngine::startClick(const sketch::HeldQuantiser::ClickBeats& beats) {
    if (clickLoading_) clickLoading_->cancel();
    clickLoading_.reset();
    endClick();
    if (playing_) return;
    const std::shared_ptr<RenderBox> box = liveBox();
    if (!box) return;
    const sketch::Instrument kit = sketch::Instrument::standardKit();
    const std::vector<PerformedNote> notes{
        PerformedNote("(click)", "Click", sketch::TrackKind::drums, kit, 0, 0.06, 3700, 50),
        PerformedNote("(click)", "Click", sketch::TrackKind::drums, kit, 0, 0.06, 7600, 50),
    };
    std::vector<Wanted> wantedList{wanted(notes.front(), sketch::Articulation::none, std::nullopt)};
    try {
        const SoundPlan plan = planSounds(wantedList, *box->synth, {});
        if (const auto* ready = std::get_if<SoundPlan::Ready>(&plan.value)) {
            beginClick(beats, notes, loadedFrom(wantedList, *ready), box->synth);
            return;
        }
    } catch (const PlaybackError&) {
    }
    const double asked = ports_.clock->now();
    std::weak_ptr<PlaybackEngine> engine = weak_from_this();
    std::weak_ptr<FluidSynthesizer> synth = box->synth;
    clickLoading_ = loadSounds(
        std::move(wantedList), box->synth,
        [engine, synth, beats, notes, asked](std::optional<LoadedSounds> sounds, std::exception_ptr error) {
            const std::shared_ptr<PlaybackEngine> self = engine.lock();
            const std::shared_ptr<FluidSynthesizer> same = synth.lock();
            if (!self || error || !sounds || !same || self->playing_ || !self->box_ || self->box_->synth != same) return;
            if (!self->clickLoading_ || self->clickLoading_->isCancelled()) return;
            self->clickLoading_.reset();
            self->beginClick(beats.advanced(self->ports_.clock->now() - asked), notes, *sounds, same);
        });
    clickLoading_->step();
}

void PlaybackEngine::beginClick(const sketch::HeldQuantiser::ClickBeats& beats, const std::vector<PerformedNote>& notes,
                                const LoadedSounds& sounds, const std::shared_ptr<FluidSynthesizer>& synth) {
    const auto found = sounds.resolved.find("(click)");
    if (found == sounds.resolved.end() || !box_) return;
    const SoundSource& source = found->second;
    const std::int64_t index = trackIndex("(click)");
    trackGainDB_["(click)"] = gainDB(source);
    if (auto placement = sounds.placements.find("(click)"); placement != sounds.placements.end())
        placements_["(click)"] = placement->second;
    const ChannelPlanner::Plan plan = ChannelPlanner::plan(notes, source.octaveOffset, std::nullopt, ChannelPlanner::channelsPerTrack());
    const std::optional<int> font = source.bankFile ? synth->fontID(*source.bankFile) : std::nullopt;
    if (!font) return;
    try {
        for (std::int64_t k = 0; k < plan.channelCount; ++k) {
            const std::int64_t channel = 32 * k + index;
            synth->setChannelType(channel, true);
            synth->deactivateTuning(channel);
            drumChannels_.insert(channel);
            synth->selectProgram(channel, *font, source.bank, source.program);
            channelsInUse_.insert(channel);
        }
    } catch (const FluidSynthesizer::Failure&) {
        return;
    }
    pushMix();
    const double rate = synth->sampleRate;
    const std::int64_t offset = std::max<std::int64_t>(0, framesOfSeconds(beats.firstOffset, rate));
    const ClickRun run(index, plan.keyOfNote.at(0), plan.keyOfNote.at(1), 50, 127, offset, beats.interval * rate,
                       beats.beatsPerBar, beats.firstBeatInBar, static_cast<std::int64_t>(0.06 * rate));
    box_->withShared([&](RenderBox::Shared& shared) { shared.scheduler.startClick(run); });
    clickChannel_ = index;
}

// Takes the running click out of the schedule and switches its sounding note off.
void PlaybackEngine::endClick() {
    if (!clickChannel_ || !box_) return;
    clickChannel_.reset();
    if (const auto sounding = box_->takeClick()) box_->synth->noteOff(sounding->first, sounding->second);
    scheduleRest();
}

void PlaybackEngine::stopClick() {
    if (clickLoading_) clickLoading_->cancel();
    clickLoading_.reset();
    endClick();
}

} // namespace ondrel::playback

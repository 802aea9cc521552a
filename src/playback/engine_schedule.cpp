#include "playback/playback_engine.hpp"

#include <algorithm>
#include <cmath>

namespace ondrel::playback {

using sketch::PerformedNote;

DraftSnapshot PlaybackEngine::makeDraftSnapshot() const {
    DraftSnapshot snapshot{trackIndex_, resolved_, trackInstruments_, {}};
    if (!box_) return snapshot;
    for (const auto& [name, source] : resolved_) {
        if (!source.bankFile) continue;
        if (const std::optional<int> id = box_->synth->fontID(*source.bankFile))
            snapshot.fonts[FluidSynthesizer::standardized(*source.bankFile)] = *id;
    }
    return snapshot;
}

std::optional<EventScheduler::Program> PlaybackEngine::program(const SoundSource& source,
                                                               const std::map<std::filesystem::path, std::int32_t>& fonts) {
    if (!source.bankFile) return std::nullopt;
    const auto found = fonts.find(FluidSynthesizer::standardized(*source.bankFile));
    if (found == fonts.end()) return std::nullopt;
    return EventScheduler::Program{found->second, source.bank, source.program};
}

std::vector<TrackDraft> PlaybackEngine::makeDrafts(const std::vector<PerformedNote>& notes,
                                                   const std::vector<sketch::PedalEvent>& pedals,
                                                   const DraftSnapshot& snapshot) {
    std::map<std::string, std::vector<PerformedNote>> notesByTrack;
    for (const PerformedNote& note : notes) notesByTrack[note.track].push_back(note);
    std::map<std::string, std::vector<sketch::PedalEvent>> pedalsByTrack;
    for (const sketch::PedalEvent& pedal : pedals) pedalsByTrack[pedal.track].push_back(pedal);

    std::vector<std::pair<std::string, std::int64_t>> order(snapshot.trackIndex.begin(), snapshot.trackIndex.end());
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

    std::vector<TrackDraft> drafts;
    for (const auto& [name, index] : order) {
        const auto trackNotes = notesByTrack.find(name);
        const auto own = snapshot.resolved.find(name);
        if (trackNotes == notesByTrack.end() || trackNotes->second.empty() || own == snapshot.resolved.end()) continue;
        TrackDraft draft;
        draft.index = index;
        draft.track = name;
        draft.source = own->second;
        draft.drums = trackNotes->second.front().kind == sketch::TrackKind::drums;
        const auto instrument = snapshot.trackInstruments.find(name);
        const std::optional<sketch::Instrument> trackInstrument =
            instrument == snapshot.trackInstruments.end() ? std::nullopt : std::optional(instrument->second);
        for (const PerformedNote& note : trackNotes->second) {
            const auto sound = snapshot.resolved.find(soundKey(note, trackInstrument));
            draft.sources.push_back(sound != snapshot.resolved.end() ? sound->second : own->second);
        }
        draft.notes = adaptedNotes(trackNotes->second, draft.sources);
        if (!draft.drums) {
            for (const SoundSource& source : draft.sources)
                if (auto selected = program(source, snapshot.fonts)) draft.programs.push_back(*selected);
            if (draft.programs.size() < draft.notes.size()) draft.programs.clear();
        }
        if (auto found = pedalsByTrack.find(name); found != pedalsByTrack.end()) draft.pedals = found->second;
        draft.base = program(draft.source, snapshot.fonts);
        drafts.push_back(std::move(draft));
    }
    return drafts;
}

Built PlaybackEngine::build(const std::vector<TrackDraft>& drafts, std::int64_t trackCount, double sampleRate,
                            double offset) {
    std::vector<EventScheduler::TrackInput> inputs;
    std::map<std::string, ChannelPlanner::Plan> plans;
    std::vector<Scheduled> scheduled;
    for (const TrackDraft& draft : drafts) {
        std::vector<std::int64_t> offsets;
        for (const SoundSource& source : draft.sources) offsets.push_back(source.octaveOffset);
        const ChannelPlanner::Plan plan =
            ChannelPlanner::plan(draft.notes, draft.source.octaveOffset, offsets, ChannelPlanner::channelsPerTrack());
        plans[draft.track] = plan;
        for (std::size_t n = 0; n < draft.notes.size() && n < plan.channelOfNote.size(); ++n) {
            const PerformedNote& note = draft.notes[n];
            const Voice voice{32 * plan.channelOfNote[n] + draft.index, plan.keyOfNote[n]};
            const SoundSource& sound = n < draft.sources.size() ? draft.sources[n] : draft.source;
            scheduled.push_back({draft.track, note.cents, note.startSeconds + offset,
                                 note.startSeconds + note.durationSeconds + offset, voice, sound});
        }
        inputs.push_back({draft.index, draft.notes, plan, draft.pedals, draft.programs, draft.base});
    }
    return Built{EventScheduler(inputs, trackCount, RenderBox::blockFrames, sampleRate), std::move(plans), std::move(scheduled)};
}

std::vector<std::pair<sketch::Instrument, std::filesystem::path>> PlaybackEngine::samplePrograms(
    const std::vector<PerformedNote>& notes) const {
    std::vector<std::pair<sketch::Instrument, std::filesystem::path>> programs;
    std::set<std::filesystem::path> seen;
    for (const Wanted& entry : wantedSounds(notes)) {
        if (!entry.source || entry.source->kind != SoundSource::Kind::sfz || !entry.source->bankFile) continue;
        const std::filesystem::path file = FluidSynthesizer::standardized(*entry.source->bankFile);
        if (seen.insert(file).second) programs.emplace_back(entry.instrument, file);
    }
    return programs;
}

void PlaybackEngine::prepareSamplePrograms(const std::vector<PerformedNote>& notes) {
    std::vector<std::filesystem::path> files;
    for (const auto& [instrument, file] : samplePrograms(notes)) files.push_back(file);
    if (files.empty()) return;
    ports_.runner->run([cache = programCache_, files] {
        for (const std::filesystem::path& file : files) cache->program(file);
    });
}

std::vector<std::string> PlaybackEngine::soundsStillLoading(const std::vector<PerformedNote>& notes) {
    std::vector<std::string> names;
    for (const auto& [instrument, file] : samplePrograms(notes)) {
        if (box_ && box_->synth->fontID(file)) continue;
        if (programCache_->isReady(file)) continue;
        if (std::find(names.begin(), names.end(), instrument.name) == names.end()) names.push_back(instrument.name);
    }
    return names;
}

void PlaybackEngine::clearForStart(const std::shared_ptr<RenderBox>& box) {
    stopAudition();
    releaseAllHeld();
    stopClick();
    EventScheduler empty = box->emptyScheduler();
    box->withShared([&](RenderBox::Shared& shared) { std::swap(shared.scheduler, empty); });
    for (std::int64_t channel : channelsInUse_) {
        box->synth->controlChange(channel, 64, 0);
        box->synth->allSoundsOff(channel);
    }
    channelsInUse_.clear();
    drumChannels_.clear();
}

void PlaybackEngine::selectPrograms(const TrackDraft& draft, const ChannelPlanner::Plan& plan, FluidSynthesizer& synth) {
    const std::optional<int> font = draft.source.bankFile ? synth.fontID(*draft.source.bankFile) : std::nullopt;
    if (!font) throw FluidSynthesizer::Failure::call("bank not loaded");
    for (std::int64_t k = 0; k < plan.channelCount; ++k) {
        const std::int64_t channel = draft.index + 32 * k;
        if (draft.drums) {
            synth.setChannelType(channel, true);
            synth.deactivateTuning(channel);
            drumChannels_.insert(channel);
        } else {
            synth.setChannelType(channel, false);
            synth.activateKeyTuning(channel, plan.tables.at(static_cast<std::size_t>(k)));
            drumChannels_.erase(channel);
        }
        synth.selectProgram(channel, *font, draft.source.bank, draft.source.program);
        channelsInUse_.insert(channel);
    }
    lastPlans_[draft.track] = plan;
    configuredSources_.insert_or_assign(draft.track, draft.source);
}

void PlaybackEngine::start(double at) {
    if (!performance_) throw PlaybackError::notPrepared();
    const std::shared_ptr<RenderBox> box = renderBox();
    playing_ = false;
    clearForStart(box);
    startOutput(box);
    const sketch::Performance cut = performance_->starting(at);
    const double offset = at >= 0 ? at : 0;
    const std::vector<TrackDraft> drafts = makeDrafts(cut.notes, cut.pedals, makeDraftSnapshot());
    Built built = build(drafts, box->synth->trackCount, box->synth->sampleRate, offset);
    for (const TrackDraft& draft : drafts) {
        const auto plan = built.plans.find(draft.track);
        if (plan != built.plans.end()) selectPrograms(draft, plan->second, *box->synth);
    }
    startOffset_ = offset;
    scheduledNotes_ = std::move(built.scheduled);
    ++scheduleToken_;
    box->withShared([&](RenderBox::Shared& shared) { std::swap(shared.scheduler, built.scheduler); });
    playing_ = true;
}

void PlaybackEngine::reschedule(double shiftedBy, PlaybackCompletion done) {
    if (!performance_) {
        done(std::make_exception_ptr(PlaybackError::notPrepared()));
        return;
    }
    if (!playing_ || !box_) {
        try {
            start(std::max(0.0, startOffset_ + shiftedBy));
            done(nullptr);
        } catch (...) {
            done(std::current_exception());
        }
        return;
    }
    const std::int64_t token = ++scheduleToken_;
    const std::shared_ptr<RenderBox> box = box_;
    const DraftSnapshot snapshot = makeDraftSnapshot();
    const std::int64_t trackCount = box->synth->trackCount;
    const double rate = box->synth->sampleRate;
    std::weak_ptr<PlaybackEngine> engine = weak_from_this();
    auto mainQueue = ports_.mainQueue;
    ports_.runner->run([engine, mainQueue, snapshot, trackCount, rate, notes = performance_->notes,
                        pedals = performance_->pedals, shiftedBy, token, box, done] {
        auto drafts = std::make_shared<std::vector<TrackDraft>>(makeDrafts(notes, pedals, snapshot));
        auto built = std::make_shared<Built>(build(*drafts, trackCount, rate, 0));
        mainQueue->post([engine, drafts, built, shiftedBy, token, box, done] {
            if (auto self = engine.lock()) self->applyBuild(*drafts, std::move(*built), shiftedBy, token, box, done);
        });
    });
}

void PlaybackEngine::applyBuild(const std::vector<TrackDraft>& drafts, Built built, double shift, std::int64_t token,
                                const std::shared_ptr<RenderBox>& box, const PlaybackCompletion& done) {
    if (!playing_ || token != scheduleToken_ || box != box_) {
        done(nullptr);
        return;
    }
    try {
        for (const TrackDraft& draft : drafts) {
            const auto plan = built.plans.find(draft.track);
            if (plan == built.plans.end()) continue;
            const auto last = lastPlans_.find(draft.track);
            const auto configured = configuredSources_.find(draft.track);
            if (last != lastPlans_.end() && last->second == plan->second && configured != configuredSources_.end() &&
                configured->second == draft.source)
                continue;
            selectPrograms(draft, plan->second, *box->synth);
        }
    } catch (...) {
        done(std::current_exception());
        return;
    }
    const double rate = box->synth->sampleRate;
    const double oldOffset = startOffset_;
    std::int64_t p = 0;
    std::int64_t q = 0;
    box->withShared([&](RenderBox::Shared& shared) {
        p = shared.scheduler.position;
        q = std::max<std::int64_t>(0, framesOfSeconds(static_cast<double>(p) / rate + oldOffset + shift, rate));
        built.scheduler.seek(q);
        std::swap(shared.scheduler, built.scheduler);
    });
    startOffset_ = 0;
    const std::vector<Scheduled> old = std::move(scheduledNotes_);
    scheduledNotes_ = std::move(built.scheduled);

    std::set<Voice> marked;
    std::set<Voice> kept;
    for (const Scheduled& before : old) {
        const bool sounding = framesOfSeconds(before.start - oldOffset, rate) <= p && p < framesOfSeconds(before.end - oldOffset, rate);
        if (!sounding) continue;
        const bool goesOn = std::any_of(scheduledNotes_.begin(), scheduledNotes_.end(), [&](const Scheduled& after) {
            return after.voice == before.voice && after.track == before.track && after.cents == before.cents &&
                   after.source == before.source && std::fabs(after.end - (before.end + shift)) <= 2 / rate &&
                   framesOfSeconds(after.start, rate) <= q && q < framesOfSeconds(after.end, rate);
        });
        (goesOn ? kept : marked).insert(before.voice);
    }
    for (const Voice& voice : marked)
        if (!kept.contains(voice)) box->synth->noteOff(voice.channel, voice.key);
    done(nullptr);
}

} // namespace ondrel::playback

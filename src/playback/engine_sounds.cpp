#include "playback/playback_engine.hpp"

#include "playback/engine_sound_load.hpp"
#include "ports/cancellation.hpp"

#include <algorithm>

namespace ondrel::playback {

using sketch::Articulation;
using sketch::Instrument;
using sketch::PerformedNote;

SoundSource PlaybackEngine::pianoSource() { return SoundCatalog::source(TrackSound::piano); }

void PlaybackEngine::appendFallback(const SoundFallback& fallback, std::vector<SoundFallback>& to) {
    const TrackSound key = trackSoundForInstrument(fallback.instrument);
    for (const SoundFallback& existing : to)
        if (trackSoundForInstrument(existing.instrument) == key) return;
    to.push_back(fallback);
}

float PlaybackEngine::gainDB(const SoundSource& source) const {
    float gain = source.gainDB;
    if (source.kind == SoundSource::Kind::sfz && source.bankFile && box_) {
        if (const std::optional<SFZLoadReport> report = box_->synth->loadReport(*source.bankFile))
            gain += static_cast<float>(report->gainDB);
    }
    return gain;
}

std::vector<PerformedNote> PlaybackEngine::adaptedNotes(const std::vector<PerformedNote>& notes,
                                                        const std::vector<SoundSource>& sources) {
    std::vector<PerformedNote> adapted;
    const std::size_t count = std::min(notes.size(), sources.size());
    adapted.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        adapted.push_back(sources[i].kind == SoundSource::Kind::sfz ? notes[i].extendedIntoNext() : notes[i]);
    return adapted;
}

Wanted PlaybackEngine::wanted(const PerformedNote& note, Articulation articulation,
                              const std::optional<std::string>& key) const {
    const Instrument instrument = note.kind == sketch::TrackKind::drums ? Instrument::standardKit() : note.sound;
    const Placement placement = library_.store.placement(instrument).value_or(Placement::defaultPlacement(instrument));
    const InstrumentLibrary::Resolution resolution =
        articulation != Articulation::none ? library_.resolution(instrument, articulation) : library_.resolution(instrument);
    return Wanted{key.value_or(note.track), instrument, resolution.source, resolution.fallback,
                  articulation != Articulation::none ? resolution.placement : placement, key.has_value()};
}

std::string PlaybackEngine::soundKey(const PerformedNote& note, const std::optional<Instrument>& trackInstrument) {
    if (note.kind == sketch::TrackKind::drums) return note.track;
    if (note.articulation == Articulation::none && trackInstrument && note.sound == *trackInstrument) return note.track;
    return note.track + '\x01' + note.sound.name + '\x01' + sketch::rawValue(note.articulation);
}

std::vector<Wanted> PlaybackEngine::wantedSounds(const std::vector<PerformedNote>& notes) const {
    std::vector<Wanted> list;
    std::map<std::string, Instrument> trackInstruments;
    std::set<std::string> tracks;
    for (const PerformedNote& note : notes) {
        if (tracks.contains(note.track) || tracks.size() >= 32) continue;
        tracks.insert(note.track);
        Wanted entry = wanted(note, Articulation::none, std::nullopt);
        trackInstruments.emplace(note.track, entry.instrument);
        list.push_back(std::move(entry));
    }
    std::set<std::string> seen = tracks;
    for (const PerformedNote& note : notes) {
        if (note.kind == sketch::TrackKind::drums || !tracks.contains(note.track)) continue;
        const std::string key = soundKey(note, trackInstruments.at(note.track));
        if (!seen.insert(key).second) continue;
        list.push_back(wanted(note, note.articulation, key));
    }
    return list;
}

std::int64_t PlaybackEngine::trackIndex(const std::string& forTrack) {
    if (auto found = trackIndex_.find(forTrack); found != trackIndex_.end()) return found->second;
    const auto index = std::min<std::int64_t>(static_cast<std::int64_t>(trackIndex_.size()), 31);
    trackIndex_[forTrack] = index;
    return index;
}

SoundPlan PlaybackEngine::planSounds(const std::vector<Wanted>& wanted, FluidSynthesizer& synth,
                                     const std::set<std::filesystem::path>& failed) const {
    const std::set<std::filesystem::path> loaded = synth.loadedBanks();
    std::vector<SoundSource> toLoad;
    std::set<std::filesystem::path> listed;
    for (const Wanted& entry : wanted) {
        if (!entry.source || !entry.source->bankFile) continue;
        const std::filesystem::path bank = FluidSynthesizer::standardized(*entry.source->bankFile);
        if (loaded.contains(bank) || failed.contains(bank) || listed.contains(bank)) continue;
        listed.insert(bank);
        toLoad.push_back(*entry.source);
    }
    if (!toLoad.empty()) return SoundPlan{SoundPlan::Load{std::move(toLoad)}};

    SoundPlan::Ready ready;
    for (const Wanted& entry : wanted) {
        if (entry.planned) appendFallback(*entry.planned, ready.fallbacks);
        if (!entry.source) continue;
        const SoundSource& source = *entry.source;
        const std::optional<std::filesystem::path> bank =
            source.bankFile ? std::optional(FluidSynthesizer::standardized(*source.bankFile)) : std::nullopt;
        if (bank && loaded.contains(*bank)) {
            ready.resolved[entry.track] = source;
            continue;
        }
        const bool unreadable = bank && failed.contains(*bank);
        const SoundFallback::Reason reason = unreadable ? SoundFallback::Reason::unreadable : SoundFallback::Reason::missing;
        const std::string path =
            source.bundledPath ? *source.bundledPath : (source.bankFile ? source.bankFile->filename().string() : "");
        if (entry.instrument.isStandardKit()) {
            appendFallback(SoundFallback(entry.instrument, path, reason, std::nullopt), ready.fallbacks);
            continue;
        }
        const SoundSource piano = pianoSource();
        const std::string pianoPath = piano.bundledPath.value_or("keys/piano.sf2");
        if (!piano.bankFile) throw PlaybackError::soundBankMissing(pianoPath);
        const std::filesystem::path pianoBank = FluidSynthesizer::standardized(*piano.bankFile);
        if (!loaded.contains(pianoBank)) {
            if (failed.contains(pianoBank)) throw PlaybackError::soundBankUnreadable(pianoPath);
            return SoundPlan{SoundPlan::Load{{piano}}};
        }
        ready.resolved[entry.track] = piano;
        appendFallback(SoundFallback(entry.instrument, path, reason, Instrument::acousticGrand()), ready.fallbacks);
    }
    return SoundPlan{std::move(ready)};
}

PlaybackEngine::LoadedSounds PlaybackEngine::loadedFrom(const std::vector<Wanted>& wanted, const SoundPlan::Ready& ready) {
    LoadedSounds sounds{ready.resolved, {}, ready.fallbacks};
    for (const Wanted& entry : wanted) sounds.placements.emplace(entry.track, entry.placement);
    return sounds;
}

std::shared_ptr<PlaybackEngine::SoundLoad> PlaybackEngine::loadSounds(std::vector<Wanted> wanted,
                                                                      std::shared_ptr<FluidSynthesizer> synth,
                                                                      LoadCallback done) {
    return std::make_shared<SoundLoad>(weak_from_this(), ports_, std::move(wanted), std::move(synth), std::move(done));
}

void PlaybackEngine::retireOthers(const std::vector<SoundSource>& keep, const std::shared_ptr<FluidSynthesizer>& synth) {
    std::set<std::filesystem::path> banks;
    for (const SoundSource& source : keep)
        if (source.bankFile) banks.insert(FluidSynthesizer::standardized(*source.bankFile));
    synth->retainOnly(banks);
    startReaping(synth);
}

void PlaybackEngine::prepare(sketch::Performance performance, PlaybackCompletion done) {
    if (preparing_) preparing_->cancel();
    preparing_.reset();
    performance_ = std::move(performance);
    trackIndex_.clear();
    trackGainDB_.clear();
    resolved_.clear();
    placements_.clear();
    trackInstruments_.clear();
    fallbacks_.clear();
    std::vector<Wanted> wantedList = wantedSounds(performance_->notes);
    for (const Wanted& entry : wantedList) {
        if (entry.isExtra) continue;
        trackIndex_.emplace(entry.track, static_cast<std::int64_t>(trackIndex_.size()));
        placements_[entry.track] = entry.placement;
        trackInstruments_.emplace(entry.track, entry.instrument);
    }
    std::shared_ptr<RenderBox> box;
    try {
        box = renderBox();
    } catch (...) {
        performance_.reset();
        done(std::current_exception());
        return;
    }
    std::weak_ptr<PlaybackEngine> engine = weak_from_this();
    auto finished = [engine, done, box](std::optional<LoadedSounds> sounds, std::exception_ptr error) {
        const std::shared_ptr<PlaybackEngine> self = engine.lock();
        if (!self) return;
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const ports::CancellationError&) {
            } catch (...) {
                self->performance_.reset();
            }
            done(error);
            return;
        }
        self->preparing_.reset();
        self->resolved_ = sounds->resolved;
        self->fallbacks_ = sounds->fallbacks;
        std::vector<SoundSource> keep;
        for (const auto& [name, source] : self->resolved_) keep.push_back(source);
        self->retireOthers(keep, box->synth);
        for (const auto& [name, source] : self->resolved_)
            if (self->trackIndex_.contains(name)) self->trackGainDB_[name] = self->gainDB(source);
        self->pushMix();
        done(nullptr);
    };
    preparing_ = loadSounds(std::move(wantedList), box->synth, finished);
    preparing_->step();
}

} // namespace ondrel::playback

#include "playback/fluid_synthesizer.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ondrel::playback {

namespace {

bool inMidiRange(std::int64_t value) { return value >= 0 && value <= 127; }

void fluidWarningHook(int, const char* message, void*) {
    if (message == nullptr || std::strncmp(message, "No preset found on channel", 26) == 0) return;
    std::fprintf(stderr, "fluidsynth: warning: %s\n", message);
}

void installFluidLogging() {
    static std::once_flag once;
    std::call_once(once, [] {
        fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
        fluid_set_log_function(FLUID_WARN, fluidWarningHook, nullptr);
    });
}

std::int64_t audioGroupsFor(std::int64_t tracks) {
    std::int64_t groups = 1;
    while (groups < tracks) groups *= 2;
    return groups;
}

void applyRoomPreset(fluid_synth_t* synth, Room room) {
    fluid_synth_set_reverb_group_roomsize(synth, -1, roomSize(room));
    fluid_synth_set_reverb_group_damp(synth, -1, damping(room));
    fluid_synth_set_reverb_group_width(synth, -1, width(room));
    fluid_synth_set_reverb_group_level(synth, -1, level(room));
}

int generatorNumber(ChannelGenerator generator) {
    switch (generator) {
    case ChannelGenerator::pan: return GEN_PAN;
    case ChannelGenerator::attenuation: return GEN_ATTENUATION;
    case ChannelGenerator::filterCutoff: return GEN_FILTERFC;
    case ChannelGenerator::reverbSend: return GEN_REVERBSEND;
    }
    return GEN_PAN;
}

} // namespace

FluidSynthesizer::Failure::Failure(Case which, std::int64_t count, std::string text, std::filesystem::path bank)
    : which_(which), count_(count), text_(std::move(text)), bank_(std::move(bank)), message_(message()) {}

FluidSynthesizer::Failure FluidSynthesizer::Failure::invalidTrackCount(std::int64_t count) {
    return {Case::invalidTrackCount, count, {}, {}};
}
FluidSynthesizer::Failure FluidSynthesizer::Failure::setting(std::string name) { return {Case::setting, 0, std::move(name), {}}; }
FluidSynthesizer::Failure FluidSynthesizer::Failure::bankNotLoaded(std::filesystem::path bank) {
    return {Case::bankNotLoaded, 0, {}, std::move(bank)};
}
FluidSynthesizer::Failure FluidSynthesizer::Failure::call(std::string function) { return {Case::call, 0, std::move(function), {}}; }
FluidSynthesizer::Failure FluidSynthesizer::Failure::createFailed() { return {Case::createFailed, 0, {}, {}}; }

std::string FluidSynthesizer::Failure::message() const {
    switch (which_) {
    case Case::invalidTrackCount:
        return "A synthesiser needs 1 to " + std::to_string(maxTracks) + " tracks, not " + std::to_string(count_) + ".";
    case Case::setting: return "The synthesiser setting " + text_ + " was refused.";
    case Case::bankNotLoaded: return "The sound bank " + bank_.filename().string() + " could not be loaded.";
    case Case::call: return "The synthesiser call " + text_ + " failed.";
    case Case::createFailed: return "The synthesiser could not be created.";
    }
    return {};
}

std::string FluidSynthesizer::version() { return fluid_version_str(); }

std::filesystem::path FluidSynthesizer::standardized(const std::filesystem::path& bank) {
    return std::filesystem::absolute(bank).lexically_normal();
}

FluidSynthesizer::FluidSynthesizer(double sampleRate, std::int64_t trackCount, std::int64_t audioGroups)
    : sampleRate(sampleRate), trackCount(trackCount), audioGroups(audioGroups), sfz_(std::make_unique<SFZLoaderContext>()) {}

std::shared_ptr<FluidSynthesizer> FluidSynthesizer::make(std::int64_t trackCount, std::int64_t maxFrames,
                                                         std::optional<std::string> reverbEngine,
                                                         std::shared_ptr<SFZProgramCache> programCache,
                                                         double sampleRate, double gain) {
    if (trackCount < 1 || trackCount > maxTracks) throw Failure::invalidTrackCount(trackCount);
    installFluidLogging();
    const std::int64_t groups = audioGroupsFor(trackCount);
    std::shared_ptr<FluidSynthesizer> made(new FluidSynthesizer(sampleRate, trackCount, groups));
    FluidSynthesizer& s = *made;

    s.settings_ = new_fluid_settings();
    if (s.settings_ == nullptr) throw Failure::createFailed();
    const auto refuse = [&](const char* name) {
        delete_fluid_settings(s.settings_);
        s.settings_ = nullptr;
        return Failure::setting(name);
    };
    const auto setInt = [&](const char* name, int value) {
        if (fluid_settings_setint(s.settings_, name, value) != FLUID_OK) throw refuse(name);
    };
    const auto setNum = [&](const char* name, double value) {
        if (fluid_settings_setnum(s.settings_, name, value) != FLUID_OK) throw refuse(name);
    };
    setNum("synth.sample-rate", sampleRate);
    setNum("synth.gain", gain);
    setInt("synth.midi-channels", static_cast<int>(channelCount));
    setInt("synth.audio-channels", static_cast<int>(groups));
    setInt("synth.audio-groups", static_cast<int>(groups));
    setInt("synth.reverb.active", reverbEngine ? 1 : 0);
    setInt("synth.chorus.active", 0);
    setInt("synth.effects-groups", 1);
    // Older FluidSynth versions have one reverb engine and no setting to choose it.
    if (reverbEngine && fluid_settings_get_type(s.settings_, "synth.reverb.engine") != FLUID_NO_TYPE &&
        fluid_settings_setstr(s.settings_, "synth.reverb.engine", reverbEngine->c_str()) != FLUID_OK)
        throw refuse("synth.reverb.engine");
    setInt("synth.polyphony", 256);

    s.synth_ = new_fluid_synth(s.settings_);
    if (s.synth_ == nullptr) {
        delete_fluid_settings(s.settings_);
        s.settings_ = nullptr;
        throw Failure::createFailed();
    }
    if (fluid_mod_t* mod = new_fluid_mod()) {
        fluid_mod_set_source1(mod, FLUID_MOD_VELOCITY, FLUID_MOD_CONCAVE | FLUID_MOD_NEGATIVE);
        fluid_mod_set_source2(mod, FLUID_MOD_NONE, 0);
        fluid_mod_set_dest(mod, GEN_ATTENUATION);
        fluid_mod_set_amount(mod, 720);
        fluid_synth_add_default_mod(s.synth_, mod, FLUID_SYNTH_OVERWRITE);
        delete_fluid_mod(mod);
    }

    s.loaderSettings_ = new_fluid_settings();
    if (s.loaderSettings_ != nullptr) {
        fluid_settings_setint(s.loaderSettings_, "synth.polyphony", 1);
        fluid_settings_setint(s.loaderSettings_, "synth.reverb.active", 0);
        fluid_settings_setint(s.loaderSettings_, "synth.chorus.active", 0);
        s.loaderSynth_ = new_fluid_synth(s.loaderSettings_);
    }
    if (s.loaderSynth_ == nullptr) throw Failure::createFailed(); // the destructor deletes what was made
    s.sfz_->cache = programCache ? std::move(programCache) : SFZProgramCache::shared();
    s.sfz_->playingSynth = s.synth_;
    if (fluid_sfloader_t* loader = makeSfzLoader(s.sfz_.get())) fluid_synth_add_sfloader(s.loaderSynth_, loader);

    s.growBuffers(std::max<std::int64_t>(maxFrames, 64));
    std::lock_guard guard(s.stateLock_);
    for (int channel = 0; channel < channelCount; ++channel) fluid_synth_cc(s.synth_, channel, 91, 0);
    applyRoomPreset(s.synth_, Room::off);
    s.room_ = Room::off;
    return made;
}

FluidSynthesizer::~FluidSynthesizer() {
    {
        std::lock_guard guard(stateLock_);
        if (sfz_) sfz_->playingSynth = nullptr;
        if (synth_ != nullptr) delete_fluid_synth(synth_);
        if (settings_ != nullptr) delete_fluid_settings(settings_);
        synth_ = nullptr;
        settings_ = nullptr;
    }
    std::lock_guard gate(loadGate_);
    if (loaderSynth_ != nullptr) delete_fluid_synth(loaderSynth_);
    if (loaderSettings_ != nullptr) delete_fluid_settings(loaderSettings_);
}

void FluidSynthesizer::growBuffers(std::int64_t frames) {
    if (capacity_ >= frames) return;
    const auto size = static_cast<std::size_t>(frames);
    scratch_.assign(static_cast<std::size_t>(2 * audioGroups), std::vector<float>(size, 0.0F));
    fxScratch_.assign(4, std::vector<float>(size, 0.0F));
    table_.clear();
    fxTable_.clear();
    for (auto& buffer : scratch_) table_.push_back(buffer.data());
    for (auto& buffer : fxScratch_) fxTable_.push_back(buffer.data());
    direct_.assign(table_.size(), nullptr);
    directFx_.assign(fxTable_.size(), nullptr);
    capacity_ = frames;
}

void FluidSynthesizer::noteOn(std::int64_t channel, std::int64_t key, std::int64_t velocity, NoteJoin join) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || !inMidiRange(channel) || !inMidiRange(key)) return;
    sfz_->style->join = join;
    ++noteOns_;
    fluid_synth_noteon(synth_, static_cast<int>(channel), static_cast<int>(key),
                       static_cast<int>(std::clamp<std::int64_t>(velocity, 1, 127)));
    sfz_->style->join = NoteJoin{};
}

void FluidSynthesizer::noteOff(std::int64_t channel, std::int64_t key) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || !inMidiRange(channel) || !inMidiRange(key)) return;
    ++noteOffs_;
    fluid_synth_noteoff(synth_, static_cast<int>(channel), static_cast<int>(key));
}

void FluidSynthesizer::controlChange(std::int64_t channel, std::int64_t controller, std::int64_t value) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || !inMidiRange(channel) || !inMidiRange(controller) || !inMidiRange(value)) return;
    fluid_synth_cc(synth_, static_cast<int>(channel), static_cast<int>(controller), static_cast<int>(value));
}

void FluidSynthesizer::programChange(std::int64_t channel, int font, std::int64_t bank, std::int64_t program) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || !inMidiRange(channel)) return;
    if (fluid_synth_program_select(synth_, static_cast<int>(channel), font, static_cast<int>(bank),
                                   static_cast<int>(program)) == FLUID_OK)
        selections_[static_cast<std::size_t>(channel)] = Selection{font, bank, program};
}

void FluidSynthesizer::allNotesOff(std::int64_t channel) {
    std::lock_guard guard(stateLock_);
    if (synth_ != nullptr && inMidiRange(channel)) fluid_synth_all_notes_off(synth_, static_cast<int>(channel));
}

void FluidSynthesizer::allSoundsOff(std::int64_t channel) {
    std::lock_guard guard(stateLock_);
    if (synth_ != nullptr && inMidiRange(channel)) fluid_synth_all_sounds_off(synth_, static_cast<int>(channel));
}

void FluidSynthesizer::selectProgram(std::int64_t channel, int font, std::int64_t bank, std::int64_t program) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || !inMidiRange(channel) ||
        fluid_synth_program_select(synth_, static_cast<int>(channel), font, static_cast<int>(bank),
                                   static_cast<int>(program)) != FLUID_OK)
        throw Failure::call("fluid_synth_program_select");
    selections_[static_cast<std::size_t>(channel)] = Selection{font, bank, program};
}

void FluidSynthesizer::setDrumChannel(std::int64_t channel) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || !inMidiRange(channel) ||
        fluid_synth_set_channel_type(synth_, static_cast<int>(channel), CHANNEL_TYPE_DRUM) != FLUID_OK)
        throw Failure::call("fluid_synth_set_channel_type");
}

void FluidSynthesizer::setMelodicChannel(std::int64_t channel) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || !inMidiRange(channel) ||
        fluid_synth_set_channel_type(synth_, static_cast<int>(channel), CHANNEL_TYPE_MELODIC) != FLUID_OK)
        throw Failure::call("fluid_synth_set_channel_type");
}

void FluidSynthesizer::resetTuning(std::int64_t channel) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || !inMidiRange(channel) ||
        fluid_synth_deactivate_tuning(synth_, static_cast<int>(channel), 0) != FLUID_OK)
        throw Failure::call("fluid_synth_deactivate_tuning");
}

void FluidSynthesizer::setKeyTuning(std::int64_t channel, const std::vector<double>& pitches) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || !inMidiRange(channel) || pitches.size() != 128)
        throw Failure::call("fluid_synth_activate_key_tuning");
    const std::string name = "channel " + std::to_string(channel);
    const int program = static_cast<int>(channel);
    if (fluid_synth_activate_key_tuning(synth_, 0, program, name.c_str(), pitches.data(), 0) != FLUID_OK ||
        fluid_synth_activate_tuning(synth_, program, 0, program, 0) != FLUID_OK)
        throw Failure::call("fluid_synth_activate_key_tuning");
}

void FluidSynthesizer::setGenerator(std::int64_t channel, ChannelGenerator generator, double value) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || !inMidiRange(channel)) return;
    fluid_synth_set_gen(synth_, static_cast<int>(channel), generatorNumber(generator), static_cast<float>(value));
    if (generator == ChannelGenerator::reverbSend && value > 0) roomFed_ = true;
}

void FluidSynthesizer::setRoom(Room room) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr) return;
    applyRoomPreset(synth_, room);
    room_ = room;
}

Room FluidSynthesizer::room() const {
    std::lock_guard guard(stateLock_);
    return room_;
}

bool FluidSynthesizer::roomFed() const {
    std::lock_guard guard(stateLock_);
    return roomFed_;
}

void FluidSynthesizer::silenceReverbSends() {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr) return;
    for (int channel = 0; channel < channelCount; ++channel) fluid_synth_cc(synth_, channel, 91, 0);
}

void FluidSynthesizer::renderGroups(std::int64_t frames, float* const* left, float* const* right, float* roomLeft,
                                    float* roomRight) {
    if (frames <= 0) return;
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr) return;
    growBuffers(frames);
    const auto count = static_cast<std::size_t>(frames);
    // FluidSynth adds into the buffers it is given: the tracks' own buffers, zeroed, take the
    // dry output directly; groups beyond the tracks and the chorus go to scratch buffers.
    for (std::size_t g = 0; g < static_cast<std::size_t>(audioGroups); ++g) {
        const bool track = g < static_cast<std::size_t>(trackCount);
        direct_[2 * g] = track ? left[g] : table_[2 * g];
        direct_[2 * g + 1] = track ? right[g] : table_[2 * g + 1];
    }
    const bool room = roomLeft != nullptr && roomRight != nullptr;
    directFx_[0] = room ? roomLeft : fxTable_[0];
    directFx_[1] = room ? roomRight : fxTable_[1];
    directFx_[2] = fxTable_[2];
    directFx_[3] = fxTable_[3];
    for (float* buffer : direct_) std::fill_n(buffer, count, 0.0F);
    for (float* buffer : directFx_) std::fill_n(buffer, count, 0.0F);
    fluid_synth_process(synth_, static_cast<int>(frames), static_cast<int>(directFx_.size()), directFx_.data(),
                        static_cast<int>(direct_.size()), direct_.data());
    if (room && !(room_ != Room::off && roomFed_)) {
        std::fill_n(roomLeft, count, 0.0F);
        std::fill_n(roomRight, count, 0.0F);
    }
}

void FluidSynthesizer::reselectPrograms() {
    for (std::size_t channel = 0; channel < selections_.size(); ++channel) {
        if (const auto& selection = selections_[channel])
            fluid_synth_program_select(synth_, static_cast<int>(channel), selection->font,
                                       static_cast<int>(selection->bank), static_cast<int>(selection->program));
    }
}

int FluidSynthesizer::loadBank(const std::filesystem::path& bank, bool dynamicLoading, bool percussion) {
    const std::filesystem::path key = standardized(bank);
    {
        std::lock_guard guard(stateLock_);
        if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    }
    std::lock_guard gate(loadGate_);
    {
        std::lock_guard guard(stateLock_);
        if (auto found = fonts_.find(key); found != fonts_.end()) return found->second;
    }
    fluid_settings_setint(loaderSettings_, "synth.dynamic-sample-loading", dynamicLoading ? 1 : 0);
    sfz_->nextBank = percussion ? 128 : 0;
    const int loaded = fluid_synth_sfload(loaderSynth_, key.c_str(), 0);
    if (loaded == FLUID_FAILED) throw Failure::bankNotLoaded(bank);
    fluid_sfont_t* font = fluid_synth_get_sfont_by_id(loaderSynth_, loaded);
    int id = FLUID_FAILED;
    if (font != nullptr) {
        std::lock_guard guard(stateLock_);
        if (synth_ != nullptr) {
            id = fluid_synth_add_sfont(synth_, font);
            if (id != FLUID_FAILED) reselectPrograms();
        }
    }
    if (id == FLUID_FAILED) {
        fluid_synth_sfunload(loaderSynth_, loaded, 0);
        throw Failure::bankNotLoaded(bank);
    }
    fluid_synth_remove_sfont(loaderSynth_, font);
    std::lock_guard guard(stateLock_);
    fonts_[key] = id;
    ++bankLoads_;
    return id;
}

std::optional<SFZLoadReport> FluidSynthesizer::loadReport(const std::filesystem::path& bank) const {
    std::lock_guard gate(loadGate_);
    auto found = sfz_->reports.find(standardized(bank).string());
    if (found == sfz_->reports.end()) return std::nullopt;
    return found->second;
}

std::optional<int> FluidSynthesizer::fontID(const std::filesystem::path& bank) const {
    std::lock_guard guard(stateLock_);
    auto found = fonts_.find(standardized(bank));
    if (found == fonts_.end()) return std::nullopt;
    return found->second;
}

std::set<std::filesystem::path> FluidSynthesizer::loadedBanks() const {
    std::lock_guard guard(stateLock_);
    std::set<std::filesystem::path> banks;
    for (const auto& [path, id] : fonts_) banks.insert(path);
    return banks;
}

std::int64_t FluidSynthesizer::bankLoads() const {
    std::lock_guard guard(stateLock_);
    return bankLoads_;
}

std::int64_t FluidSynthesizer::retireBanks(const std::set<std::filesystem::path>& keeping) {
    std::set<std::filesystem::path> kept;
    for (const auto& path : keeping) kept.insert(standardized(path));
    std::lock_guard guard(stateLock_);
    std::int64_t count = 0;
    for (auto it = fonts_.begin(); it != fonts_.end();) {
        if (kept.contains(it->first)) {
            ++it;
            continue;
        }
        retired_.push_back(it->second);
        for (auto& selection : selections_)
            if (selection && selection->font == it->second) selection.reset();
        it = fonts_.erase(it);
        ++count;
    }
    return count;
}

std::int64_t FluidSynthesizer::retiredCount() const {
    std::lock_guard guard(stateLock_);
    return static_cast<std::int64_t>(retired_.size());
}

std::int64_t FluidSynthesizer::unloadRetired(bool force) {
    std::lock_guard guard(stateLock_);
    if (synth_ == nullptr || retired_.empty()) return 0;
    if (!force && fluid_synth_get_active_voice_count(synth_) > 0) return static_cast<std::int64_t>(retired_.size());
    for (int id : retired_) fluid_synth_sfunload(synth_, id, 0);
    retired_.clear();
    reselectPrograms();
    return 0;
}

std::int64_t FluidSynthesizer::activeVoiceCount() const {
    std::lock_guard guard(stateLock_);
    return synth_ == nullptr ? 0 : fluid_synth_get_active_voice_count(synth_);
}

std::int64_t FluidSynthesizer::fontCount() const {
    std::lock_guard guard(stateLock_);
    return synth_ == nullptr ? 0 : fluid_synth_sfcount(synth_);
}

std::int64_t FluidSynthesizer::noteOns() const {
    std::lock_guard guard(stateLock_);
    return noteOns_;
}

std::int64_t FluidSynthesizer::noteOffs() const {
    std::lock_guard guard(stateLock_);
    return noteOffs_;
}

bool FluidSynthesizer::isAlive() const {
    std::lock_guard guard(stateLock_);
    return synth_ != nullptr;
}

} // namespace ondrel::playback

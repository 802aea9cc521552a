#include "playback/sfz_loader.hpp"

#include "sketch/text/unicode_text.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace ondrel::playback {

class LoadedProgram {
public:
    struct Region {
        SFZRegion region;
        std::vector<fluid_sample_t*> samples;
        std::vector<double> pans;
        std::string loopMode;
        std::int64_t leadIn = 0;
        std::int64_t body = 0;
        double gainDB = 0;
    };

    LoadedProgram(std::string name, std::int64_t bank, std::shared_ptr<SFZNoteStyle> style,
                  std::shared_ptr<const DecodedProgram> decoded, const std::atomic<fluid_synth_t*>* owner)
        : name(std::move(name)), bank(bank), style(std::move(style)), decoded(std::move(decoded)), owner(owner) {
        this->decoded->addPlayer();
    }
    ~LoadedProgram() { decoded->removePlayer(); }
    LoadedProgram(const LoadedProgram&) = delete;
    LoadedProgram& operator=(const LoadedProgram&) = delete;

    std::vector<Region> regions;
    std::vector<std::int64_t> playingKeys = std::vector<std::int64_t>(128, -1);
    std::vector<fluid_sample_t*> ownedSamples;
    std::string name;
    std::int64_t bank = 0;
    fluid_preset_t* preset = nullptr;
    double gainDB = 0;
    bool iterating = false;
    std::shared_ptr<SFZNoteStyle> style;
    std::shared_ptr<const DecodedProgram> decoded;
    // The synthesizer that plays the program, while it does.
    const std::atomic<fluid_synth_t*>* owner = nullptr;

    static std::vector<double> regionGains(const std::vector<SFZRegion>& regions, const std::vector<double>& corrections) {
        std::vector<double> gains;
        for (std::size_t i = 0; i < regions.size() && i < corrections.size(); ++i)
            gains.push_back(regions[i].gainDB() + corrections[i]);
        return gains;
    }
};

namespace {

// Destroys loaded programs one after another on a thread of its own, so that freeing a
// program's sample memory never happens on the thread that unloads its font.
class SfzReleaseQueue {
public:
    static SfzReleaseQueue& shared() {
        static SfzReleaseQueue queue;
        return queue;
    }

    void release(LoadedProgram* program) {
        {
            std::lock_guard guard(lock_);
            pending_.push_back(program);
            ++submitted_;
        }
        changed_.notify_all();
    }

    void wait() {
        std::unique_lock guard(lock_);
        const std::uint64_t target = submitted_;
        changed_.wait(guard, [&] { return finished_ >= target; });
    }

    ~SfzReleaseQueue() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

private:
    SfzReleaseQueue() : worker_([this] { run(); }) {}

    void run() {
        std::unique_lock guard(lock_);
        while (true) {
            changed_.wait(guard, [&] { return stopping_ || !pending_.empty(); });
            if (pending_.empty()) return;
            LoadedProgram* program = pending_.front();
            pending_.pop_front();
            guard.unlock();
            delete program;
            guard.lock();
            ++finished_;
            changed_.notify_all();
        }
    }

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<LoadedProgram*> pending_;
    std::uint64_t submitted_ = 0;
    std::uint64_t finished_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

// Cancel FluidSynth's default velocity modulators on SFZ voices: the regions' own velocity
// curves set their level.
// Made once and never freed: voices of any synthesizer may use them until the process ends.
const std::vector<fluid_mod_t*>& sfzVelocityMods() {
    static const std::vector<fluid_mod_t*>* const mods = [] {
        auto* made = new std::vector<fluid_mod_t*>();
        if (fluid_mod_t* mod = new_fluid_mod()) {
            fluid_mod_set_source1(mod, FLUID_MOD_VELOCITY, FLUID_MOD_CONCAVE | FLUID_MOD_NEGATIVE);
            fluid_mod_set_source2(mod, FLUID_MOD_NONE, 0);
            fluid_mod_set_dest(mod, GEN_ATTENUATION);
            fluid_mod_set_amount(mod, 0);
            made->push_back(mod);
        }
        if (fluid_mod_t* mod = new_fluid_mod()) {
            fluid_mod_set_source1(mod, FLUID_MOD_VELOCITY, FLUID_MOD_LINEAR | FLUID_MOD_NEGATIVE);
            fluid_mod_set_source2(mod, FLUID_MOD_VELOCITY, FLUID_MOD_SWITCH | FLUID_MOD_POSITIVE);
            fluid_mod_set_dest(mod, GEN_FILTERFC);
            fluid_mod_set_amount(mod, 0);
            made->push_back(mod);
        }
        return made;
    }();
    return *mods;
}

LoadedProgram* programOfFont(fluid_sfont_t* font) { return static_cast<LoadedProgram*>(fluid_sfont_get_data(font)); }
LoadedProgram* programOfPreset(fluid_preset_t* preset) {
    return static_cast<LoadedProgram*>(fluid_preset_get_data(preset));
}

const char* sfzFontName(fluid_sfont_t* font) { return programOfFont(font)->name.c_str(); }

fluid_preset_t* sfzFontPreset(fluid_sfont_t* font, int bank, int number) {
    LoadedProgram* program = programOfFont(font);
    return bank == program->bank && number == 0 ? program->preset : nullptr;
}

void sfzIterationStart(fluid_sfont_t* font) { programOfFont(font)->iterating = true; }

fluid_preset_t* sfzIterationNext(fluid_sfont_t* font) {
    LoadedProgram* program = programOfFont(font);
    if (!program->iterating) return nullptr;
    program->iterating = false;
    return program->preset;
}

int sfzFontFree(fluid_sfont_t* font) {
    LoadedProgram* program = programOfFont(font);
    // Voices may still be playing from the samples: FluidSynth tries again later.
    fluid_synth_t* synth = program->owner != nullptr ? program->owner->load() : nullptr;
    if (synth != nullptr && fluid_synth_get_active_voice_count(synth) > 0) return FLUID_FAILED;
    for (fluid_sample_t* sample : program->ownedSamples) delete_fluid_sample(sample);
    program->ownedSamples.clear();
    if (program->preset != nullptr) delete_fluid_preset(program->preset);
    program->preset = nullptr;
    delete_fluid_sfont(font);
    SfzReleaseQueue::shared().release(program);
    return FLUID_OK;
}

const char* sfzPresetName(fluid_preset_t* preset) { return programOfPreset(preset)->name.c_str(); }
int sfzPresetBank(fluid_preset_t* preset) { return static_cast<int>(programOfPreset(preset)->bank); }
int sfzPresetNumber(fluid_preset_t*) { return 0; }
void sfzPresetFree(fluid_preset_t* preset) { delete_fluid_preset(preset); }

int sfzSampleMode(const std::string& loopMode) {
    if (loopMode == "loop_continuous") return 1;
    if (loopMode == "loop_sustain") return 3;
    return 0;
}

int sfzPresetNoteOn(fluid_preset_t* preset, fluid_synth_t* synth, int channel, int key, int velocity) {
    const LoadedProgram& program = *programOfPreset(preset);
    const NoteJoin join = program.style->join;
    if (key < 0 || key > 127) return FLUID_OK;
    const std::int64_t k = program.playingKeys[static_cast<std::size_t>(key)];
    if (k < 0) return FLUID_OK;
    for (const LoadedProgram::Region& r : program.regions) {
        const SFZRegion& region = r.region;
        if (!(region.lokey <= k && k <= region.hikey && region.lovel <= velocity && velocity <= region.hivel) ||
            r.samples.empty())
            continue;
        const std::int64_t offset = join.contains(NoteJoin::previous()) ? r.body : r.leadIn;
        const double g = region.velocityGain(velocity);
        const double base = (program.gainDB - r.gainDB) * 10;
        double attenuation = g <= 0 ? base + 1440 : base + std::min(1440.0, std::max(0.0, -200 * std::log10(g)));
        attenuation = std::clamp(attenuation, 0.0, 1440.0);
        const double attack = join.contains(NoteJoin::previous()) && region.attackSeconds <= 0.03
                                  ? 0.03
                                  : std::max(0.0001, region.attackSeconds);
        const double release =
            join.contains(NoteJoin::next()) ? std::min(0.144, region.releaseSeconds) : region.releaseSeconds;
        const double coarse = std::trunc(region.tuneCents / 100);
        for (std::size_t h = 0; h < r.samples.size(); ++h) {
            fluid_voice_t* voice = fluid_synth_alloc_voice(synth, r.samples[h], channel, key, velocity);
            if (voice == nullptr) continue;
            fluid_voice_gen_set(voice, GEN_SAMPLEMODE, static_cast<float>(sfzSampleMode(r.loopMode)));
            fluid_voice_gen_set(voice, GEN_COARSETUNE, static_cast<float>(coarse));
            fluid_voice_gen_set(voice, GEN_FINETUNE, static_cast<float>(region.tuneCents - coarse * 100));
            if (!region.keytrack) fluid_voice_gen_set(voice, GEN_SCALETUNE, 0);
            for (fluid_mod_t* mod : sfzVelocityMods()) fluid_voice_add_mod(voice, mod, FLUID_VOICE_OVERWRITE);
            fluid_voice_gen_set(voice, GEN_ATTENUATION, static_cast<float>(attenuation));
            fluid_voice_gen_set(voice, GEN_PAN, static_cast<float>(r.pans[h]));
            if (offset > 0) {
                fluid_voice_gen_set(voice, GEN_STARTADDRCOARSEOFS, static_cast<float>(offset / 32768));
                fluid_voice_gen_set(voice, GEN_STARTADDROFS, static_cast<float>(offset % 32768));
            }
            fluid_voice_gen_set(voice, GEN_VOLENVATTACK, static_cast<float>(std::max(-12000.0, 1200 * std::log2(attack))));
            fluid_voice_gen_set(voice, GEN_VOLENVRELEASE,
                                static_cast<float>(std::max(-12000.0, 1200 * std::log2(std::max(0.0001, release)))));
            fluid_synth_start_voice(synth, voice);
        }
    }
    return FLUID_OK;
}

std::string lowercasedPath(const char* name) { return sketch::text::lowercased(name); }

fluid_sfont_t* sfzLoad(fluid_sfloader_t* loader, const char* filename) {
    auto* context = static_cast<SFZLoaderContext*>(fluid_sfloader_get_data(loader));
    if (filename == nullptr || !lowercasedPath(filename).ends_with(".sfz")) return nullptr;
    LoadedProgram* program = context->loadProgram(filename);
    if (program == nullptr) return nullptr;
    fluid_sfont_t* font = new_fluid_sfont(sfzFontName, sfzFontPreset, sfzIterationStart, sfzIterationNext, sfzFontFree);
    if (font == nullptr) {
        for (fluid_sample_t* sample : program->ownedSamples) delete_fluid_sample(sample);
        delete program;
        return nullptr;
    }
    fluid_sfont_set_data(font, program);
    program->preset = new_fluid_preset(font, sfzPresetName, sfzPresetBank, sfzPresetNumber, sfzPresetNoteOn, sfzPresetFree);
    if (program->preset != nullptr) fluid_preset_set_data(program->preset, program);
    return font;
}

void sfzLoaderFree(fluid_sfloader_t* loader) { delete_fluid_sfloader(loader); }

// The sample key under which regions share their FluidSynth samples.
std::string sfzSampleKey(const SFZRegion& region) {
    return region.sample + "|" + region.loopMode.value_or("") + "|" + std::to_string(region.loopStart.value_or(-1)) +
           "|" + std::to_string(region.loopEnd.value_or(-1)) + "|" + std::to_string(region.keycenter);
}

std::string effectiveLoopMode(const SFZRegion& region, bool sampleLoops) {
    if (region.loopMode) return *region.loopMode;
    return sampleLoops ? "loop_continuous" : "no_loop";
}

bool loopsWhilePlaying(const std::string& mode) { return mode == "loop_continuous" || mode == "loop_sustain"; }

} // namespace

SFZLoaderContext::SFZLoaderContext() : cache(SFZProgramCache::shared()) {}

LoadedProgram* SFZLoaderContext::loadProgram(const std::string& path) {
    lastFailure.reset();
    std::shared_ptr<const DecodedProgram> decoded = cache->program(path);
    if (!decoded->parsed) {
        lastFailure = path + " could not be read";
        return nullptr;
    }
    const std::filesystem::path file(path);
    auto program = std::make_unique<LoadedProgram>(file.stem().string(), nextBank, style, decoded, &playingSynth);
    const std::vector<SFZRegion>& regions = decoded->parsed->regions;
    std::vector<double> corrections(regions.size(), 0.0);
    if (program->bank != 128 && decoded->layerCorrectionsDB.size() == regions.size())
        corrections = decoded->layerCorrectionsDB;
    const std::vector<double> gains = LoadedProgram::regionGains(regions, corrections);
    program->gainDB = gains.empty() ? 0 : *std::max_element(gains.begin(), gains.end());

    struct SharedSamples {
        std::vector<fluid_sample_t*> samples;
        bool loops = false;
    };
    std::map<std::string, SharedSamples> byKey;
    std::optional<std::string> failure;
    std::int64_t bytes = 0;
    for (std::size_t u = 0; u < regions.size(); ++u) {
        const SFZRegion& region = regions[u];
        const std::string key = sfzSampleKey(region);
        auto shared = byKey.find(key);
        auto decodedSample = decoded->samples.find(region.sample);
        if (shared == byKey.end()) {
            if (decodedSample == decoded->samples.end()) {
                if (!failure) {
                    auto text = decoded->failures.find(region.sample);
                    failure = region.sample + ": " + (text != decoded->failures.end() ? text->second : "not decoded");
                }
                continue;
            }
            const PlayableSample& sample = decodedSample->second;
            SharedSamples made;
            made.loops = sample.loop.has_value();
            const std::string mode = effectiveLoopMode(region, made.loops);
            for (std::size_t c = 0; c < sample.channels.size() && c < 2; ++c) {
                const SampleChannel& channel = *sample.channels[c];
                fluid_sample_t* fs = new_fluid_sample();
                if (fs == nullptr) continue;
                auto* high = const_cast<short*>(reinterpret_cast<const short*>(channel.highBase() + 8));
                char* low = channel.lowBase() != nullptr
                                ? const_cast<char*>(reinterpret_cast<const char*>(channel.lowBase() + 8))
                                : nullptr;
                if (fluid_sample_set_sound_data(fs, high, low, static_cast<unsigned>(channel.frames()),
                                                static_cast<unsigned>(sample.rate), 0) != FLUID_OK) {
                    delete_fluid_sample(fs);
                    continue;
                }
                const std::string name = region.sample + "#" + std::to_string(c);
                fluid_sample_set_name(fs, name.c_str());
                fluid_sample_set_pitch(fs, static_cast<int>(std::clamp<std::int64_t>(region.keycenter, 0, 127)), 0);
                if (loopsWhilePlaying(mode)) {
                    const std::int64_t last = std::max<std::int64_t>(channel.frames() - 1, 0);
                    std::int64_t end = region.loopEnd.value_or(sample.loop ? sample.loop->second : last);
                    end = std::min(end, last) + 1;
                    const std::int64_t start =
                        std::clamp<std::int64_t>(region.loopStart.value_or(sample.loop ? sample.loop->first : 0), 0, last);
                    fluid_sample_set_loop(fs, static_cast<unsigned>(start), static_cast<unsigned>(std::max(end, start)));
                } else {
                    fluid_sample_set_loop(fs, 0, 0);
                }
                made.samples.push_back(fs);
                program->ownedSamples.push_back(fs);
                bytes += channel.frames() * (sample.bits > 16 ? 3 : 2);
            }
            if (made.samples.empty()) continue;
            shared = byKey.emplace(key, std::move(made)).first;
        }
        if (decodedSample == decoded->samples.end()) continue;
        const PlayableSample& sample = decodedSample->second;
        const std::string mode = effectiveLoopMode(region, shared->second.loops);
        std::int64_t limit = std::max<std::int64_t>(0, sample.channels.empty() ? 0 : sample.channels[0]->frames() - 2);
        if (loopsWhilePlaying(mode))
            limit = std::min(limit, std::max<std::int64_t>(0, region.loopStart.value_or(sample.loop ? sample.loop->first : 0)));
        LoadedProgram::Region playable;
        playable.region = region;
        playable.samples = shared->second.samples;
        playable.pans = playable.samples.size() == 2 ? std::vector<double>{-500, 500} : std::vector<double>{0};
        playable.loopMode = mode;
        playable.leadIn = std::min(limit, sample.onset.leadIn);
        playable.body = std::min(limit, std::max(sample.onset.body, playable.leadIn));
        playable.gainDB = corrections[u] + region.gainDB();
        program->regions.push_back(std::move(playable));
    }

    if (program->regions.empty()) {
        for (fluid_sample_t* sample : program->ownedSamples) delete_fluid_sample(sample);
        program->ownedSamples.clear();
        lastFailure = failure ? *failure : path + " names no playable region";
        return nullptr;
    }
    SFZProgram playable(decoded->parsed->directory);
    for (const LoadedProgram::Region& region : program->regions) playable.regions.push_back(region.region);
    program->playingKeys = playable.keyMap(program->bank != 128);
    reports[path] = SFZLoadReport{program->gainDB, decoded->parsed->ignoredSummary(), bytes};
    return program.release();
}

fluid_sfloader_t* makeSfzLoader(SFZLoaderContext* context) {
    fluid_sfloader_t* loader = new_fluid_sfloader(sfzLoad, sfzLoaderFree);
    if (loader != nullptr) fluid_sfloader_set_data(loader, context);
    return loader;
}

void waitForSfzReleases() { SfzReleaseQueue::shared().wait(); }

double VelocityCurve::gain(std::int64_t velocity) {
    return std::pow(static_cast<double>(std::clamp<std::int64_t>(velocity, 0, 127)) / 127, exponent);
}

double VelocityCurve::decibels(std::int64_t velocity) {
    const double g = gain(velocity);
    return g > 0 ? 20 * std::log10(g) : -INFINITY;
}

} // namespace ondrel::playback

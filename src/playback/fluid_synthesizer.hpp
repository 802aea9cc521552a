#pragma once

// One FluidSynth synthesizer with what playback needs around it: a stereo output per track,
// a shared reverb room, banks loaded once and shared by path (SoundFont banks and SFZ
// programs), unloaded only when silent, per-channel key tunings, programs, channel types and
// generator offsets. Every call into the playing synthesizer is made under one lock, so the
// audio thread and the main thread can share an instance.

#include "playback/note_join.hpp"
#include "playback/placement.hpp"
#include "playback/sfz_loader.hpp"
#include "playback/sfz_program_cache.hpp"

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ondrel::playback {

class FluidSynthesizer {
public:
    class Failure : public std::exception {
    public:
        enum class Case { invalidTrackCount, setting, bankNotLoaded, call, createFailed };

        static Failure invalidTrackCount(std::int64_t count);
        static Failure setting(std::string name);
        static Failure bankNotLoaded(std::filesystem::path bank);
        static Failure call(std::string function);
        static Failure createFailed();

        Case which() const { return which_; }
        std::int64_t count() const { return count_; }
        const std::string& text() const { return text_; }
        const std::filesystem::path& bank() const { return bank_; }
        std::string message() const;
        const char* what() const noexcept override { return message_.c_str(); }

        bool operator==(const Failure& other) const {
            return which_ == other.which_ && count_ == other.count_ && text_ == other.text_ && bank_ == other.bank_;
        }

    private:
        Failure(Case which, std::int64_t count, std::string text, std::filesystem::path bank);

        Case which_;
        std::int64_t count_ = 0;
        std::string text_;
        std::filesystem::path bank_;
        std::string message_;
    };

    using ChannelGenerator = playback::ChannelGenerator;

    static constexpr std::int64_t maxTracks = 32;
    static constexpr std::int64_t channelCount = 128;
    static constexpr std::int64_t channelsPerTrack = 4;
    static std::string version();

    // Throws Failure. No reverb engine means no reverb.
    static std::shared_ptr<FluidSynthesizer> make(std::int64_t trackCount, std::int64_t maxFrames,
                                                  std::optional<std::string> reverbEngine = std::string("fdn"),
                                                  std::shared_ptr<SFZProgramCache> programCache = nullptr,
                                                  double sampleRate = 44100, double gain = 0.2);
    ~FluidSynthesizer();
    FluidSynthesizer(const FluidSynthesizer&) = delete;
    FluidSynthesizer& operator=(const FluidSynthesizer&) = delete;

    const double sampleRate;
    const std::int64_t trackCount;
    const std::int64_t audioGroups;

    // Events: out-of-range channels, keys and values are dropped; nothing fails.
    void noteOn(std::int64_t channel, std::int64_t key, std::int64_t velocity, NoteJoin join);
    void noteOff(std::int64_t channel, std::int64_t key);
    void controlChange(std::int64_t channel, std::int64_t controller, std::int64_t value);
    void programChange(std::int64_t channel, int font, std::int64_t bank, std::int64_t program);
    void allNotesOff(std::int64_t channel);
    void allSoundsOff(std::int64_t channel);

    // Channel set-up; each throws Failure::call naming the FluidSynth function.
    void selectProgram(std::int64_t channel, int font, std::int64_t bank, std::int64_t program);
    void setDrumChannel(std::int64_t channel);
    void setMelodicChannel(std::int64_t channel);
    void setChannelType(std::int64_t channel, bool drum) { drum ? setDrumChannel(channel) : setMelodicChannel(channel); }
    void resetTuning(std::int64_t channel);
    void deactivateTuning(std::int64_t channel) { resetTuning(channel); }
    // Exactly 128 pitches in cents, one per key.
    void setKeyTuning(std::int64_t channel, const std::vector<double>& pitches);
    void activateKeyTuning(std::int64_t channel, const std::vector<double>& table) { setKeyTuning(channel, table); }

    // Mix set-up.
    void setGenerator(std::int64_t channel, ChannelGenerator generator, double value);
    void setRoom(Room room);
    Room room() const;
    bool roomFed() const;
    void silenceReverbSends();

    // Fills `frames` samples of left[t] and right[t] with track t's dry output for every
    // track, and the room buffers with the reverb return (silent while the room is off or
    // nothing feeds it). Allocates nothing once the buffers have reached the block size.
    void renderGroups(std::int64_t frames, float* const* left, float* const* right, float* roomLeft, float* roomRight);

    // Loads a SoundFont bank or SFZ program once per standardized path; throws
    // Failure::bankNotLoaded. Percussion puts an SFZ program in bank 128.
    int loadBank(const std::filesystem::path& bank, bool dynamicLoading, bool percussion);
    std::optional<SFZLoadReport> loadReport(const std::filesystem::path& bank) const;
    std::optional<int> fontID(const std::filesystem::path& bank) const;
    std::set<std::filesystem::path> loadedBanks() const;
    std::int64_t bankLoads() const;
    // Retires every loaded bank not kept; returns how many. The banks stay loaded until
    // `unloadRetired` finds the synthesizer silent (or is forced).
    std::int64_t retireBanks(const std::set<std::filesystem::path>& keeping);
    std::int64_t retainOnly(const std::set<std::filesystem::path>& keeping) { return retireBanks(keeping); }
    std::int64_t retireAllBanks() { return retireBanks({}); }
    std::int64_t retiredCount() const;
    // 0 when done; else the number of banks still waiting for the voices to end.
    std::int64_t unloadRetired(bool force);
    std::int64_t activeVoiceCount() const;
    std::int64_t fontCount() const;
    std::int64_t noteOns() const;
    std::int64_t noteOffs() const;
    // Whether the playing synthesizer still exists.
    bool isAlive() const;

    // The synthesizer's lock, for callers that must make several calls in one holding.
    std::mutex& stateLock() const { return stateLock_; }

    static std::filesystem::path standardized(const std::filesystem::path& bank);

private:
    struct Selection {
        int font = 0;
        std::int64_t bank = 0;
        std::int64_t program = 0;
    };

    FluidSynthesizer(double sampleRate, std::int64_t trackCount, std::int64_t audioGroups);
    void growBuffers(std::int64_t frames);
    // FluidSynth resets every channel's program by bank and number whenever a font is added
    // or removed; this selects the fonts the channels were given again. Under the lock.
    void reselectPrograms();

    mutable std::mutex stateLock_;
    mutable std::mutex loadGate_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    fluid_settings_t* loaderSettings_ = nullptr;
    fluid_synth_t* loaderSynth_ = nullptr;
    std::unique_ptr<SFZLoaderContext> sfz_;
    std::map<std::filesystem::path, int> fonts_;
    std::vector<int> retired_;
    std::int64_t bankLoads_ = 0;
    std::int64_t noteOns_ = 0;
    std::int64_t noteOffs_ = 0;
    std::vector<std::vector<float>> scratch_;
    std::vector<float*> table_;
    std::vector<std::vector<float>> fxScratch_;
    std::vector<float*> fxTable_;
    // The buffers of one rendered segment as FluidSynth takes them.
    std::vector<float*> direct_;
    std::vector<float*> directFx_;
    Room room_ = Room::off;
    bool roomFed_ = false;
    std::int64_t capacity_ = 0;
    std::array<std::optional<Selection>, 128> selections_;
};

} // namespace ondrel::playback

#pragma once

// A whole performance rendered to two channels of audio with a synthesizer of its own,
// beside the live engine: sounds resolved through the instrument library, channels tuned and
// placed, the room set, every note and pedal scheduled, and the reverb and release tail.

#include "playback/instrument_library.hpp"
#include "playback/sound_source.hpp"
#include "sketch/performance/performance.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ondrel::playback {

struct OfflineRender {
    OfflineRender() = delete;

    static constexpr double defaultSampleRate = 44100;

    struct Audio {
        std::vector<float> left;
        std::vector<float> right;
        // One per instrument that does not play with its own sound, in order of the tracks.
        std::vector<SoundFallback> fallbacks;
    };

    class Failure : public std::runtime_error {
    public:
        static Failure bankMissing(const std::string& name) { return Failure(name); }
        const std::string& name() const { return name_; }
        bool operator==(const Failure& other) const { return name_ == other.name_; }

    private:
        explicit Failure(const std::string& name) : std::runtime_error("sound bank " + name + " not found"), name_(name) {}
        std::string name_;
    };

    // `soundsFolder`, when given, replaces the resource folder for the built-in sounds.
    // Throws Failure or the synthesizer's FluidSynthesizer::Failure.
    static Audio render(const sketch::Performance& performance, const std::optional<std::filesystem::path>& soundsFolder,
                        const InstrumentLibrary& library, double sampleRate = defaultSampleRate,
                        double maxReleaseSeconds = 10);
    // The same render as a 16-bit stereo WAV file.
    static std::string wavData(const sketch::Performance& performance, const std::optional<std::filesystem::path>& soundsFolder,
                               const InstrumentLibrary& library, double sampleRate = defaultSampleRate,
                               double maxReleaseSeconds = 10);

    static std::map<std::string, std::vector<sketch::PerformedNote>> notesByTrack(const sketch::Performance& performance);
    static std::map<std::string, std::vector<sketch::PedalEvent>> pedalsByTrack(const sketch::Performance& performance);
};

} // namespace ondrel::playback

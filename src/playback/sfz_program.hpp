#pragma once

// An SFZ instrument file read into the regions that play, with an account of what the file
// asks for that is not played (opcodes, headers, later round robins, keyswitches).

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::playback {

struct SFZRegion {
    std::string sample;
    std::int64_t lokey = 0;
    std::int64_t hikey = 127;
    std::int64_t keycenter = 60;
    std::int64_t lovel = 0;
    std::int64_t hivel = 127;
    std::optional<std::string> loopMode;
    std::optional<std::int64_t> loopStart;
    std::optional<std::int64_t> loopEnd;
    double tuneCents = 0;
    double volumeDB = 0;
    double amplitudePercent = 100;
    double ampVelTrack = 100;
    std::map<std::int64_t, double> ampVelCurve;
    double releaseSeconds = 0.001;
    double attackSeconds = 0;
    bool keytrack = true;
    std::string trigger = "attack";

    // The region's level: volume plus the amplitude in decibels.
    double gainDB() const;
    bool contains(std::int64_t key, std::int64_t velocity) const;
    // The linear gain of a velocity under the region's curve and velocity tracking.
    double velocityGain(std::int64_t velocity) const;
    double attenuationCentibels(std::int64_t velocity) const;

    bool operator==(const SFZRegion&) const = default;
};

struct SFZProgram {
    class Failure : public std::runtime_error {
    public:
        explicit Failure(std::string path);
        const std::string& path() const { return path_; }
        static Failure unreadable(std::string path) { return Failure(std::move(path)); }

    private:
        std::string path_;
    };

    std::vector<SFZRegion> regions;
    std::map<std::string, std::int64_t> ignored;
    std::int64_t roundRobinsSkipped = 0;
    std::filesystem::path directory;
    std::vector<std::string> includes;

    // The empty program.
    explicit SFZProgram(std::filesystem::path directory = {});
    // Reads, preprocesses and parses the file; throws Failure when it cannot be read.
    static SFZProgram fromContentsOf(const std::filesystem::path& file);
    // The same for text already in memory, read against a directory.
    static SFZProgram fromText(std::string_view text, const std::filesystem::path& directory);

    static const std::vector<std::string>& knownOpcodes();
    // The note number of a value such as 60, c4, c#4 or db4; none when it does not read.
    static std::optional<std::int64_t> noteNumber(std::string_view value);

    // "Ignored: ..." naming what the file asks for that is not played; none when nothing is.
    std::optional<std::string> ignoredSummary() const;
    // Per MIDI key the key whose regions sound (-1 for none), filling gaps from the nearest
    // covered key when asked.
    std::vector<std::int64_t> keyMap(bool fillingGaps) const;
    std::vector<SFZRegion> regionsForKey(std::int64_t key, std::int64_t velocity, bool fillingGaps) const;
    double loudestGainDB() const;

    bool operator==(const SFZProgram&) const = default;

private:
    // Builds a region from its merged opcodes (or counts it as skipped) and counts the
    // opcodes that are not played.
    void addRegion(const std::map<std::string, std::string>& opcodes, const std::map<std::string, std::string>& control);
};

} // namespace ondrel::playback

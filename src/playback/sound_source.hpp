#pragma once

// What plays a track: a bank file with the preset and the adjustments the synthesizer
// plays it with, and the application's own built-in sounds.

#include "sketch/values/enum_text.hpp"
#include "sketch/values/instrument.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::playback {

struct SoundSource {
    enum class Kind { sf2, sfz };

    std::optional<std::filesystem::path> bankFile;
    // 0 for melodic sounds, 128 for drum kits.
    std::int64_t bank = 0;
    std::uint8_t program = 0;
    double releaseSeconds = 0;
    float gainDB = 0;
    // Octaves added to the notes of this sound, 1200 cents each.
    std::int64_t octaveOffset = 0;
    Kind kind = Kind::sf2;
    // For a built-in sound, "<family>/<name>.sf2" below the sounds folder.
    std::optional<std::string> bundledPath;
    bool dynamicLoading = false;

    bool isDrumKit() const { return bank == 128; }

    // The source of an SFZ program file.
    static SoundSource sfz(std::filesystem::path file, std::int64_t octaveOffset, bool drums, double releaseSeconds,
                           float gainDB);

    bool operator==(const SoundSource&) const = default;
};

// The families under which the built-in banks lie; the raw value is the folder name.
enum class TrackSoundFamily { keys, strings, winds, brass, plucked, guitars, synths, mallets, world, percussion };

std::string rawValue(TrackSoundFamily family);

// The built-in sounds, in the order in which instruments are matched against them.
enum class TrackSound {
    piano, harpsichord, organ, violin, viola, cello, contrabass, strings, bass, flute, oboe,
    bassoon, recorder, trumpet, horn, choirPad, squareLead, sawLead, warmPad, synthBass, synthBrass
};

std::string rawValue(TrackSound sound);
std::string title(TrackSound sound);
TrackSoundFamily family(TrackSound sound);
// The catalogue name of the instrument the sound stands for.
std::string midiInstrumentName(TrackSound sound);
// That catalogue instrument; the acoustic grand when the catalogue has no such name.
sketch::Instrument instrument(TrackSound sound);
// The 1-based General MIDI program of the sound's instrument.
int midiProgram(TrackSound sound);
// The first built-in sound whose instrument name equals the instrument's name exactly.
std::optional<TrackSound> trackSoundFromInstrument(const sketch::Instrument& instrument);
// The same, with the piano when none matches.
TrackSound trackSoundForInstrument(const sketch::Instrument& instrument);

// Why an instrument of the song does not play with its own sound, and what plays instead.
struct SoundFallback {
    enum class Reason { missing, unreadable, noOwnSound, substitute, nothingInFamily, noKit, downloadMissing };

    sketch::Instrument instrument;
    // The bank that failed as the message shows it; empty where no bank file is concerned.
    std::string path;
    Reason reason = Reason::missing;
    std::optional<sketch::Instrument> replacement;

    SoundFallback(sketch::Instrument instrument, std::string path, Reason reason,
                  std::optional<sketch::Instrument> replacement)
        : instrument(std::move(instrument)), path(std::move(path)), reason(reason), replacement(std::move(replacement)) {}
    // The same between built-in sounds.
    SoundFallback(TrackSound sound, std::string path, Reason reason, std::optional<TrackSound> replacement);

    // The sentence shown to the user: "Viola plays as Violin on this Mac."
    std::string message() const;

    bool operator==(const SoundFallback&) const = default;
};

} // namespace ondrel::playback

namespace ondrel::sketch {
template <>
std::optional<playback::TrackSound> fromRawValue<playback::TrackSound>(std::string_view text);
template <>
std::vector<playback::TrackSound> allCases<playback::TrackSound>();
template <>
std::optional<playback::TrackSoundFamily> fromRawValue<playback::TrackSoundFamily>(std::string_view text);
template <>
std::vector<playback::TrackSoundFamily> allCases<playback::TrackSoundFamily>();
} // namespace ondrel::sketch

namespace ondrel::playback {

// Turns built-in sounds and catalogue instruments into sound sources.
struct SoundCatalog {
    SoundCatalog() = delete;

    // The built-in bank among the module's resources, Sounds/<family>/<name>.sf2; none when
    // it is not there.
    static std::optional<std::filesystem::path> bankURL(TrackSound sound);
    // "<family>/<name>.sf2", for example strings/cello.sf2.
    static std::string bundledPath(TrackSound sound);
    // The source of a built-in sound; without its bank file when the bank is not installed.
    static SoundSource source(TrackSound sound);
    // The source of the built-in sound an instrument plays with (the piano's when none).
    static SoundSource builtInSource(const sketch::Instrument& instrument);
};

} // namespace ondrel::playback

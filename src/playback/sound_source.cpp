#include "playback/sound_source.hpp"

#include "playback/module_resources.hpp"

#include <array>
#include <string_view>

namespace ondrel::playback {

namespace {

struct TrackSoundRow {
    std::string_view name;
    std::string_view title;
    TrackSoundFamily family;
    std::string_view instrument;
    std::uint8_t program;
    double releaseSeconds;
    float gainDB;
};

using F = TrackSoundFamily;

// One row per built-in sound, in case order. The program is the preset inside the
// sound's own bank, not the General MIDI program.
constexpr std::array<TrackSoundRow, 21> trackSoundRows{{
    {"piano", "Piano", F::keys, "acoustic grand", 0, 1.5, 0},
    {"harpsichord", "Harpsichord", F::keys, "harpsichord", 3, 0.5, 0},
    {"organ", "Organ", F::keys, "church organ", 2, 0.4, 0},
    {"violin", "Violin", F::strings, "violin", 4, 0.5, 0},
    {"viola", "Viola", F::strings, "viola", 5, 0.5, -2.5F},
    {"cello", "Cello", F::strings, "cello", 6, 0.5, -3.0F},
    {"contrabass", "Contrabass", F::strings, "contrabass", 7, 0.5, 0},
    {"strings", "Strings", F::strings, "string ensemble 1", 8, 0.6, 2.5F},
    {"bass", "Bass", F::strings, "acoustic bass", 10, 0.6, -2.5F},
    {"flute", "Flute", F::winds, "flute", 12, 0.4, 0},
    {"oboe", "Oboe", F::winds, "oboe", 14, 0.4, 0},
    {"bassoon", "Bassoon", F::winds, "bassoon", 16, 0.4, -4.5F},
    {"recorder", "Recorder", F::winds, "recorder", 33, 0.4, 0},
    {"trumpet", "Trumpet", F::brass, "trumpet", 18, 0.4, 0},
    {"horn", "Horn", F::brass, "french horn", 19, 0.4, 0},
    {"choirPad", "Choir Pad", F::synths, "pad 4 (choir)", 49, 0.8, 0},
    {"squareLead", "Square Lead", F::synths, "lead 1 (square)", 46, 0.3, 0},
    {"sawLead", "Saw Lead", F::synths, "lead 2 (sawtooth)", 47, 0.3, 0},
    {"warmPad", "Warm Pad", F::synths, "pad 2 (warm)", 48, 0.8, 0},
    {"synthBass", "Synth Bass", F::synths, "synth bass 1", 51, 0.3, 0},
    {"synthBrass", "Synth Brass", F::synths, "synthbrass 1", 52, 0.3, 0},
}};

const TrackSoundRow& rowOf(TrackSound sound) { return trackSoundRows.at(static_cast<std::size_t>(sound)); }

} // namespace

std::string rawValue(TrackSoundFamily family) {
    switch (family) {
    case F::keys: return "keys";
    case F::strings: return "strings";
    case F::winds: return "winds";
    case F::brass: return "brass";
    case F::plucked: return "plucked";
    case F::guitars: return "guitars";
    case F::synths: return "synths";
    case F::mallets: return "mallets";
    case F::world: return "world";
    case F::percussion: return "percussion";
    }
    return "keys";
}

std::string rawValue(TrackSound sound) { return std::string(rowOf(sound).name); }
std::string title(TrackSound sound) { return std::string(rowOf(sound).title); }
TrackSoundFamily family(TrackSound sound) { return rowOf(sound).family; }
std::string midiInstrumentName(TrackSound sound) { return std::string(rowOf(sound).instrument); }

sketch::Instrument instrument(TrackSound sound) {
    return sketch::Instrument::named(rowOf(sound).instrument).value_or(sketch::Instrument::acousticGrand());
}

int midiProgram(TrackSound sound) { return instrument(sound).program + 1; }

std::optional<TrackSound> trackSoundFromInstrument(const sketch::Instrument& instrument) {
    for (std::size_t n = 0; n < trackSoundRows.size(); ++n) {
        if (trackSoundRows[n].instrument == instrument.name) return static_cast<TrackSound>(n);
    }
    return std::nullopt;
}

TrackSound trackSoundForInstrument(const sketch::Instrument& instrument) {
    return trackSoundFromInstrument(instrument).value_or(TrackSound::piano);
}

std::string SoundCatalog::bundledPath(TrackSound sound) {
    return rawValue(family(sound)) + "/" + rawValue(sound) + ".sf2";
}

std::optional<std::filesystem::path> SoundCatalog::bankURL(TrackSound sound) {
    return resourceURL(rawValue(sound), "sf2", "Sounds/" + rawValue(family(sound)));
}

SoundSource SoundCatalog::source(TrackSound sound) {
    const TrackSoundRow& row = rowOf(sound);
    SoundSource source;
    source.bankFile = bankURL(sound);
    source.bank = 0;
    source.program = row.program;
    source.releaseSeconds = row.releaseSeconds;
    source.gainDB = row.gainDB;
    source.octaveOffset = 0;
    source.kind = SoundSource::Kind::sf2;
    source.bundledPath = bundledPath(sound);
    source.dynamicLoading = false;
    return source;
}

SoundSource SoundCatalog::builtInSource(const sketch::Instrument& instrument) {
    return source(trackSoundForInstrument(instrument));
}

SoundSource SoundSource::sfz(std::filesystem::path file, std::int64_t octaveOffset, bool drums, double releaseSeconds,
                             float gainDB) {
    SoundSource source;
    source.bankFile = std::move(file);
    source.bank = drums ? 128 : 0;
    source.program = 0;
    source.releaseSeconds = releaseSeconds;
    source.gainDB = gainDB;
    source.octaveOffset = octaveOffset;
    source.kind = Kind::sfz;
    return source;
}

SoundFallback::SoundFallback(TrackSound sound, std::string path, Reason reason, std::optional<TrackSound> replacement)
    : SoundFallback(playback::instrument(sound), std::move(path), reason,
                    replacement ? std::optional<sketch::Instrument>(playback::instrument(*replacement)) : std::nullopt) {}

std::string SoundFallback::message() const {
    const std::string& n = instrument.displayName;
    const std::string shortOutcome = replacement ? n + " plays as " + replacement->displayName + "." : n + " is silent.";
    const std::string longOutcome =
        replacement ? n + " plays as " + replacement->displayName + " on this Mac." : n + " is silent on this Mac.";
    switch (reason) {
    case Reason::missing: return "The sound bank " + path + " is missing from the app; " + shortOutcome;
    case Reason::unreadable: return "The sound bank " + path + " could not be read; " + shortOutcome;
    case Reason::noOwnSound:
    case Reason::substitute:
    case Reason::nothingInFamily: return longOutcome;
    case Reason::noKit: return "The drums are silent on this Mac: the drum kit has no sound.";
    case Reason::downloadMissing: return "The sound chosen for " + n + " is missing. " + longOutcome;
    }
    return longOutcome;
}

} // namespace ondrel::playback

namespace ondrel::sketch {

template <>
std::optional<playback::TrackSound> fromRawValue<playback::TrackSound>(std::string_view text) {
    for (playback::TrackSound sound : allCases<playback::TrackSound>()) {
        if (playback::rawValue(sound) == text) return sound;
    }
    return std::nullopt;
}

template <>
std::vector<playback::TrackSound> allCases<playback::TrackSound>() {
    std::vector<playback::TrackSound> cases;
    for (std::size_t n = 0; n < playback::trackSoundRows.size(); ++n) cases.push_back(static_cast<playback::TrackSound>(n));
    return cases;
}

template <>
std::optional<playback::TrackSoundFamily> fromRawValue<playback::TrackSoundFamily>(std::string_view text) {
    for (playback::TrackSoundFamily family : allCases<playback::TrackSoundFamily>()) {
        if (playback::rawValue(family) == text) return family;
    }
    return std::nullopt;
}

template <>
std::vector<playback::TrackSoundFamily> allCases<playback::TrackSoundFamily>() {
    using playback::TrackSoundFamily;
    return {TrackSoundFamily::keys,    TrackSoundFamily::strings, TrackSoundFamily::winds,  TrackSoundFamily::brass,
            TrackSoundFamily::plucked, TrackSoundFamily::guitars, TrackSoundFamily::synths, TrackSoundFamily::mallets,
            TrackSoundFamily::world,   TrackSoundFamily::percussion};
}

} // namespace ondrel::sketch

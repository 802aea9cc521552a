#pragma once

// The synthesizer's loader for ".sfz" files: a decoded program from the program cache is
// handed to FluidSynth as a font with one preset, whose note-on picks the regions for the
// key and velocity and starts a voice per sample channel with its own generators.

#include "playback/note_join.hpp"
#include "playback/sfz_program_cache.hpp"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <fluidsynth/types.h>

namespace ondrel::playback {

// How the note being started joins its neighbours; set by the synthesizer around each
// note-on so that the preset's note-on can read it.
struct SFZNoteStyle {
    NoteJoin join;
};

struct SFZLoadReport {
    double gainDB = 0;
    std::optional<std::string> info;
    std::int64_t sampleBytes = 0;

    bool operator==(const SFZLoadReport&) const = default;
};

class LoadedProgram;

// The SFZ loader's data, one per synthesizer. Used only under the synthesizer's load gate.
class SFZLoaderContext {
public:
    SFZLoaderContext();

    std::map<std::string, SFZLoadReport> reports;
    std::optional<std::string> lastFailure;
    std::int64_t nextBank = 0;
    std::shared_ptr<SFZProgramCache> cache;
    std::shared_ptr<SFZNoteStyle> style = std::make_shared<SFZNoteStyle>();
    // The synthesizer that plays the loaded programs: a program refuses to be freed while it
    // has active voices.
    std::atomic<fluid_synth_t*> playingSynth{nullptr};

    // The program of an SFZ file, or none (with `lastFailure` set).
    LoadedProgram* loadProgram(const std::string& path);
};

// Makes the SFZ loader over a context that must outlive it.
fluid_sfloader_t* makeSfzLoader(SFZLoaderContext* context);

// Waits until every program handed to the release queue so far has been destroyed.
void waitForSfzReleases();

struct VelocityCurve {
    VelocityCurve() = delete;
    static constexpr double exponent = 1.5;
    static double gain(std::int64_t velocity);
    static double decibels(std::int64_t velocity);
};

} // namespace ondrel::playback

#pragma once

// The playback engine as a document's playback controller drives it, and the small records
// the two exchange. The engine itself lives with playback; the controller knows it only
// through this interface, so that it can be driven by a double in tests.

#include "sketch/performance/instrument.hpp"
#include "sketch/performance/performance.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace ondrel::sketch {
struct Song;
} // namespace ondrel::sketch

namespace ondrel::ports {

// One hold of the engine: notes sounding until released.
struct HeldNote {
    std::int64_t id = 0;

    bool operator==(const HeldNote&) const = default;
};

// The mix of one track while it plays.
struct TrackMix {
    static constexpr float defaultVolume = 0.8F;

    float volume = defaultVolume;
    bool isMuted = false;
    bool isSoloed = false;

    bool operator==(const TrackMix&) const = default;
};

// The per-track mix of a document, by track variable name.
struct MixerState {
    std::map<std::string, TrackMix> tracks;

    bool hasSolo() const {
        for (const auto& entry : tracks) {
            if (entry.second.isSoloed) {
                return true;
            }
        }
        return false;
    }

    // The gain a track sounds at: while any track is soloed, its volume when it is soloed
    // itself and 0 otherwise; without a solo, 0 when muted, else its volume. A track
    // without an entry counts as the default mix.
    float effectiveVolume(const std::string& track) const {
        const auto found = tracks.find(track);
        const TrackMix mix = found == tracks.end() ? TrackMix{} : found->second;
        if (hasSolo()) {
            return mix.isSoloed ? mix.volume : 0.0F;
        }
        return mix.isMuted ? 0.0F : mix.volume;
    }

    bool operator==(const MixerState&) const = default;
};

// A sound the engine could not play as chosen and replaced (or left silent).
struct SoundFallback {
    enum class Reason { missing, unreadable, noOwnSound, substitute, nothingInFamily, noKit, downloadMissing };

    sketch::Instrument instrument;
    std::string path; // the bank that failed, as shown; empty for reasons about no bank file
    Reason reason = Reason::missing;
    std::optional<sketch::Instrument> replacement;

    // The sentence shown to the user.
    std::string message() const;

    bool operator==(const SoundFallback&) const = default;
};

// What the engine resolves every instrument's sound through, and builds performances with.
// Implementations are immutable and may be used from any thread.
class InstrumentLibrary {
public:
    virtual ~InstrumentLibrary() = default;

    // The performance of a song, each track's instrument resolved through this library.
    virtual sketch::Performance performance(const sketch::Song& song) const = 0;

protected:
    InstrumentLibrary() = default;
    InstrumentLibrary(const InstrumentLibrary&) = default;
    InstrumentLibrary& operator=(const InstrumentLibrary&) = default;
};

using InstrumentLibraryRef = std::shared_ptr<const InstrumentLibrary>;

// How an asynchronous engine operation ends: no error, or the error it failed with.
using PlaybackCompletion = std::function<void(std::exception_ptr error)>;

// The playback engine as its controller drives it. Used on the main thread only; the
// asynchronous operations call their completion later on the main thread, never inside
// the call.
class PlaybackDriving {
public:
    virtual ~PlaybackDriving() = default;

    // Loads every sound the performance needs and keeps it as the prepared one. Fails with
    // CancellationError when `stop` is requested first, else with the engine's loading error.
    virtual void prepare(const sketch::Performance& performance, std::stop_token stop,
                         PlaybackCompletion done) = 0;
    // Plays the prepared performance from a position in seconds; throws when nothing is
    // prepared or the output cannot start.
    virtual void start(double at) = 0;
    // Ends playing; prepared sounds stay loaded.
    virtual void stop() = 0;
    // While playing, rebuilds the schedule from the last prepared performance and moves the
    // position by `shiftedBy` seconds without stopping the output.
    virtual void reschedule(double shiftedBy, std::stop_token stop, PlaybackCompletion done) = 0;
    // Seconds: while playing, where playback stands; otherwise the last start position.
    virtual double position() const = 0;

    virtual void audition(const std::vector<sketch::PerformedNote>& notes) = 0;
    std::optional<HeldNote> hold(const std::vector<sketch::PerformedNote>& notes) { return hold(notes, false); }
    // Sounds the notes until released; capped at 4 seconds unless `uncapped`.
    virtual std::optional<HeldNote> hold(const std::vector<sketch::PerformedNote>& notes, bool uncapped) = 0;
    virtual void release(HeldNote held) = 0;
    virtual void releaseAll() = 0;
    virtual void startClick(std::int64_t beatsPerBar, std::int64_t accent, double delay, double beatLength) = 0;
    virtual void stopClick() = 0;

    // Track variable name to gain.
    virtual void setTrackGains(const std::map<std::string, float>& gains) = 0;
    // Stops and cuts every sounding channel at once.
    virtual void silence() = 0;
    // The sounds the last preparation had to replace, in the engine's order.
    virtual std::vector<SoundFallback> fallbacks() const = 0;
    virtual void setLibrary(InstrumentLibraryRef library) = 0;
    // Starts loading the performance's sounds in the background; returns at once.
    virtual void preload(const sketch::Performance& performance) = 0;
    // The sounds of the performance whose files are not loaded yet.
    virtual std::vector<std::pair<sketch::Instrument, std::filesystem::path>>
    pendingLoads(const sketch::Performance& performance) const = 0;
    virtual void shutDown() = 0;

    virtual bool holdsOnlyAuditionedSound() const = 0;
    virtual void setHoldsOnlyAuditionedSound(bool holds) = 0;

protected:
    PlaybackDriving() = default;
    PlaybackDriving(const PlaybackDriving&) = default;
    PlaybackDriving& operator=(const PlaybackDriving&) = default;
};

} // namespace ondrel::ports

#pragma once

// How the document's playback controller drives a playback engine, and the handle of held
// notes that it passes on. Kept apart from the engine so that the controller and its test
// doubles need not see the synthesizer.

#include "playback/instrument_library.hpp"
#include "playback/sound_source.hpp"
#include "sketch/performance/performance.hpp"
#include "sketch/steps/held_quantiser.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::playback {

// The handle of a set of held notes.
struct HeldNote {
    std::int64_t id = 0;
    bool operator==(const HeldNote&) const = default;
};

// Called with no error when an asynchronous operation is done, or with its error.
using PlaybackCompletion = std::function<void(std::exception_ptr)>;

// How the document's playback controller drives an engine. Main thread throughout.
class PlaybackDriving {
public:
    virtual ~PlaybackDriving() = default;

    // Keeps the performance and loads its sounds; a later preparation supersedes an earlier
    // one still loading, which then ends with a cancellation error.
    virtual void prepare(sketch::Performance performance, PlaybackCompletion done) = 0;
    // Plays the prepared performance from a position in seconds; throws when nothing is
    // prepared or the output cannot start.
    virtual void start(double at) = 0;
    // Ends playing and lets notes ring out; the performance and its sounds stay prepared.
    virtual void pause() = 0;
    // While playing, plays the performance prepared last, the playhead moved by `shiftedBy`.
    virtual void reschedule(double shiftedBy, PlaybackCompletion done) = 0;
    // Seconds: where playback stands while playing, else the last start position.
    virtual double currentTime() const = 0;
    virtual void audition(const std::vector<sketch::PerformedNote>& notes) = 0;
    virtual std::optional<HeldNote> holdNotes(const std::vector<sketch::PerformedNote>& notes) = 0;
    virtual std::optional<HeldNote> holdNotes(const std::vector<sketch::PerformedNote>& notes, bool uncapped) = 0;
    virtual void release(HeldNote note) = 0;
    virtual void releaseAllHeld() = 0;
    virtual void startClick(const sketch::HeldQuantiser::ClickBeats& beats) = 0;
    virtual void stopClick() = 0;
    virtual void setGains(const std::map<std::string, float>& gains) = 0;
    // Ends playing, cuts every sounding channel at once, forgets the channels in use and the
    // performance, and lets the output go; the loaded sounds stay.
    virtual void stop() = 0;
    virtual std::vector<SoundFallback> fallbacks() const = 0;
    virtual void setLibrary(InstrumentLibrary library) = 0;
    virtual void prepareSamplePrograms(const std::vector<sketch::PerformedNote>& notes) = 0;
    virtual std::vector<std::string> soundsStillLoading(const std::vector<sketch::PerformedNote>& notes) = 0;
    // stop(), and drops the synthesizer and the tracks' sounds until the next preparation.
    virtual void tearDown() = 0;
    virtual bool holdsOnlyAuditionedSound() const = 0;
    virtual void setHoldsOnlyAuditionedSound(bool holds) = 0;

    // Restarts playback from the playhead moved by `seconds` (never before 0); passes on the
    // error of starting (for instance when nothing is prepared).
    void movePlayhead(double seconds);
};

} // namespace ondrel::playback

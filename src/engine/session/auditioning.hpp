#pragma once

#include "playback/playback_driving.hpp"
#include "sketch/performance/performance.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace ondrel::engine {

// How notes sound outside of playback: the notes of an edit, held keys, a metronome click.
// Implemented by the document's playback controller; held weakly by its session. Used on
// the main thread.
class Auditioning {
public:
    virtual ~Auditioning() = default;

    virtual void audition(const std::vector<sketch::PerformedNote>& notes) = 0;
    std::optional<playback::HeldNote> hold(const std::vector<sketch::PerformedNote>& notes) { return hold(notes, false); }
    // Sounds the notes until released; the engine ends a capped hold after 4 seconds.
    virtual std::optional<playback::HeldNote> hold(const std::vector<sketch::PerformedNote>& notes, bool uncapped) = 0;
    virtual void release(playback::HeldNote held) = 0;
    virtual void releaseAll() = 0;
    virtual void stopPlayback() = 0;
    virtual void startClick(std::int64_t beatsPerBar, std::int64_t accent, double delay, double beatLength) = 0;
    virtual void stopClick() = 0;

protected:
    Auditioning() = default;
    Auditioning(const Auditioning&) = default;
    Auditioning& operator=(const Auditioning&) = default;
};

} // namespace ondrel::engine

#pragma once

// The notes and pedal changes of a performance as one list of frame-exact synthesizer
// events, played block by block: every track renders into its own stereo pair and is mixed
// with its gain, beside the reverb return and an optional metronome click.

#include "playback/channel_planner.hpp"
#include "playback/note_join.hpp"
#include "sketch/performance/performance.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace ondrel::playback {

class FluidSynthesizer;

struct ScheduledEvent {
    enum class Kind : std::uint8_t { off = 0, on = 1, pedal = 2, program = 3 };

    std::int64_t sample = 0;
    std::int64_t channel = 0;
    // The controller number of a pedal event.
    std::int64_t key = 0;
    // The controller value of a pedal event, the program number of a program event.
    std::int64_t velocity = 0;
    Kind kind = Kind::on;
    std::int32_t font = 0;
    std::int64_t bank = 0;
    NoteJoin join;

    static std::optional<Kind> kindFromRawValue(std::uint8_t raw);

    bool operator==(const ScheduledEvent&) const = default;
};

// A metronome: beat i falls on frame start + round(i × samplesPerBeat); it is a downbeat when
// firstBeatInBar + i is a multiple of beatsPerBar.
struct ClickRun {
    std::int64_t channel = 0;
    std::int64_t beatKey = 0;
    std::int64_t downbeatKey = 0;
    std::int64_t beatVelocity = 0;
    std::int64_t downbeatVelocity = 0;
    std::int64_t start = 0;
    double samplesPerBeat = 0;
    std::int64_t beatsPerBar = 1;
    std::int64_t firstBeatInBar = 0;
    std::int64_t noteSamples = 1;

    // Raises beatsPerBar and noteSamples below 1 to 1.
    ClickRun(std::int64_t channel, std::int64_t beatKey, std::int64_t downbeatKey, std::int64_t beatVelocity,
             std::int64_t downbeatVelocity, std::int64_t start, double samplesPerBeat, std::int64_t beatsPerBar,
             std::int64_t firstBeatInBar, std::int64_t noteSamples);

    std::int64_t frameOfBeat(std::int64_t beat) const;
    bool isDownbeat(std::int64_t beat) const;

    bool operator==(const ClickRun&) const = default;
};

// Rounds seconds × rate to a frame, halves away from zero; values beyond the frame range
// saturate and not-a-number gives 0.
std::int64_t framesOfSeconds(double seconds, double sampleRate);

class EventScheduler {
public:
    struct Program {
        std::int32_t font = 0;
        std::int64_t bank = 0;
        std::int64_t program = 0;

        bool operator==(const Program&) const = default;
    };

    struct TrackInput {
        // The track index, 0 to 31: the offset of its channels.
        std::int64_t track = 0;
        std::vector<sketch::PerformedNote> notes;
        ChannelPlanner::Plan plan;
        std::vector<sketch::PedalEvent> pedals;
        // The program each note needs, by note index; may be empty or shorter.
        std::vector<Program> programs;
        // The program selected on the track's channels before playing.
        std::optional<Program> base;
    };

    EventScheduler(const std::vector<TrackInput>& tracks, std::int64_t trackCount, std::int64_t maxFrames,
                   double sampleRate);

    // Renders `frames` frames into the two buffers, which hold at least that many.
    void render(std::int64_t frames, FluidSynthesizer& synth, const std::vector<float>& gains, float* left,
                float* right);
    void render(std::int64_t frames, FluidSynthesizer& synth, const std::vector<float>& gains,
                std::vector<float>& left, std::vector<float>& right);
    void seek(std::int64_t to);
    // One past the last event's frame; 0 without events.
    std::int64_t endSample() const;
    std::int64_t endFrame() const { return endSample(); }
    bool isFinished() const { return nextEvent >= static_cast<std::int64_t>(events.size()); }
    void startClick(ClickRun run);
    // The channel and key of the click note still sounding, whose note-off the caller sends.
    std::optional<std::pair<std::int64_t, std::int64_t>> stopClick();
    bool hasClick() const { return click.has_value(); }

    double sampleRate;
    std::int64_t trackCount;
    std::vector<ScheduledEvent> events;
    std::int64_t position = 0;
    std::int64_t nextEvent = 0;
    std::vector<std::vector<float>> scratchLeft;
    std::vector<std::vector<float>> scratchRight;
    std::vector<float> roomLeft;
    std::vector<float> roomRight;
    std::optional<ClickRun> click;
    std::int64_t nextBeat = 0;
    // The frame and key of the pending note-off of the sounding click note.
    std::optional<std::pair<std::int64_t, std::int64_t>> clickOff;

private:
    void sizeScratch(std::int64_t frames);
    void advanceClick(FluidSynthesizer& synth);

    std::vector<float*> leftPointers_;
    std::vector<float*> rightPointers_;
};

} // namespace ondrel::playback

#pragma once

// The playback engine: turns a prepared performance into sound. It owns one synthesizer,
// decides which sound every track plays, programs the synthesizer's channels, keeps the
// event schedule and the mix, and plays in real time through an output that pulls frames
// on its audio thread, or offline into memory. It also sounds auditions, held notes and the
// metronome click. Everything but the render box's render step runs on the main thread;
// timers and loads report back through the main queue.

#include "playback/channel_planner.hpp"
#include "playback/event_scheduler.hpp"
#include "playback/fluid_synthesizer.hpp"
#include "playback/instrument_library.hpp"
#include "playback/playback_driving.hpp"
#include "playback/placement.hpp"
#include "playback/sound_source.hpp"
#include "ports/clock.hpp"
#include "ports/main_queue.hpp"
#include "sketch/performance/performance.hpp"
#include "sketch/steps/held_quantiser.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace ondrel::playback {

class PlaybackError : public std::exception {
public:
    enum class Case { soundBankMissing, soundBankUnreadable, renderFailed, notPrepared, notOffline, noOutput };

    static PlaybackError soundBankMissing(std::string path) { return {Case::soundBankMissing, std::move(path), 0}; }
    static PlaybackError soundBankUnreadable(std::string path) { return {Case::soundBankUnreadable, std::move(path), 0}; }
    static PlaybackError renderFailed(std::int64_t status) { return {Case::renderFailed, {}, status}; }
    static PlaybackError notPrepared() { return {Case::notPrepared, {}, 0}; }
    static PlaybackError notOffline() { return {Case::notOffline, {}, 0}; }
    static PlaybackError noOutput() { return {Case::noOutput, {}, 0}; }

    Case which() const { return which_; }
    std::string message() const;
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const PlaybackError& other) const {
        return which_ == other.which_ && path_ == other.path_ && status_ == other.status_;
    }

private:
    PlaybackError(Case which, std::string path, std::int64_t status);

    Case which_;
    std::string path_;
    std::int64_t status_ = 0;
    std::string message_;
};

struct RenderedAudio {
    double sampleRate = 0;
    std::vector<float> left;
    std::vector<float> right;
};

// What the engine and the audio output share: the synthesizer and, behind one lock, the
// schedule being played, the track gains and the mix that the main thread wants applied.
class RenderBox {
public:
    struct Shared {
        EventScheduler scheduler;
        std::vector<float> gains;
        std::vector<Placement::ChannelGenerators> wanted;
        std::vector<Placement::ChannelGenerators> applied;
        Room wantedRoom = Room::off;
        Room appliedRoom = Room::off;
    };

    // The most frames one render step takes; larger pulls are split so that rendering
    // never allocates.
    static constexpr std::int64_t blockFrames = 4096;

    explicit RenderBox(std::shared_ptr<FluidSynthesizer> synth);

    const std::shared_ptr<FluidSynthesizer> synth;

    double sampleRate() const { return synth->sampleRate; }
    // The audio thread's pull: applies the pending mix and plays the schedule into the buffers.
    void render(std::int64_t frames, float* left, float* right);
    void setGenerators(const std::vector<Placement::ChannelGenerators>& generators, Room room);
    // Takes the click out of the schedule; the channel and key of a click note still sounding.
    std::optional<std::pair<std::int64_t, std::int64_t>> takeClick();
    // Runs `work` on the shared state under the box's lock.
    void withShared(const std::function<void(Shared&)>& work);
    // A schedule without events for the synthesizer.
    EventScheduler emptyScheduler() const;

    // Told the frames of every render step, for measuring; set before rendering starts.
    std::function<void(std::int64_t)> stepObserver;

private:
    void renderStep(std::int64_t frames, float* left, float* right);

    std::mutex lock_;
    Shared shared_;
};

// Where the engine's sound goes in real time.
class PlaybackOutput {
public:
    virtual ~PlaybackOutput() = default;
    // The output device's sample rate; may throw the platform's error.
    virtual double sampleRate() = 0;
    // From now on the output pulls frames from the box on its audio thread; may throw.
    virtual void start(std::shared_ptr<RenderBox> box) = 0;
    virtual void stop() = 0;
    virtual void invalidate() = 0;
};

// A synthesizer channel and key that a live note sounds on.
struct Voice {
    std::int64_t channel = 0;
    std::int64_t key = 0;
    auto operator<=>(const Voice&) const = default;
};

// One sound that some notes want: a track's own sound, or an extra sound for an
// instrument and articulation within a track.
struct Wanted {
    // The track name, or the sound key of an extra sound.
    std::string track;
    sketch::Instrument instrument;
    std::optional<SoundSource> source;
    std::optional<SoundFallback> planned;
    Placement placement;
    bool isExtra = false;
};

// The state of a wanted sound's bank while sounds are resolved.
class Availability {
public:
    struct Unloaded { SoundSource source; };
    struct Loaded {};
    struct Missing {};
    struct Unreadable {};
    std::variant<Unloaded, Loaded, Missing, Unreadable> value;
};

// Which banks to load before sounds can be resolved, or the sounds and their fallbacks.
class SoundPlan {
public:
    struct Load { std::vector<SoundSource> sources; };
    struct Ready {
        std::map<std::string, SoundSource> resolved;
        std::vector<SoundFallback> fallbacks;
    };
    std::variant<Load, Ready> value;
};

// The notes of the current schedule, each with the voice that sounds it.
struct Scheduled {
    std::string track;
    double cents = 0;
    double start = 0;
    double end = 0;
    Voice voice;
    SoundSource source;
};

// The engine tables a schedule build reads, copied on the main thread.
struct DraftSnapshot {
    std::map<std::string, std::int64_t> trackIndex;
    std::map<std::string, SoundSource> resolved;
    std::map<std::string, sketch::Instrument> trackInstruments;
    std::map<std::filesystem::path, std::int32_t> fonts;
};

// One track as the scheduler plays it.
struct TrackDraft {
    std::int64_t index = 0;
    std::string track;
    std::vector<sketch::PerformedNote> notes;
    SoundSource source;
    std::vector<SoundSource> sources;
    bool drums = false;
    std::vector<sketch::PedalEvent> pedals;
    std::vector<EventScheduler::Program> programs;
    std::optional<EventScheduler::Program> base;
};

struct Built {
    EventScheduler scheduler;
    std::map<std::string, ChannelPlanner::Plan> plans;
    std::vector<Scheduled> scheduled;
};

class PlaybackEngine final : public PlaybackDriving, public std::enable_shared_from_this<PlaybackEngine> {
public:
    struct Mode {
        bool offline = false;
        double sampleRate = 0;

        static Mode realtime() { return {false, 0}; }
        static Mode offlineAt(double sampleRate) { return {true, sampleRate}; }
        bool operator==(const Mode& other) const {
            return offline == other.offline && (!offline || sampleRate == other.sampleRate);
        }
    };

    // The main thread's queue and clock, and where loads and builds run.
    struct Ports {
        std::shared_ptr<ports::MainQueue> mainQueue;
        std::shared_ptr<ports::Clock> clock;
        std::shared_ptr<ports::WorkRunner> runner;
    };

    static std::shared_ptr<PlaybackEngine> make(Mode mode, Ports ports);
    static std::shared_ptr<PlaybackEngine> make(std::shared_ptr<PlaybackOutput> output, Ports ports);
    ~PlaybackEngine() override;

    // PlaybackDriving
    void prepare(sketch::Performance performance, PlaybackCompletion done) override;
    void start(double at) override;
    void pause() override;
    void reschedule(double shiftedBy, PlaybackCompletion done) override;
    double currentTime() const override;
    void audition(const std::vector<sketch::PerformedNote>& notes) override;
    std::optional<HeldNote> holdNotes(const std::vector<sketch::PerformedNote>& notes) override;
    std::optional<HeldNote> holdNotes(const std::vector<sketch::PerformedNote>& notes, bool uncapped) override;
    void release(HeldNote note) override;
    void releaseAllHeld() override;
    void startClick(const sketch::HeldQuantiser::ClickBeats& beats) override;
    void stopClick() override;
    void setGains(const std::map<std::string, float>& gains) override;
    void setTrackGains(const std::map<std::string, float>& gains) { setGains(gains); }
    void stop() override;
    std::vector<SoundFallback> fallbacks() const override { return fallbacks_; }
    void setLibrary(InstrumentLibrary library) override;
    void prepareSamplePrograms(const std::vector<sketch::PerformedNote>& notes) override;
    std::vector<std::string> soundsStillLoading(const std::vector<sketch::PerformedNote>& notes) override;
    void tearDown() override;
    bool holdsOnlyAuditionedSound() const override { return holdsOnlyAuditionedSound_; }
    void setHoldsOnlyAuditionedSound(bool holds) override { holdsOnlyAuditionedSound_ = holds; }

    // Offline rendering: the next stretch of the schedule into memory.
    RenderedAudio renderOffline(double seconds);

    // The render box for the engine's sample rate, made when needed.
    std::shared_ptr<RenderBox> renderBox();
    // Hands the gains, generators and room to the render box.
    void pushMix();
    // Cancels the rest timer and starts the output pulling from the box.
    void startOutput(const std::shared_ptr<RenderBox>& box);
    // The sound's own gain in decibels (with an SFZ program's measured level).
    float gainDB(const SoundSource& source) const;
    // Notes adapted to the sounds that play them (legato overlaps for SFZ programs).
    static std::vector<sketch::PerformedNote> adaptedNotes(const std::vector<sketch::PerformedNote>& notes,
                                                           const std::vector<SoundSource>& sources);
    static SoundSource pianoSource();
    static void appendFallback(const SoundFallback& fallback, std::vector<SoundFallback>& to);

    // Wanted sounds.
    Wanted wanted(const sketch::PerformedNote& note, sketch::Articulation articulation,
                  const std::optional<std::string>& key) const;
    std::vector<Wanted> wantedSounds(const std::vector<sketch::PerformedNote>& notes) const;
    static std::string soundKey(const sketch::PerformedNote& note, const std::optional<sketch::Instrument>& trackInstrument);
    std::int64_t trackIndex(const std::string& forTrack);
    SoundPlan planSounds(const std::vector<Wanted>& wanted, FluidSynthesizer& synth,
                         const std::set<std::filesystem::path>& failed) const;

    // Schedules.
    DraftSnapshot makeDraftSnapshot() const;
    static std::vector<TrackDraft> makeDrafts(const std::vector<sketch::PerformedNote>& notes,
                                              const std::vector<sketch::PedalEvent>& pedals, const DraftSnapshot& snapshot);
    static std::optional<EventScheduler::Program> program(const SoundSource& source,
                                                          const std::map<std::filesystem::path, std::int32_t>& fonts);
    static Built build(const std::vector<TrackDraft>& drafts, std::int64_t trackCount, double sampleRate, double offset);
    std::vector<std::pair<sketch::Instrument, std::filesystem::path>> samplePrograms(
        const std::vector<sketch::PerformedNote>& notes) const;

    // State that tests and the controller read.
    const std::optional<sketch::Performance>& performance() const { return performance_; }
    bool isPlaying() const { return playing_; }
    double startOffset() const { return startOffset_; }
    const std::map<std::string, std::int64_t>& trackIndexes() const { return trackIndex_; }
    const std::map<std::string, SoundSource>& resolved() const { return resolved_; }
    const std::map<std::string, float>& trackGainsDB() const { return trackGainDB_; }
    const std::map<std::string, Placement>& placements() const { return placements_; }
    const std::set<std::int64_t>& channelsInUse() const { return channelsInUse_; }
    const std::set<std::int64_t>& drumChannels() const { return drumChannels_; }
    const std::vector<Scheduled>& scheduledNotes() const { return scheduledNotes_; }
    std::int64_t scheduleToken() const { return scheduleToken_; }
    const std::shared_ptr<RenderBox>& box() const { return box_; }
    const std::map<Voice, std::int64_t>& voiceCounts() const { return voiceCounts_; }
    std::optional<std::int64_t> clickChannel() const { return clickChannel_; }
    bool isBusy() const;
    double heldCap = 4;
    double restDelay = 5;

private:
    class SoundLoad;
    struct LoadedSounds {
        std::map<std::string, SoundSource> resolved;
        std::map<std::string, Placement> placements;
        std::vector<SoundFallback> fallbacks;
    };
    using LoadCallback = std::function<void(std::optional<LoadedSounds>, std::exception_ptr)>;

    PlaybackEngine(Mode mode, std::shared_ptr<PlaybackOutput> output, Ports ports);

    std::shared_ptr<SoundLoad> loadSounds(std::vector<Wanted> wanted, std::shared_ptr<FluidSynthesizer> synth,
                                          LoadCallback done);
    static LoadedSounds loadedFrom(const std::vector<Wanted>& wanted, const SoundPlan::Ready& ready);
    void startReaping(const std::shared_ptr<FluidSynthesizer>& synth);
    void reapTry(std::weak_ptr<FluidSynthesizer> synth, int tries);
    void clearForStart(const std::shared_ptr<RenderBox>& box);
    void selectPrograms(const TrackDraft& draft, const ChannelPlanner::Plan& plan, FluidSynthesizer& synth);
    void applyBuild(const std::vector<TrackDraft>& drafts, Built built, double shift, std::int64_t token,
                    const std::shared_ptr<RenderBox>& box, const PlaybackCompletion& done);
    void retireOthers(const std::vector<SoundSource>& keep, const std::shared_ptr<FluidSynthesizer>& synth);

    // The render box with the output running, for live sounds; none when either fails.
    std::shared_ptr<RenderBox> liveBox();
    std::vector<Wanted> auditionWanted(const std::map<std::string, std::vector<sketch::PerformedNote>>& grouped) const;
    std::optional<FluidSynthesizer::Failure> startNotesNow(
        const std::map<std::string, std::vector<sketch::PerformedNote>>& grouped,
        const std::map<std::string, SoundSource>& sources, const std::map<std::string, Placement>& placements,
        FluidSynthesizer& synth, std::vector<Voice>& voices);
    void stopAudition();
    void releaseAudition();
    void releaseVoice(const Voice& voice);
    void playAudition(const std::map<std::string, std::vector<sketch::PerformedNote>>& grouped, const LoadedSounds& sounds,
                      const std::shared_ptr<FluidSynthesizer>& synth);
    void scheduleRest();
    void restIfIdle();
    void beginClick(const sketch::HeldQuantiser::ClickBeats& beats, const std::vector<sketch::PerformedNote>& notes,
                    const LoadedSounds& sounds, const std::shared_ptr<FluidSynthesizer>& synth);
    void endClick();

    InstrumentLibrary library_ = InstrumentLibrary::builtIn();
    const Mode mode_;
    std::shared_ptr<SFZProgramCache> programCache_ = SFZProgramCache::shared();
    const std::shared_ptr<PlaybackOutput> output_;
    const Ports ports_;
    std::shared_ptr<RenderBox> box_;
    std::optional<sketch::Performance> performance_;
    std::map<std::string, std::int64_t> trackIndex_;
    std::map<std::string, SoundSource> resolved_;
    std::map<std::string, float> trackGainDB_;
    std::map<std::string, float> gains_;
    std::map<std::string, Placement> placements_;
    std::map<std::string, sketch::Instrument> trackInstruments_;
    std::set<std::int64_t> channelsInUse_;
    std::set<std::int64_t> drumChannels_;
    double startOffset_ = 0;
    bool playing_ = false;
    std::shared_ptr<ports::Clock::Timer> auditionTask_;
    std::shared_ptr<SoundLoad> auditionLoading_;
    std::vector<Voice> auditioned_;
    std::map<Voice, std::int64_t> voiceCounts_;
    std::map<std::int64_t, std::vector<Voice>> heldVoices_;
    std::map<std::int64_t, std::shared_ptr<SoundLoad>> heldLoading_;
    std::map<std::int64_t, std::shared_ptr<ports::Clock::Timer>> heldCaps_;
    std::int64_t nextHeldID_ = 1;
    std::shared_ptr<SoundLoad> clickLoading_;
    std::optional<std::int64_t> clickChannel_;
    std::vector<SoundFallback> fallbacks_;
    std::map<std::string, ChannelPlanner::Plan> lastPlans_;
    std::shared_ptr<ports::Clock::Timer> reapTask_;
    std::vector<Scheduled> scheduledNotes_;
    std::map<std::string, SoundSource> configuredSources_;
    std::int64_t scheduleToken_ = 0;
    bool holdsOnlyAuditionedSound_ = false;
    std::shared_ptr<ports::Clock::Timer> restTask_;
    std::shared_ptr<SoundLoad> preparing_;
};

} // namespace ondrel::playback

#pragma once

// The per-document object behind hearing a sketch: it turns the song into a performance,
// drives the playback engine, publishes where playback stands, keeps the per-track mix,
// re-renders while playing when the document changes, and sounds single notes for the
// document session (its audition target). Everything runs on the main thread.

#include "engine/runtime/observer_list.hpp"
#include "engine/runtime/runtime.hpp"
#include "engine/session/auditioning.hpp"
#include "playback/mixer_state.hpp"
#include "playback/playback_driving.hpp"
#include "ports/audio_output_port.hpp"
#include "sketch/model/song.hpp"
#include "sketch/performance/performance.hpp"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::engine {

class PlaybackController : public Auditioning, public std::enable_shared_from_this<PlaybackController> {
    struct Passkey {};

public:
    enum class State { stopped, preparing, playing };

    // The observable properties; a write announces only a real change.
    enum class Property {
        state,
        current,
        elapsedSecond,
        follows,
        lastError,
        loadingNotice,
        soundNotice,
        soundFallbacks,
        mixer,
    };

    using LibrarySource = std::function<playback::InstrumentLibrary()>;

    // The application builds every controller with these.
    static constexpr std::chrono::milliseconds standardDebounce{150};
    static constexpr std::chrono::milliseconds standardPollInterval{33};

    // A controller driving `engine`; with an output, its device and lifecycle handlers are
    // installed. `library` answers the instrument library in force, read each time a
    // performance is built or notes are auditioned; without one the built-in library plays.
    static std::shared_ptr<PlaybackController> make(Runtime runtime, std::shared_ptr<playback::PlaybackDriving> engine,
                                                    std::shared_ptr<ports::AudioOutputPort> output,
                                                    LibrarySource library,
                                                    std::chrono::nanoseconds debounce = standardDebounce,
                                                    std::chrono::nanoseconds pollInterval = standardPollInterval);
    PlaybackController(Passkey, Runtime runtime, std::shared_ptr<playback::PlaybackDriving> engine,
                       std::shared_ptr<ports::AudioOutputPort> output, LibrarySource library,
                       std::chrono::nanoseconds debounce, std::chrono::nanoseconds pollInterval);
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;

    // --- Observable state ---
    State state() const { return state_; }
    const std::optional<sketch::PlayheadMark>& current() const { return current_; }
    std::int64_t elapsedSecond() const { return elapsedSecond_; }
    bool follows() const { return follows_; }
    void setFollows(bool follows) { notices.assign(follows_, follows, Property::follows); }
    const std::optional<std::string>& lastError() const { return lastError_; }
    const std::optional<std::string>& loadingNotice() const { return loadingNotice_; }
    const std::optional<std::string>& soundNotice() const { return soundNotice_; }
    const std::vector<playback::SoundFallback>& soundFallbacks() const { return soundFallbacks_; }
    const playback::MixerState& mixer() const { return mixer_; }
    // A different mix is stored and, while a performance plays, applied at once.
    void setMixer(playback::MixerState mixer);
    std::uint64_t observe(std::function<void(Property)> call) { return notices.observe(std::move(call)); }
    void removeObserver(std::uint64_t id) { notices.remove(id); }

    // --- Other state ---
    const LibrarySource& library() const { return library_; }
    void setLibrary(LibrarySource library) { library_ = std::move(library); }
    const std::shared_ptr<playback::PlaybackDriving>& engine() const { return engine_; }
    const std::shared_ptr<ports::AudioOutputPort>& output() const { return output_; }
    const std::optional<sketch::Performance>& performance() const { return performance_; }
    std::int64_t generation() const { return generation_; }
    std::chrono::nanoseconds debounce() const { return debounce_; }
    std::chrono::nanoseconds pollInterval() const { return pollInterval_; }
    // The engine's position while playing, else 0.
    double playheadSeconds() const;
    bool holdsOnlyAuditionedSound() const { return engine_->holdsOnlyAuditionedSound(); }
    void setHoldsOnlyAuditionedSound(bool holds) { engine_->setHoldsOnlyAuditionedSound(holds); }

    // --- Transport ---
    // Stops when not stopped; otherwise starts playing (from the main queue) from the start
    // or from a printed bar.
    void togglePlayback(const sketch::Song& song, std::optional<std::int64_t> fromBar);
    // The start sequence; its result arrives when the engine has prepared the sounds.
    void play(const sketch::Song& song, std::optional<std::int64_t> fromBar);
    void stop();
    // The document's song changed: while playing, re-renders after the debounce.
    void songChanged(const sketch::Song& song);
    // Preloads a song's sounds without playing.
    void warmUp(const sketch::Song& song);
    void shutDown();

    // --- Auditioning: only while stopped does anything start to sound ---
    using Auditioning::hold;
    void audition(const std::vector<sketch::PerformedNote>& notes) override;
    std::optional<playback::HeldNote> hold(const std::vector<sketch::PerformedNote>& notes, bool uncapped) override;
    void release(playback::HeldNote held) override;
    void releaseAll() override;
    void stopPlayback() override;
    void startClick(std::int64_t beatsPerBar, std::int64_t accent, double delay, double beatLength) override;
    void stopClick() override;

    // "Loading Piano…", "Loading 3 sounds…", from the names of the sounds still loading;
    // none without pending loads.
    static std::optional<std::string> loadingText(const std::vector<std::string>& pending);
    // The text shown for an error.
    static std::string failureText(const std::exception_ptr& error);

private:
    void installHandlers();
    void cancelTasks();
    void startPoll();
    void schedulePollTick(const TaskHandle& task);
    void pollStep();
    void updateCurrent(const std::optional<sketch::PlayheadMark>& mark);
    void rerender(const sketch::Song& song, std::int64_t generation, const TaskHandle& task);
    void takeOverFallbacks();
    std::map<std::string, float> trackGains(const sketch::Performance& performance) const;
    playback::InstrumentLibrary currentLibrary() const;

    Runtime runtime;
    std::shared_ptr<playback::PlaybackDriving> engine_;
    std::shared_ptr<ports::AudioOutputPort> output_;
    LibrarySource library_;
    std::chrono::nanoseconds debounce_;
    std::chrono::nanoseconds pollInterval_;

    State state_ = State::stopped;
    std::optional<sketch::PlayheadMark> current_;
    std::int64_t elapsedSecond_ = 0;
    bool follows_ = true;
    std::optional<std::string> lastError_;
    std::optional<std::string> loadingNotice_;
    std::optional<std::string> soundNotice_;
    std::vector<playback::SoundFallback> soundFallbacks_;
    playback::MixerState mixer_;
    std::optional<sketch::Performance> performance_;
    std::int64_t generation_ = 0;
    std::optional<TaskHandle> pollTask;
    std::optional<TaskHandle> debounceTask;
    std::optional<TaskHandle> prepareTask;
    // The clock's timers of the poll loop and the debounce, cancelled with their tasks.
    std::shared_ptr<ports::Clock::Timer> pollTimer;
    std::shared_ptr<ports::Clock::Timer> debounceTimer;

    ChangeNotices<Property> notices;
};

} // namespace ondrel::engine

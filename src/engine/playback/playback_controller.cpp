#include "engine/playback/playback_controller.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ondrel::engine {

namespace {

std::int64_t wholeSeconds(double seconds) { return static_cast<std::int64_t>(std::trunc(seconds)); }

} // namespace

std::shared_ptr<PlaybackController> PlaybackController::make(Runtime runtime,
                                                             std::shared_ptr<playback::PlaybackDriving> engine,
                                                             std::shared_ptr<ports::AudioOutputPort> output,
                                                             LibrarySource library, std::chrono::nanoseconds debounce,
                                                             std::chrono::nanoseconds pollInterval) {
    auto controller = std::make_shared<PlaybackController>(Passkey{}, std::move(runtime), std::move(engine),
                                                           std::move(output), std::move(library), debounce,
                                                           pollInterval);
    controller->installHandlers();
    return controller;
}

PlaybackController::PlaybackController(Passkey, Runtime runtime, std::shared_ptr<playback::PlaybackDriving> engine,
                                       std::shared_ptr<ports::AudioOutputPort> output, LibrarySource library,
                                       std::chrono::nanoseconds debounce, std::chrono::nanoseconds pollInterval)
    : runtime(std::move(runtime)), engine_(std::move(engine)), output_(std::move(output)),
      library_(std::move(library)), debounce_(debounce), pollInterval_(pollInterval) {}

void PlaybackController::installHandlers() {
    if (!output_) {
        return;
    }
    std::weak_ptr<PlaybackController> weak = weak_from_this();
    output_->deviceChanged = [weak] {
        if (auto self = weak.lock()) {
            self->engine_->releaseAllHeld();
            self->stop();
            // Cuts what still sounds and forgets the channels of the old device.
            self->engine_->stop();
        }
    };
    output_->lifecycleHandler = [weak](ports::AudioLifecycleEvent event) {
        if (auto self = weak.lock()) {
            self->engine_->releaseAllHeld();
            self->stop();
            if (event == ports::AudioLifecycleEvent::mediaServicesReset ||
                event == ports::AudioLifecycleEvent::configurationChanged) {
                self->engine_->stop();
            }
        }
    };
}

playback::InstrumentLibrary PlaybackController::currentLibrary() const {
    return library_ ? library_() : playback::InstrumentLibrary::builtIn();
}

double PlaybackController::playheadSeconds() const { return state_ == State::playing ? engine_->currentTime() : 0; }

void PlaybackController::setMixer(playback::MixerState mixer) {
    if (mixer == mixer_) {
        return;
    }
    notices.assignAlways(mixer_, std::move(mixer), Property::mixer);
    if (performance_) {
        engine_->setGains(trackGains(*performance_));
    }
}

std::map<std::string, float> PlaybackController::trackGains(const sketch::Performance& performance) const {
    std::map<std::string, float> gains;
    for (const auto& note : performance.notes) {
        gains.try_emplace(note.track, mixer_.gain(note.track));
    }
    return gains;
}

std::optional<std::string> PlaybackController::loadingText(const std::vector<std::string>& pending) {
    if (pending.empty()) {
        return std::nullopt;
    }
    if (pending.size() == 1) {
        return "Loading " + pending.front() + "\u2026";
    }
    return "Loading " + std::to_string(pending.size()) + " sounds\u2026";
}

std::string PlaybackController::failureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        return known.what();
    } catch (...) {
        return "Playback failed.";
    }
}

void PlaybackController::takeOverFallbacks() {
    std::vector<playback::SoundFallback> fallbacks = engine_->fallbacks();
    std::optional<std::string> notice;
    for (const auto& fallback : fallbacks) {
        notice = notice ? *notice + "\n" + fallback.message() : fallback.message();
    }
    notices.assign(soundFallbacks_, std::move(fallbacks), Property::soundFallbacks);
    notices.assign(soundNotice_, std::move(notice), Property::soundNotice);
}

void PlaybackController::cancelTasks() {
    for (auto* task : {&pollTask, &debounceTask, &prepareTask}) {
        if (*task) {
            (*task)->cancel();
        }
        task->reset();
    }
    for (auto* timer : {&pollTimer, &debounceTimer}) {
        if (*timer) {
            (*timer)->cancel();
        }
        timer->reset();
    }
}

// --- Transport ---

void PlaybackController::togglePlayback(const sketch::Song& song, std::optional<std::int64_t> fromBar) {
    if (state_ != State::stopped) {
        stop();
        return;
    }
    runtime.main->post([self = shared_from_this(), song, fromBar] { self->play(song, fromBar); });
}

void PlaybackController::play(const sketch::Song& song, std::optional<std::int64_t> fromBar) {
    cancelTasks();
    engine_->releaseAllHeld();
    engine_->pause();
    const std::int64_t generation = ++generation_;
    notices.assign(state_, State::preparing, Property::state);
    notices.assign(current_, std::nullopt, Property::current);
    notices.assign(lastError_, std::nullopt, Property::lastError);
    notices.assign(soundNotice_, std::nullopt, Property::soundNotice);
    notices.assign(soundFallbacks_, std::vector<playback::SoundFallback>{}, Property::soundFallbacks);
    const playback::InstrumentLibrary library = currentLibrary();
    engine_->setLibrary(library);
    sketch::Performance performance = library.performance(song);
    double start = 0;
    if (fromBar) {
        start = performance.startSeconds(*fromBar).value_or(0);
    }
    notices.assign(loadingNotice_, loadingText(engine_->soundsStillLoading(performance.notes)), Property::loadingNotice);
    TaskHandle task;
    prepareTask = task;
    // The preparation holds the controller until the engine's preparation ends.
    engine_->prepare(performance, [self = shared_from_this(), generation, performance, start](std::exception_ptr error) {
                         if (self->generation_ != generation) {
                             return;
                         }
                         self->notices.assign(self->loadingNotice_, std::nullopt, Property::loadingNotice);
                         if (error) {
                             self->notices.assign(self->lastError_, failureText(error), Property::lastError);
                             self->notices.assign(self->state_, State::stopped, Property::state);
                             return;
                         }
                         self->engine_->setGains(self->trackGains(performance));
                         try {
                             self->engine_->start(start);
                         } catch (...) {
                             self->notices.assign(self->lastError_, failureText(std::current_exception()),
                                                  Property::lastError);
                             self->notices.assign(self->state_, State::stopped, Property::state);
                             return;
                         }
                         self->takeOverFallbacks();
                         self->performance_ = performance;
                         self->notices.assign(self->current_, performance.mark(start), Property::current);
                         self->notices.assign(self->elapsedSecond_, wholeSeconds(start), Property::elapsedSecond);
                         self->notices.assign(self->state_, State::playing, Property::state);
                         self->startPoll();
                     });
}

void PlaybackController::stop() {
    ++generation_;
    cancelTasks();
    notices.assign(loadingNotice_, std::nullopt, Property::loadingNotice);
    engine_->pause();
    performance_.reset();
    notices.assign(state_, State::stopped, Property::state);
    notices.assign(current_, std::nullopt, Property::current);
    notices.assign(elapsedSecond_, std::int64_t{0}, Property::elapsedSecond);
    notices.assign(soundNotice_, std::nullopt, Property::soundNotice);
    notices.assign(soundFallbacks_, std::vector<playback::SoundFallback>{}, Property::soundFallbacks);
}

void PlaybackController::warmUp(const sketch::Song& song) {
    const playback::InstrumentLibrary library = currentLibrary();
    engine_->setLibrary(library);
    engine_->prepareSamplePrograms(library.performance(song).notes);
}

void PlaybackController::shutDown() {
    stop();
    engine_->releaseAllHeld();
    engine_->stopClick();
    engine_->tearDown();
}

// --- The playhead ---

void PlaybackController::startPoll() {
    if (pollTask) {
        pollTask->cancel();
    }
    if (pollTimer) {
        pollTimer->cancel();
    }
    TaskHandle task;
    pollTask = task;
    schedulePollTick(task);
}

void PlaybackController::schedulePollTick(const TaskHandle& task) {
    if (task.isCancelled()) {
        return;
    }
    std::weak_ptr<PlaybackController> weak = weak_from_this();
    pollTimer = runtime.clock->after(clockSeconds(pollInterval_), [weak, task] {
        auto self = weak.lock();
        if (!self || task.isCancelled()) {
            return;
        }
        self->pollStep();
        self->schedulePollTick(task);
    });
}

void PlaybackController::pollStep() {
    if (state_ != State::playing || !performance_) {
        return;
    }
    const double position = engine_->currentTime();
    if (position >= performance_->duration) {
        stop();
        return;
    }
    updateCurrent(performance_->mark(position));
    notices.assign(elapsedSecond_, wholeSeconds(position), Property::elapsedSecond);
}

void PlaybackController::updateCurrent(const std::optional<sketch::PlayheadMark>& mark) {
    const bool replaces = current_.has_value() != mark.has_value() ||
                          (mark && (mark->printed != current_->printed || mark->pass != current_->pass ||
                                    mark->playedIndex != current_->playedIndex));
    if (replaces) {
        notices.assignAlways(current_, mark, Property::current);
    }
}

// --- Following the document while playing ---

void PlaybackController::songChanged(const sketch::Song& song) {
    if (state_ != State::playing) {
        return;
    }
    if (debounceTask) {
        debounceTask->cancel();
    }
    const std::int64_t generation = generation_;
    TaskHandle task;
    debounceTask = task;
    std::weak_ptr<PlaybackController> weak = weak_from_this();
    if (debounceTimer) {
        debounceTimer->cancel();
    }
    debounceTimer = runtime.clock->after(clockSeconds(debounce_), [weak, song, generation, task] {
        auto self = weak.lock();
        if (!self || task.isCancelled()) {
            return;
        }
        self->rerender(song, generation, task);
    });
}

void PlaybackController::rerender(const sketch::Song& song, std::int64_t generation, const TaskHandle& task) {
    if (generation_ != generation || state_ != State::playing || !current_) {
        return;
    }
    const sketch::PlayheadMark was = *current_;
    const double t0 = engine_->currentTime();
    const playback::InstrumentLibrary library = currentLibrary();
    std::weak_ptr<PlaybackController> weak = weak_from_this();
    // A re-render overtaken by a stop, a new start or a later change of the document drops
    // its result without a word.
    const auto overtaken = [generation, task](const PlaybackController& self) {
        return self.generation_ != generation || task.isCancelled();
    };
    runOffMain(
        runtime, [library, song] { return library.performance(song); },
        [weak, library, was, t0, task, overtaken](Attempt<sketch::Performance> built) {
            auto self = weak.lock();
            if (!self || overtaken(*self) || self->state_ != State::playing || !built.value) {
                return;
            }
            const sketch::Performance performance = std::move(*built.value);
            const sketch::PlayheadMark* found = nullptr;
            for (const auto& mark : performance.timeline) {
                if (mark.printed == was.printed && mark.pass == was.pass) {
                    found = &mark;
                    break;
                }
            }
            if (!found) {
                for (const auto& mark : performance.timeline) {
                    if (mark.printed == was.printed) {
                        found = &mark;
                        break;
                    }
                }
            }
            const double position =
                found ? found->startSeconds +
                            std::min(found->durationSeconds * 0.99, std::max(0.0, t0 - was.startSeconds))
                      : t0;
            const auto fail = [overtaken](PlaybackController& controller, const std::exception_ptr& error) {
                if (overtaken(controller)) {
                    return;
                }
                controller.notices.assign(controller.lastError_, failureText(error), Property::lastError);
                controller.stop();
            };
            self->engine_->setLibrary(library);
            self->engine_->prepare(
                performance,
                [weak, performance, position, t0, task, overtaken, fail](std::exception_ptr error) {
                    auto controller = weak.lock();
                    if (!controller || overtaken(*controller)) {
                        return;
                    }
                    if (error) {
                        fail(*controller, error);
                        return;
                    }
                    controller->engine_->setGains(controller->trackGains(performance));
                    controller->engine_->reschedule(
                        position - t0, [weak, performance, overtaken, fail](std::exception_ptr failed) {
                            auto rescheduled = weak.lock();
                            if (!rescheduled || overtaken(*rescheduled)) {
                                return;
                            }
                            if (failed) {
                                fail(*rescheduled, failed);
                                return;
                            }
                            rescheduled->takeOverFallbacks();
                            rescheduled->performance_ = performance;
                            rescheduled->updateCurrent(performance.mark(rescheduled->engine_->currentTime()));
                        });
                });
        });
}

// --- Auditioning ---

void PlaybackController::audition(const std::vector<sketch::PerformedNote>& notes) {
    if (state_ != State::stopped) {
        return;
    }
    engine_->setLibrary(currentLibrary());
    engine_->audition(notes);
}

std::optional<playback::HeldNote> PlaybackController::hold(const std::vector<sketch::PerformedNote>& notes,
                                                        bool uncapped) {
    if (state_ != State::stopped) {
        return std::nullopt;
    }
    engine_->setLibrary(currentLibrary());
    return engine_->holdNotes(notes, uncapped);
}

void PlaybackController::release(playback::HeldNote held) { engine_->release(held); }

void PlaybackController::releaseAll() { engine_->releaseAllHeld(); }

void PlaybackController::stopPlayback() {
    if (state_ != State::stopped) {
        stop();
    }
}

void PlaybackController::startClick(std::int64_t beatsPerBar, std::int64_t accent, double delay, double beatLength) {
    if (state_ != State::stopped) {
        return;
    }
    engine_->setLibrary(currentLibrary());
    // The second value places the first beat in its bar (0 is a downbeat).
    engine_->startClick(sketch::HeldQuantiser::ClickBeats{delay, beatLength, beatsPerBar, accent});
}

void PlaybackController::stopClick() { engine_->stopClick(); }

} // namespace ondrel::engine

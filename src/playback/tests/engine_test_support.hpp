#pragma once

// An engine over a fake output and the manual main loop, and a few performances.

#include "playback/playback_engine.hpp"
#include "ports/in_memory/manual_main_loop.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ondrel::playback {

class FakeOutput final : public PlaybackOutput {
public:
    double rate = 44100;
    int starts = 0;
    int stops = 0;
    int invalidations = 0;
    std::shared_ptr<RenderBox> box;

    double sampleRate() override { return rate; }
    void start(std::shared_ptr<RenderBox> pulled) override {
        ++starts;
        box = std::move(pulled);
    }
    void stop() override { ++stops; }
    void invalidate() override { ++invalidations; }
};

struct EngineRig {
    std::shared_ptr<ports::ManualMainQueue> queue = std::make_shared<ports::ManualMainQueue>();
    std::shared_ptr<ports::ManualClock> clock = std::make_shared<ports::ManualClock>();
    std::shared_ptr<ports::ManualWorkRunner> runner = std::make_shared<ports::ManualWorkRunner>();
    std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();

    PlaybackEngine::Ports ports() const { return {queue, clock, runner}; }
    std::shared_ptr<PlaybackEngine> realtime() const { return PlaybackEngine::make(output, ports()); }
    std::shared_ptr<PlaybackEngine> offline(double rate = 44100) const {
        return PlaybackEngine::make(PlaybackEngine::Mode::offlineAt(rate), ports());
    }

    // Runs loads and their continuations until nothing is pending.
    void settle() const {
        while (runner->runPending() + queue->runPending() > 0) {
        }
    }

    // Prepares and waits; the error of preparing, rethrown.
    void prepare(PlaybackEngine& engine, sketch::Performance performance) const {
        std::exception_ptr failure;
        bool finished = false;
        engine.prepare(std::move(performance), [&](std::exception_ptr error) {
            failure = error;
            finished = true;
        });
        settle();
        if (!finished) throw std::logic_error("the preparation did not finish");
        if (failure) std::rethrow_exception(failure);
    }
};

inline sketch::PerformedNote engineNote(const std::string& track, const char* sound, double start, double duration,
                                        double cents = 6000, sketch::TrackKind kind = sketch::TrackKind::notes,
                                        sketch::Articulation articulation = sketch::Articulation::none) {
    return sketch::PerformedNote(track, track, kind, sketch::Instrument(std::string(sound), kind), start, duration, cents, 100,
                                 articulation);
}

inline sketch::Performance performanceOf(std::vector<sketch::PerformedNote> notes, double duration = 10) {
    sketch::Performance performance;
    performance.notes = std::move(notes);
    performance.duration = duration;
    return performance;
}

// A library that plays the looped-sines fixture bank for every instrument, the kit included.
inline InstrumentLibrary sineLibrary(Room room = Room::off, double release = 0.2) {
    LibraryStore store = LibraryStore::builtIn();
    store.entry = [release](const sketch::Instrument&) -> std::optional<LibraryStore::Entry> {
        SoundSource source;
        source.bankFile = std::filesystem::path(ONDREL_TEST_FIXTURES) / "looped-sines.sf2";
        source.releaseSeconds = release;
        source.dynamicLoading = false;
        source.bundledPath = "fixtures/looped-sines.sf2";
        return LibraryStore::Entry::chosen(source);
    };
    store.room = room;
    return InstrumentLibrary(store);
}

} // namespace ondrel::playback

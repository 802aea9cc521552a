#include "engine/playback/memory_pressure_responder.hpp"
#include "engine/playback/midi_input_service.hpp"
#include "engine/playback/port_playback_output.hpp"
#include "engine/session/parse_errors.hpp"
#include "ports/in_memory/in_memory_audio_output.hpp"
#include "ports/in_memory/in_memory_midi_source.hpp"
#include "ports/in_memory/in_memory_notices.hpp"
#include "session_harness.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace ondrel::engine {
namespace {

using namespace std::chrono_literals;

// A render box over a synthesizer of its own, noting the frames of every render step.
std::shared_ptr<playback::RenderBox> notingBox(double rate, std::vector<std::int64_t>& steps) {
    auto box = std::make_shared<playback::RenderBox>(
        playback::FluidSynthesizer::make(1, playback::RenderBox::blockFrames, std::nullopt, nullptr, rate));
    box->stepObserver = [&steps](std::int64_t frames) { steps.push_back(frames); };
    return box;
}

// An output port that notes the rate it is asked to pull at.
class RateNotingOutput : public ports::InMemoryAudioOutput {
public:
    RateNotingOutput() : InMemoryAudioOutput(48000) {}
    void start(ports::AudioPullCallback pull, double rate) override {
        requestedRate = rate;
        InMemoryAudioOutput::start(std::move(pull), rate);
    }
    double requestedRate = 0;
};

TEST(PortPlaybackOutput, ForwardsToThePortAndPullsFromTheBox) {
    auto port = std::make_shared<RateNotingOutput>();
    PortPlaybackOutput output(port);
    EXPECT_EQ(output.sampleRate(), 48000);
    std::vector<std::int64_t> firstSteps;
    auto first = notingBox(44100, firstSteps);
    output.start(first);
    EXPECT_EQ(port->requestedRate, 44100);
    EXPECT_EQ(port->renderOnce(3).left, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(firstSteps, std::vector<std::int64_t>{3});

    // A second box replaces the first, which the port then lets go of.
    std::weak_ptr<playback::RenderBox> weakFirst = first;
    first.reset();
    std::vector<std::int64_t> secondSteps;
    output.start(notingBox(22050, secondSteps));
    EXPECT_TRUE(weakFirst.expired());
    EXPECT_EQ(port->requestedRate, 22050);
    port->renderOnce(1);
    EXPECT_EQ(secondSteps, std::vector<std::int64_t>{1});
    EXPECT_EQ(firstSteps.size(), 1U);
    output.stop();
    EXPECT_FALSE(port->isRunning());
    output.invalidate();
    EXPECT_EQ(port->renderOnce(2).left, (std::vector<float>{0, 0}));
    EXPECT_EQ(secondSteps.size(), 1U);
    std::vector<std::int64_t> thirdSteps;
    output.start(notingBox(44100, thirdSteps));
    EXPECT_TRUE(port->isRunning());
}

class NotingReceiver : public MIDIReceiving {
public:
    explicit NotingReceiver(bool receiving) : receiving(receiving) {}
    bool isReceiving() const override { return receiving; }
    void receive(const sketch::MIDIEvent& event) override { events.push_back(event); }
    void inputChanged() override { ++changes; }

    bool receiving;
    std::vector<sketch::MIDIEvent> events;
    int changes = 0;
};

sketch::MIDIEvent noteFrom(std::int32_t source) {
    return sketch::MIDIEvent{sketch::MIDIEvent::Kind::noteOn, 60, 90, 0, source};
}

TEST(MIDIInputService, DeliversToTheFirstReceivingReceiver) {
    auto port = std::make_shared<ports::InMemoryMIDISource>(std::vector<ports::MIDISourceInfo>{{7, "Keys"}, {9, "Pads"}});
    auto service = MIDIInputService::make(port, true, std::nullopt, std::nullopt);
    service->start();
    EXPECT_TRUE(port->isStarted());
    EXPECT_EQ(service->sources().size(), 2U);
    auto away = std::make_shared<NotingReceiver>(false);
    auto first = std::make_shared<NotingReceiver>(true);
    auto second = std::make_shared<NotingReceiver>(true);
    service->registerReceiver(away);
    service->registerReceiver(first);
    service->registerReceiver(second);
    port->send(noteFrom(7));
    port->send(noteFrom(9));
    EXPECT_EQ(first->events.size(), 2U);
    EXPECT_TRUE(second->events.empty());

    // Registering again moves a receiver to the end, once.
    service->registerReceiver(first);
    EXPECT_EQ(service->receiverCount(), 3U);
    port->send(noteFrom(7));
    EXPECT_EQ(second->events.size(), 1U);

    // Switching off tells every live receiver once; the same value tells nobody.
    second.reset();
    service->setEnabled(true);
    EXPECT_EQ(first->changes, 0);
    service->setEnabled(false);
    EXPECT_EQ(first->changes, 1);
    EXPECT_EQ(away->changes, 1);
    port->send(noteFrom(7));
    EXPECT_EQ(first->events.size(), 2U);
    service->unregisterReceiver(away);
    EXPECT_EQ(service->receiverCount(), 1U);

    // A second start installs nothing new; stopping tells the receivers.
    service->start();
    service->stop();
    EXPECT_FALSE(port->isStarted());
    EXPECT_FALSE(port->eventHandler);
    EXPECT_EQ(first->changes, 2);
}

TEST(MIDIInputService, TheChosenSourceFiltersAndKeepsItsName) {
    auto port = std::make_shared<ports::InMemoryMIDISource>(std::vector<ports::MIDISourceInfo>{{7, "Keys"}});
    auto service = MIDIInputService::make(port, true, 9, std::string("Pads"));
    service->start();
    auto receiver = std::make_shared<NotingReceiver>(true);
    service->registerReceiver(receiver);
    // The chosen source is absent: every event is dropped and its name kept.
    EXPECT_TRUE(service->selectedSourceIsMissing());
    EXPECT_EQ(service->selectedSourceName(), "Pads");
    port->send(noteFrom(7));
    EXPECT_TRUE(receiver->events.empty());

    port->addSource(9, "Pads MkII");
    EXPECT_FALSE(service->selectedSourceIsMissing());
    EXPECT_EQ(service->selectedSourceName(), "Pads MkII");
    port->send(noteFrom(9));
    EXPECT_EQ(receiver->events.size(), 1U);

    service->setSelectedSourceID(std::nullopt);
    EXPECT_EQ(receiver->changes, 1);
    port->removeSource(9);
    EXPECT_EQ(service->selectedSourceName(), std::nullopt);
    EXPECT_FALSE(service->selectedSourceIsMissing());
    port->removeSource(7);
    EXPECT_TRUE(service->hasNoSources());
}

// A main queue whose test waits for work that another thread posts.
class WaitingMainQueue : public ports::MainQueue {
public:
    void post(std::function<void()> job) override {
        {
            std::lock_guard guard(lock);
            jobs.push_back(std::move(job));
        }
        arrived.notify_all();
    }
    // Waits at most `limit` for a job, then runs it; false when none came.
    bool waitAndRunOne(std::chrono::nanoseconds limit) {
        std::function<void()> job;
        {
            std::unique_lock guard(lock);
            if (!arrived.wait_for(guard, limit, [this] { return !jobs.empty(); })) {
                return false;
            }
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
        return true;
    }

private:
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<std::function<void()>> jobs;
};

// A runtime whose main queue a test waits on, and a memory-pressure source.
struct PressureBench {
    PressureBench() { runtime.main = waiting; }

    ManualRuntime manual;
    std::shared_ptr<WaitingMainQueue> waiting = std::make_shared<WaitingMainQueue>();
    Runtime runtime = manual.runtime();
    ports::InMemoryMemoryPressure pressure;
};

TEST(MemoryPressureResponder, DropsUnusedProgramsOnEveryNotice) {
    PressureBench bench;
    const std::shared_ptr<WaitingMainQueue>& waiting = bench.waiting;
    ports::InMemoryMemoryPressure& pressure = bench.pressure;
    std::vector<std::int64_t> drops{3, 0};
    std::size_t asked = 0;
    auto responder = MemoryPressureResponder::make(bench.runtime, pressure, [&] {
        return asked < drops.size() ? drops[asked++] : 0;
    });
    std::vector<std::int64_t> answers;
    responder->onAnswer = [&](std::int64_t dropped) { answers.push_back(dropped); };
    ASSERT_EQ(pressure.listenerCount(), 1U);
    pressure.signal();
    pressure.signal();
    ASSERT_TRUE(waiting->waitAndRunOne(10s));
    ASSERT_TRUE(waiting->waitAndRunOne(10s));
    EXPECT_EQ(answers, (std::vector<std::int64_t>{3, 0}));
    EXPECT_EQ(responder->reports(), 2);
    EXPECT_EQ(responder->lastDropped(), 0);

    responder->stop();
    EXPECT_EQ(pressure.listenerCount(), 0U);
    pressure.signal();
    EXPECT_FALSE(waiting->waitAndRunOne(0s));
    EXPECT_EQ(responder->reports(), 2);
    EXPECT_EQ(asked, 2U);
}

TEST(MemoryPressureResponder, AsksTheSampleProgramCache) {
    PressureBench bench;
    auto responder =
        MemoryPressureResponder::make(bench.runtime, bench.pressure, std::make_shared<playback::SFZProgramCache>(1 << 20));
    bench.pressure.signal();
    ASSERT_TRUE(bench.waiting->waitAndRunOne(10s));
    EXPECT_EQ(responder->reports(), 1);
    EXPECT_EQ(responder->lastDropped(), 0);
}

TEST(ParseErrors, OnlyErrorsCount) {
    sketch::ParseResult parse("");
    EXPECT_FALSE(hasErrors(parse));
    const auto finding = [](sketch::Severity severity) {
        return sketch::Finding(1, std::nullopt, "x", severity, sketch::FindingCode::syntax);
    };
    parse.findings = {finding(sketch::Severity::warning), finding(sketch::Severity::info)};
    EXPECT_FALSE(hasErrors(parse));
    parse.findings.insert(parse.findings.begin() + 1, finding(sketch::Severity::error));
    EXPECT_TRUE(hasErrors(parse));
}

} // namespace
} // namespace ondrel::engine

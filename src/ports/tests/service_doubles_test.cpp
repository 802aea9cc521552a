#include "ports/cancellation.hpp"
#include "ports/in_memory/in_memory_audio_output.hpp"
#include "ports/in_memory/in_memory_midi_source.hpp"
#include "ports/in_memory/in_memory_notices.hpp"
#include "ports/in_memory/path_file_references.hpp"
#include "ports/in_memory/stub_confined_process.hpp"
#include "ports/platform.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace ondrel::ports {
namespace {

using namespace std::chrono_literals;

ConfinedRunRequest engravingRequest(std::vector<std::string> arguments, Environment environment) {
    return ConfinedRunRequest("/opt/kestrun", std::move(arguments), "/tmp/run", {"/songs"}, {}, {},
                              ConfinedRunRequest::Purpose::engraving, std::move(environment));
}

TEST(ConfinedRunRecords, EqualityAndDescriptions) {
    Environment filledOneWay;
    filledOneWay["A"] = "1";
    filledOneWay["B"] = "2";
    Environment filledOtherWay;
    filledOtherWay["B"] = "2";
    filledOtherWay["A"] = "1";
    EXPECT_EQ(engravingRequest({"-o", "x"}, filledOneWay),
              engravingRequest({"-o", "x"}, filledOtherWay));
    EXPECT_NE(engravingRequest({"-o", "x"}, filledOneWay),
              engravingRequest({"x", "-o"}, filledOneWay));
    ConfinedRunRequest limited = engravingRequest({}, {});
    EXPECT_FALSE(limited.timeLimit.has_value());
    limited.timeLimit = 5s;
    EXPECT_NE(limited, engravingRequest({}, {}));

    const ConfinedRunTimeout shortRun(1s);
    const ConfinedRunTimeout longRun(3600s);
    EXPECT_EQ(shortRun.description(), "The program ran out of time and was stopped.");
    EXPECT_EQ(longRun.description(), shortRun.description());
    EXPECT_NE(shortRun, longRun);
    EXPECT_EQ(ConfinedProcessRefusal("No.").description(), "No.");
    EXPECT_EQ((ConfinedRunResult{1, "x"}), (ConfinedRunResult{1, "x"}));
    EXPECT_NE((ConfinedRunResult{1, "x"}), (ConfinedRunResult{0, "x"}));
}

TEST(StubConfinedProcess, RefusesWithoutRecordingUntilTheRefusalIsCleared) {
    StubConfinedProcess stub({0, "done"});
    const ConfinedRunRequest request = engravingRequest({"--version"}, {});
    stub.setRefusal(ConfinedProcessRefusal("Not here."));
    EXPECT_THROW(stub.run(request, {}), ConfinedProcessRefusal);
    EXPECT_THROW(stub.run(request, {}), ConfinedProcessRefusal);
    EXPECT_TRUE(stub.requests().empty());

    stub.setRefusal(std::nullopt);
    EXPECT_EQ(stub.run(request, {}), (ConfinedRunResult{0, "done"}));
    EXPECT_EQ(stub.requests(), std::vector<ConfinedRunRequest>{request});
}

TEST(StubConfinedProcess, ResponderAnswersOrFailsInPlaceOfTheFixedResult) {
    StubConfinedProcess stub({0, ""});
    stub.setRespond([](const ConfinedRunRequest& request) {
        if (request.arguments.empty()) {
            throw ConfinedRunTimeout(2s);
        }
        return ConfinedRunResult{3, request.arguments.front()};
    });
    EXPECT_EQ(stub.run(engravingRequest({"hello"}, {}), {}), (ConfinedRunResult{3, "hello"}));
    EXPECT_THROW(stub.run(engravingRequest({}, {}), {}), ConfinedRunTimeout);
    EXPECT_EQ(stub.requests().size(), 2u);
    stub.setRespond(nullptr);
    stub.setResult({7, "fixed"});
    EXPECT_EQ(stub.run(engravingRequest({"x"}, {}), {}), (ConfinedRunResult{7, "fixed"}));
}

TEST(StubConfinedProcess, RecordsRunsFromSeveralThreads) {
    StubConfinedProcess stub({0, ""});
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                stub.run(engravingRequest({}, {}), {});
            }
        });
    }
    threads.clear();
    EXPECT_EQ(stub.requests().size(), 200u);
}

TEST(InMemoryMemoryPressure, EveryOpenStreamHearsEveryNotice) {
    InMemoryMemoryPressure pressure;
    auto first = pressure.events();
    auto second = pressure.events();
    EXPECT_EQ(pressure.listenerCount(), 2u);
    pressure.signal();
    pressure.signal();
    for (auto* stream : {&first, &second}) {
        EXPECT_TRUE(stream->tryNext().has_value());
        EXPECT_TRUE(stream->tryNext().has_value());
        EXPECT_FALSE(stream->tryNext().has_value());
    }

    first.cancel();
    EXPECT_EQ(pressure.listenerCount(), 1u);
    {
        auto third = pressure.events();
        EXPECT_EQ(pressure.listenerCount(), 2u);
    }
    EXPECT_EQ(pressure.listenerCount(), 1u) << "a dropped stream unregisters";
    pressure.signal();
    EXPECT_FALSE(first.tryNext().has_value());
    EXPECT_TRUE(second.tryNext().has_value());
}

TEST(InMemoryMemoryPressure, StreamOutlivingItsPortEndsQuietly) {
    std::optional<AsyncStream<MemoryPressureNotice>> stream;
    {
        InMemoryMemoryPressure pressure;
        stream.emplace(pressure.events());
    }
    stream->cancel();
    EXPECT_FALSE(stream->tryNext().has_value());

    NeverMemoryPressure never;
    auto quiet = never.events();
    EXPECT_FALSE(quiet.tryNext().has_value());
}

TEST(InMemoryMemoryPressure, WaitingConsumerWakesForANoticeOrItsStop) {
    InMemoryMemoryPressure pressure;
    auto stream = pressure.events();
    std::jthread signaller([&] { pressure.signal(); });
    EXPECT_TRUE(stream.next().has_value());

    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(stream.next(stop.get_token()).has_value());
}

TEST(InMemoryReachability, StreamsBeginWithTheCurrentStateAndFollowChanges) {
    InMemoryReachability reachability(true);
    auto updates = reachability.updates();
    EXPECT_EQ(updates.tryNext(), true);
    EXPECT_EQ(updates.tryNext(), std::nullopt) << "an unchanged state yields once";

    reachability.setOnline(true);
    EXPECT_EQ(updates.tryNext(), std::nullopt);
    reachability.setOnline(false);
    EXPECT_FALSE(reachability.isOnline());
    EXPECT_EQ(updates.tryNext(), false);

    auto later = reachability.updates();
    EXPECT_EQ(later.tryNext(), false);
    reachability.setOnline(true);
    EXPECT_EQ(updates.tryNext(), true);
    EXPECT_EQ(later.tryNext(), true);

    AlwaysOnlineReachability always;
    auto once = always.updates();
    EXPECT_TRUE(always.isOnline());
    EXPECT_EQ(once.tryNext(), true);
    EXPECT_EQ(once.tryNext(), std::nullopt);
}

std::vector<std::uint8_t> utf8Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(PathFileReferences, MakesAndResolvesPathReferences) {
    PathFileReferences references;
    const auto reference = references.makeReference(URL::fileURL("/music/./takes/../song.sketch"));
    EXPECT_EQ(reference, utf8Bytes("/music/song.sketch"));
    EXPECT_EQ(references.resolveReference(reference), URL::fileURL("/music/song.sketch"));

    const auto web = URL::make("https://example.org/song.sketch");
    ASSERT_TRUE(web.has_value());
    EXPECT_THROW(references.makeReference(*web), FileReferenceError);
    try {
        references.makeReference(*web);
    } catch (const FileReferenceError& error) {
        EXPECT_EQ(error, FileReferenceError::cannotMake());
    }

    struct Case {
        std::vector<std::uint8_t> bytes;
        bool resolves;
    };
    const Case cases[] = {
        {utf8Bytes("songs/a.sketch"), false}, // relative, no colon
        {utf8Bytes(""), false},
        {{0x2F, 0xFF, 0x61}, false}, // not UTF-8
        {utf8Bytes("/abs/a.sketch"), true},
        {utf8Bytes("c:notes"), true},
    };
    for (const Case& c : cases) {
        if (c.resolves) {
            EXPECT_TRUE(references.resolveReference(c.bytes).isFileURL());
        } else {
            try {
                references.resolveReference(c.bytes);
                ADD_FAILURE() << "resolved " << std::string(c.bytes.begin(), c.bytes.end());
            } catch (const FileReferenceError& error) {
                EXPECT_EQ(error, FileReferenceError::cannotResolve());
            }
        }
    }
}

TEST(URL, FileAndWebForms) {
    const URL spaced = URL::fileURL("/My Songs/a#1.sketch");
    EXPECT_EQ(spaced.absoluteString(), "file:///My%20Songs/a%231.sketch");
    EXPECT_EQ(URL::make(spaced.absoluteString()), spaced);
    EXPECT_EQ(URL::make("no scheme here"), std::nullopt);
    EXPECT_FALSE(URL::make("https://example.org/x")->isFileURL());
    EXPECT_EQ(URL::make("https://example.org/x")->absoluteString(), "https://example.org/x");
}

TEST(Platform, InMemorySetSharesItsMembersBetweenCopies) {
    auto output = std::make_shared<InMemoryAudioOutput>(44100);
    auto midi = std::make_shared<InMemoryMIDISource>();
    auto process = std::make_shared<StubConfinedProcess>(ConfinedRunResult{0, ""});
    auto reachability = std::make_shared<InMemoryReachability>(false);
    auto pressure = std::make_shared<InMemoryMemoryPressure>();
    const Platform platform = Platform::inMemory(output, midi, process, reachability, pressure);
    const Platform copy = platform;

    EXPECT_EQ(copy.audioOutput.get(), output.get());
    EXPECT_EQ(copy.midiInput.get(), midi.get());
    EXPECT_EQ(copy.confinedProcess.get(), process.get());
    EXPECT_EQ(copy.reachability.get(), reachability.get());
    EXPECT_EQ(copy.memoryPressure.get(), pressure.get());
    ASSERT_NE(copy.fileReferences, nullptr);
    EXPECT_EQ(copy.fileReferences.get(), platform.fileReferences.get());
    EXPECT_EQ(copy.fileReferences->makeReference(URL::fileURL("/a")), utf8Bytes("/a"));
}

} // namespace
} // namespace ondrel::ports

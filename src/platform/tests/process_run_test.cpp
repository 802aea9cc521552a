#include "platform/sandbox_support.hpp"
#include "platform_test_support.hpp"
#include "ports/cancellation.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <system_error>
#include <thread>

namespace ondrel::platform {
namespace {

using testing::ScratchFolder;
using testing::writeTestScript;

// Blocks until the script named in `fifo` says it is ready, then asks it to stop: no sleeping.
std::jthread stopWhenReady(const std::filesystem::path& fifo, std::stop_source stop) {
    return std::jthread([fifo, stop]() mutable {
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        char byte = 0;
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t got = ::read(fd, &byte, 1);
            ::close(fd);
        }
        stop.request_stop();
    });
}

TEST(ProcessRunning, CombinedOutputInOrderWithNullInput) {
    ScratchFolder scratch;
    const auto script = writeTestScript(
        scratch / "speak.sh",
        "echo first >&2\necho second\nif read line; then echo got; else echo eof; fi\n"
        "printf 'bad \\377 byte\\n'\npwd\necho \"$ONLY\" \"${HOME:-nohome}\"\nexit 3\n");
    const ProcessOutcome outcome =
        SandboxSupport::runProcess(script, {}, ports::Environment{{"ONLY", "this"}}, scratch.path());
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.output, "first\nsecond\neof\nbad \xEF\xBF\xBD byte\n" + scratch.path().native() +
                                  "\nthis nohome\n");
}

TEST(ProcessRunning, LaunchFailureAndCancellationBeforeTheLaunch) {
    ScratchFolder scratch;
    EXPECT_THROW(SandboxSupport::runProcess(scratch / "absent", {}, std::nullopt, std::nullopt),
                 std::system_error);

    const auto marker = scratch / "ran";
    const auto script = writeTestScript(scratch / "mark.sh", "touch '" + marker.native() + "'\n");
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(SandboxSupport::runProcess(script, {}, std::nullopt, std::nullopt, stop.get_token()),
                 ports::CancellationError);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "nothing was launched";
}

TEST(ProcessRunning, StoppingTerminatesAndAnswersTheOutputSoFar) {
    ScratchFolder scratch;
    const auto fifo = scratch / "ready";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto script = writeTestScript(
        scratch / "wait.sh", "echo started\necho > '" + fifo.native() + "'\nexec sleep 60\n");
    std::stop_source stop;
    auto stopper = stopWhenReady(fifo, stop);
    const auto begun = std::chrono::steady_clock::now();
    const ProcessOutcome outcome =
        SandboxSupport::runProcess(script, {}, std::nullopt, std::nullopt, stop.get_token());
    EXPECT_EQ(outcome.status, SIGTERM);
    EXPECT_EQ(outcome.output, "started\n");
    EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(1));
}

TEST(ProcessRunning, ProgramIgnoringTheTerminateRequestIsKilledAfterTheGrace) {
    ScratchFolder scratch;
    const auto fifo = scratch / "ready";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto script = writeTestScript(
        scratch / "stubborn.sh",
        "trap '' TERM\necho > '" + fifo.native() + "'\nexec sleep 60\n");
    std::stop_source stop;
    auto stopper = stopWhenReady(fifo, stop);
    const auto begun = std::chrono::steady_clock::now();
    const ProcessOutcome outcome =
        SandboxSupport::runProcess(script, {}, std::nullopt, std::nullopt, stop.get_token());
    const auto took = std::chrono::steady_clock::now() - begun;
    EXPECT_EQ(outcome.status, SIGKILL);
    EXPECT_GE(took, SandboxSupport::killGrace);
    EXPECT_LT(took, SandboxSupport::killGrace + std::chrono::seconds(2));
}

TEST(ProcessRunning, OutputBeyondTheLimitIsDroppedWithANote) {
    ScratchFolder scratch;
    const std::size_t extra = 1000;
    const auto script = writeTestScript(
        scratch / "flood.sh",
        "head -c " + std::to_string(SandboxSupport::outputLimit + extra) + " /dev/zero | tr '\\0' a\n");
    const ProcessOutcome outcome = SandboxSupport::runProcess(script, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(outcome.status, 0);
    ASSERT_GT(outcome.output.size(), SandboxSupport::outputLimit);
    EXPECT_EQ(outcome.output.find_first_not_of('a'), SandboxSupport::outputLimit);
    EXPECT_EQ(outcome.output.substr(SandboxSupport::outputLimit),
              "\n[The program wrote more than 16 MiB; the last 1000 bytes were dropped.]\n");
}

} // namespace
} // namespace ondrel::platform

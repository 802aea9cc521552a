#include "engrave/engraver_location.hpp"
#include "platform/engraver_host.hpp"
#include "platform/reader_sandbox.hpp"
#include "platform/sandbox_confined_process.hpp"
#include "platform/sandbox_support.hpp"
#include "platform/platform_resources.hpp"
#include "platform_test_support.hpp"
#include "ports/cancellation.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace ondrel::platform {
namespace {

using namespace std::chrono_literals;
using ports::ConfinedProcessRefusal;
using ports::ConfinedRunRequest;
using testing::ScratchFolder;
using testing::readTestFile;
using testing::writeTestFile;
using testing::writeTestScript;

const std::string missingEngraver =
    "Ondrel runs only its own engraver on a file's code, and it is missing from this copy of Ondrel.";

// An engraver install and a run folder in a scratch folder, with the port that knows the
// engraver. `helperBody` is the engraver: a shell script.
struct ConfinedFixture {
    ScratchFolder scratch;
    EngraverSandbox::Helper helper;
    std::filesystem::path run = scratch / "run";
    SandboxConfinedProcess port;

    explicit ConfinedFixture(const std::string& helperBody)
        : helper{writeTestScript(scratch / "opt/bin/kestrun", helperBody), scratch / "opt/share/kestrun"},
          port(helper, EngraverSandbox::defaultProfile()) {
        writeTestFile(helper.dataFolder / "scm/vd.scm", "(define data 'here)\n");
        std::filesystem::create_directories(run);
    }

    ConfinedRunRequest request(std::vector<std::string> arguments = {},
                               std::vector<std::filesystem::path> includes = {},
                               ports::Environment environment = {}) const {
        return ConfinedRunRequest(helper.program, std::move(arguments), run, std::move(includes), {}, {},
                                  ConfinedRunRequest::Purpose::engraving, std::move(environment));
    }
};

// Whether this machine lets bubblewrap make namespaces; the reason when it does not.
std::optional<std::string> confinementUnavailable() {
    static const std::optional<std::string> reason = []() -> std::optional<std::string> {
        ConfinedFixture probe("echo ready\n");
        try {
            probe.port.run(probe.request(), {});
            return std::nullopt;
        } catch (const ConfinedProcessRefusal& refusal) {
            // Only a sandbox that could not be set up means the machine cannot confine runs;
            // any other refusal is a fault, and fails the tests.
            if (refusal.message.starts_with("The engraver's sandbox did not start: ")) {
                return refusal.message;
            }
            throw;
        }
    }();
    return reason;
}

#define SKIP_WITHOUT_CONFINEMENT()                                                                 \
    if (const auto reason = confinementUnavailable()) {                                            \
        GTEST_SKIP() << "bubblewrap cannot confine a run on this machine: " << *reason;            \
    }

TEST(ConfinedRuns, HelperWritesItsRunFolderAndReadsItsDataOnly) {
    SKIP_WITHOUT_CONFINEMENT();
    ScratchFolder outside;
    const std::string home = userHomeFolder();
    ConfinedFixture engraver(
        "cat \"$KESTRUN_DATADIR/scm/vd.scm\"\n"
        "echo made > \"$HOME/score.svg\" && echo wrote-run\n"
        "{ echo x > \"$KESTRUN_DATADIR/new\"; } 2>/dev/null || echo data-read-only\n"
        "{ echo x > '" + (outside / "escaped").native() + "'; } 2>/dev/null || echo outside-closed\n"
        "ls '" + home + "' >/dev/null 2>&1 || echo home-hidden\n"
        "ls /tmp | grep -c . || true\n");
    const auto result = engraver.port.run(engraver.request(), {});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.output, "(define data 'here)\nwrote-run\ndata-read-only\noutside-closed\nhome-hidden\n1\n");
    EXPECT_EQ(readTestFile(engraver.run / "score.svg"), "made\n");
    EXPECT_FALSE(std::filesystem::exists(engraver.helper.dataFolder / "new"));
    EXPECT_FALSE(std::filesystem::exists(outside / "escaped"));
}

TEST(ConfinedRuns, EnvironmentHoldsOnlyWhatWasPassed) {
    SKIP_WITHOUT_CONFINEMENT();
    ::setenv("ONDREL_TEST_SECRET", "leaked", 1);
    ConfinedFixture engraver("env | grep -v '^PWD=' | sort\n");
    const auto result = engraver.port.run(
        engraver.request({}, {}, {{"VDIMPORT_SCORE", "2"}, {"HOME", "/root"}}), {});
    ::unsetenv("ONDREL_TEST_SECRET");
    const std::string run = engraver.run.native();
    EXPECT_EQ(result.output, "HOME=" + run + "\nKESTRUN_DATADIR=" + engraver.helper.dataFolder.native() +
                                 "\nPATH=/usr/bin:/bin\nTMPDIR=" + run + "/\nVDIMPORT_SCORE=2\n");
}

TEST(ConfinedRuns, NoNetworkEvenOnLoopback) {
    SKIP_WITHOUT_CONFINEMENT();
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string port = std::to_string(ntohs(address.sin_port));

    ConfinedFixture engraver("bash -c 'echo hello > /dev/tcp/127.0.0.1/" + port +
                             "' 2>/dev/null && echo reached || echo unreachable\n");
    const auto result = engraver.port.run(engraver.request(), {});
    EXPECT_EQ(result.output, "unreachable\n");
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "nothing arrived";
    ::close(listener);
}

TEST(ConfinedRuns, SandboxThatCannotStartIsARefusal) {
    SKIP_WITHOUT_CONFINEMENT();
    ConfinedFixture engraver("echo 'said ondrel-sandbox: later'\nexit 1\n");
    EXPECT_EQ(engraver.port.run(engraver.request(), {}),
              (ports::ConfinedRunResult{1, "said ondrel-sandbox: later\n"}))
        << "the runner's prefix later in the output is an ordinary result";

    const auto loose = writeTestFile(engraver.scratch / "loose.sb",
                                     "(version 1)\n(deny default)\n(allow network-outbound)\n");
    const EngraverSandbox sandbox(engraver.helper, loose);
    try {
        sandbox.run(engraver.request(), {});
        ADD_FAILURE() << "a profile the runner cannot enforce ran";
    } catch (const ConfinedProcessRefusal& refusal) {
        EXPECT_EQ(refusal.message, "The engraver's sandbox did not start: ondrel-sandbox: the profile "
                                   "allows network-outbound, which this runner cannot grant");
    }
}

TEST(ConfinedRuns, SystemCallFilterAndNoNewPrivileges) {
    SKIP_WITHOUT_CONFINEMENT();
    ConfinedFixture engraver("grep -E '^(Seccomp|NoNewPrivs|CapEff):' /proc/self/status\n"
                             "unshare -U true 2>/dev/null && echo unshared || echo unshare-refused\n");
    const auto result = engraver.port.run(engraver.request(), {});
    EXPECT_NE(result.output.find("Seccomp:\t2"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("NoNewPrivs:\t1"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("CapEff:\t0000000000000000"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("unshare-refused"), std::string::npos) << result.output;
}

TEST(ConfinedRuns, IncludeFoldersLendTheirViruDazaFilesOnly) {
    SKIP_WITHOUT_CONFINEMENT();
    ScratchFolder documents;
    const auto songs = documents / "My Songs";
    writeTestFile(songs / "main.vd", "main\n");
    writeTestFile(songs / "parts/horn.ivd", "horn\n");
    writeTestFile(songs / "diary.txt", "private\n");
    const std::string folder = songs.native();
    ConfinedFixture engraver("cat '" + folder + "/main.vd' '" + folder + "/parts/horn.ivd'\n"
                             "cat '" + folder + "/diary.txt' 2>/dev/null || echo diary-hidden\n"
                             "{ echo x >> '" + folder + "/main.vd'; } 2>/dev/null || echo include-read-only\n");
    const auto result = engraver.port.run(engraver.request({}, {songs}), {});
    EXPECT_EQ(result.output, "main\nhorn\ndiary-hidden\ninclude-read-only\n");
    EXPECT_EQ(readTestFile(songs / "main.vd"), "main\n");
}

TEST(ConfinedRuns, VersionQueryRunsConfinedAndKeepsItsBanner) {
    SKIP_WITHOUT_CONFINEMENT();
    ConfinedFixture engraver("echo \"kestrun 0.1 ($1, ViruDaza 2.24.0)\"\necho \"${ONDREL_SECRET:-clean}\"\nexit 2\n");
    ::setenv("ONDREL_SECRET", "leaked", 1);
    const auto result = engraver.port.run(engraver.request({"--version"}), {});
    ::unsetenv("ONDREL_SECRET");
    EXPECT_EQ(result, (ports::ConfinedRunResult{2, "kestrun 0.1 (--version, ViruDaza 2.24.0)\nclean\n"}));
}

TEST(ConfinedRuns, EngraverThroughALinkRunsAndOtherProgramsAreRefused) {
    SKIP_WITHOUT_CONFINEMENT();
    ConfinedFixture engraver("echo \"$0\"\n");
    std::filesystem::create_symlink(engraver.helper.program, engraver.scratch / "kestrun-link");
    auto request = engraver.request();
    request.program = engraver.scratch / "kestrun-link";
    EXPECT_EQ(engraver.port.run(request, {}).output, engraver.helper.program.native() + "\n");

    request.program = writeTestScript(engraver.scratch / "opt/bin/other", "echo other\n");
    request.purpose = ConfinedRunRequest::Purpose::importReading;
    try {
        engraver.port.run(request, {});
        ADD_FAILURE() << "another program ran";
    } catch (const ConfinedProcessRefusal& refusal) {
        EXPECT_EQ(refusal.message, missingEngraver);
    }
}

TEST(ConfinedRuns, HangingHelperIsStoppedAtItsTimeLimit) {
    SKIP_WITHOUT_CONFINEMENT();
    ConfinedFixture engraver("echo begun\nexec sleep 60\n");
    auto request = engraver.request();
    request.timeLimit = 300ms;
    const auto begun = std::chrono::steady_clock::now();
    try {
        engraver.port.run(request, {});
        ADD_FAILURE() << "the run was not stopped";
    } catch (const ports::ConfinedRunTimeout& timeout) {
        EXPECT_EQ(timeout.limit, 300ms);
        EXPECT_EQ(timeout.description(), "The program ran out of time and was stopped.");
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 3s);


    ConfinedFixture quick("echo done\nexit 1\n");
    auto quickRequest = quick.request();
    quickRequest.timeLimit = 30s;
    EXPECT_EQ(quick.port.run(quickRequest, {}), (ports::ConfinedRunResult{1, "done\n"}))
        << "a run that ends first answers its result";
}

TEST(ConfinedRuns, CancellationStopsTheHelper) {
    SKIP_WITHOUT_CONFINEMENT();
    for (const bool limited : {false, true}) {
        ConfinedFixture engraver("echo begun\necho > \"$HOME/ready\"\nexec sleep 60\n");
        ASSERT_EQ(::mkfifo((engraver.run / "ready").c_str(), 0600), 0);
        auto request = engraver.request();
        if (limited) {
            request.timeLimit = 60s;
        }
        std::stop_source stop;
        std::jthread stopper([fifo = engraver.run / "ready", stop]() mutable {
            const int fd = ::open(fifo.c_str(), O_RDONLY);
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(fd, &byte, 1);
            ::close(fd);
            stop.request_stop();
        });
        const auto begun = std::chrono::steady_clock::now();
        if (limited) {
            EXPECT_THROW(engraver.port.run(request, stop.get_token()), ports::CancellationError);
        } else {
            const auto result = engraver.port.run(request, stop.get_token());
            EXPECT_NE(result.status, 0);
            EXPECT_EQ(result.output, "begun\n");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - begun, 3s);
    }
}

TEST(ConfinedRuns, WithoutAnEngraverOnlyScoreReadingRuns) {
    SKIP_WITHOUT_CONFINEMENT();
    ScratchFolder scratch;
    SandboxConfinedProcess shared(std::nullopt, EngraverSandbox::defaultProfile());
    const auto program = writeTestScript(scratch / "opt/kestrun", "echo no\n");
    for (const auto purpose : {ConfinedRunRequest::Purpose::engraving,
                               ConfinedRunRequest::Purpose::importReading}) {
        try {
            shared.run(ConfinedRunRequest(program, {}, scratch / "run", {}, {}, {}, purpose, {}, 5s), {});
            ADD_FAILURE() << "an engraver run was not refused";
        } catch (const ConfinedProcessRefusal& refusal) {
            EXPECT_EQ(refusal.message, missingEngraver);
        }
    }

    const auto addon = scratch / "addons/reader";
    const auto reader = writeTestScript(
        addon / "bin/read",
        "case \"$HOME\" in \"$RUN_FOLDER\"/home) echo home-in-run;; esac\n"
        "case \"$TMPDIR\" in \"$RUN_FOLDER\"/tmp/) echo tmp-in-run;; esac\n"
        "test -d \"$HOME\" && test -d \"$TMPDIR\" && echo both-exist\n"
        "cat \"$1\"\n"
        "ls '" + userHomeFolder() + "' >/dev/null 2>&1 || echo home-hidden\n"
        "echo page > \"$HOME/page.txt\"\n");
    const auto score = writeTestFile(scratch / "scores/score.pdf", "%PDF\n");
    const auto run = scratch / "reading/run";
    const auto result = shared.run(
        ConfinedRunRequest(reader, {score.native()}, run, {}, {addon, score}, {},
                           ConfinedRunRequest::Purpose::scoreReading, {{"RUN_FOLDER", run.native()}}),
        {});
    EXPECT_EQ(result.output, "home-in-run\ntmp-in-run\nboth-exist\n%PDF\nhome-hidden\n");
    EXPECT_EQ(readTestFile(run / "home/page.txt"), "page\n");
}

TEST(EngraverHost, BundleFirstThenTheSearch) {
    ScratchFolder scratch;
    const auto program = writeTestScript(scratch / "bin/kestrun", "true\n");
    // The test program's own install holds no engraver, so the search is asked.
    ASSERT_FALSE(EngraverSandbox::Helper::fromBundle(*applicationBundle()).has_value());
    const ports::Environment named{{"ONDREL_KESTRUN", program.native()}};
    EXPECT_EQ(locateEngraverHelper(named), (EngraverSandbox::Helper{program, scratch / "share/kestrun"}));
    EXPECT_EQ(sandboxedEngraverHost(named).locate(), program);

    const auto searched = engraverSearchFolders();
    ASSERT_FALSE(searched.empty());
    EXPECT_EQ(searched.front(), *mainExecutableFolder());
#if !defined(NDEBUG)
    EXPECT_EQ(searched.back(), std::filesystem::current_path()) << "debug builds search here too";
#else
    EXPECT_EQ(searched.size(), 1u) << "release builds never search the working folder";
#endif

    // Without an engraver the host still exists, and every engraving fails as missing.
    const ports::Environment missing{{"ONDREL_KESTRUN", (scratch / "none").native()}};
    EXPECT_EQ(locateEngraverHelper(missing), std::nullopt);
    const engrave::ViruDazaEngraver engraver{sandboxedEngraverHost(missing)};
    EXPECT_EQ(engraver.host.locate(), std::nullopt);
    try {
        engraver.engrave(scratch / "run/score.vd", scratch / "run/score", engrave::EngravingRun::print,
                         scratch / "run/TitleBlock.virudaza", std::nullopt);
        ADD_FAILURE() << "an engraving without an engraver succeeded";
    } catch (const engrave::ViruDazaEngraver::Error& error) {
        EXPECT_EQ(error, engrave::ViruDazaEngraver::Error::missing());
    }
}

TEST(EngraverHost, VersionQueryRunsConfined) {
    SKIP_WITHOUT_CONFINEMENT();
    ScratchFolder scratch;
    const auto program = writeTestScript(
        scratch / "bin/kestrun",
        "echo \"kestrun 0.1.0 (ViruDaza 2.24.0)\"\n"
        "case \"$HOME\" in */OndrelVersion-*) echo in-version-folder;; esac\n"
        "echo \"data $KESTRUN_DATADIR\"\n"
        "test -n \"$ONDREL_KESTRUN\" || echo environment-clean\n"
        "exit 2\n");
    const auto host = sandboxedEngraverHost({{"ONDREL_KESTRUN", program.native()}});
    const std::string banner = host.banner(program, {});
    EXPECT_EQ(banner, "kestrun 0.1.0 (ViruDaza 2.24.0)\nin-version-folder\ndata " +
                          (scratch / "share/kestrun").native() + "\nenvironment-clean\n");
    EXPECT_EQ(engrave::EngraverVersion::fromBanner(banner), engrave::EngraverVersion{"2.24.0"});
}

// The engraver of this build tree, when it has been built, answers its version confined.
TEST(EngraverHost, BuiltEngraverNamesItsLanguageVersion) {
    SKIP_WITHOUT_CONFINEMENT();
    const auto host = sandboxedEngraverHost(ports::Environment{});
    const auto program = host.locate();
    if (!program) {
        GTEST_SKIP() << "no engraver has been built in this tree";
    }
    const std::string banner = host.banner(*program, {});
    const auto version = engrave::EngraverVersion::fromBanner(banner);
    ASSERT_TRUE(version.has_value()) << banner;
    EXPECT_FALSE(version->compatibleViruDaza.empty());
}

} // namespace
} // namespace ondrel::platform

#include "engrave/viru_daza_engraver.hpp"

#include "ports/cancellation.hpp"
#include "ports/in_memory/stub_confined_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ondrel::engrave {
namespace {

namespace fs = std::filesystem;
using ports::ConfinedRunRequest;
using ports::ConfinedRunResult;
using ports::StubConfinedProcess;

const fs::path kestrun = "/opt/ondrel/bin/kestrun";

struct LiveEngraver {
    std::shared_ptr<StubConfinedProcess> port = std::make_shared<StubConfinedProcess>(ConfinedRunResult{0, ""});
    ViruDazaEngraver engraver{
        ViruDazaEngraver::Host::live(port, {{"ONDREL_RUN", "1"}}, [] { return std::optional(kestrun); })};

    ViruDazaEngraver::Engraving engrave(EngravingRun kind, std::optional<fs::path> includes = std::nullopt) const {
        return engraver.engrave("/runs/A/score.vd", "/runs/A/score", kind, "/runs/A/TitleBlock.virudaza", includes);
    }
};

ViruDazaEngraver::Error engravingError(const LiveEngraver& live) {
    try {
        live.engrave(EngravingRun::print);
    } catch (const ViruDazaEngraver::Error& error) {
        return error;
    }
    ADD_FAILURE() << "the engraving did not fail";
    return ViruDazaEngraver::Error::missing();
}

TEST(ViruDazaEngraver, MissingEngraverRunsNothing) {
    bool ran = false;
    ViruDazaEngraver::Host host;
    host.locate = [] { return std::optional<fs::path>(); };
    host.run = [&](const fs::path&, const std::vector<std::string>&, const fs::path&, const std::vector<fs::path>&,
                   std::stop_token) {
        ran = true;
        return ConfinedRunResult{};
    };
    const ViruDazaEngraver engraver{host};
    try {
        engraver.engrave("/r/score.vd", "/r/score", EngravingRun::preview, "/r/TitleBlock.virudaza", std::nullopt);
        FAIL() << "an engraving without an engraver succeeded";
    } catch (const ViruDazaEngraver::Error& error) {
        EXPECT_EQ(error, ViruDazaEngraver::Error::missing());
        EXPECT_EQ(error.errorDescription(), "Ondrel's engraver is missing from the app; reinstall Ondrel.");
    }
    EXPECT_FALSE(ran);
}

TEST(ViruDazaEngraver, RunsConfinedInTheOutputFolder) {
    LiveEngraver live;
    live.port->setResult({0, "Processing `score.vd'\n/runs/A/score.vd:3:5: warning: barcheck failed\n"});
    const auto engraving = live.engrave(EngravingRun::preview);
    EXPECT_EQ(engraving.output, "/runs/A/score");
    EXPECT_EQ(engraving.log, live.port->result().output);
    // Status 0 is success whatever the log says; its warnings stay available.
    ASSERT_EQ(engraving.warnings().size(), 1u);
    EXPECT_EQ(engraving.warnings()[0].message, "barcheck failed");
    EXPECT_EQ(engraving.firstLocation("/runs/A/score.vd"), (ViruDazaLog::Position{3, 5}));

    const ConfinedRunRequest expected(
        kestrun,
        {"-dbackend=svg", "-fsvg", "-dinclude-settings=/runs/A/TitleBlock.virudaza", "-o", "/runs/A/score",
         "/runs/A/score.vd"},
        "/runs/A", {}, {}, {}, ConfinedRunRequest::Purpose::engraving, {{"ONDREL_RUN", "1"}});
    EXPECT_EQ(live.port->requests(), std::vector{expected});

    // An include folder is the run's one include folder and reaches the arguments.
    live.engrave(EngravingRun::print, fs::path("/songs/inc"));
    const ConfinedRunRequest withInclude = live.port->requests().back();
    EXPECT_EQ(withInclude.includeFolders, std::vector<fs::path>{"/songs/inc"});
    const auto dashI = std::find(withInclude.arguments.begin(), withInclude.arguments.end(), "-I");
    ASSERT_NE(dashI, withInclude.arguments.end());
    EXPECT_EQ(*std::next(dashI), "/songs/inc");
    EXPECT_FALSE(withInclude.timeLimit.has_value());
}

TEST(ViruDazaEngraver, FailuresAndTheirSentences) {
    LiveEngraver live;
    live.port->setResult({1, "Processing `score.vd'\n/runs/A/score.vd:12:7: error: syntax error, unexpected '}'\n"
                             "Fontconfig warning: ignoring UTF-8\n"});
    const auto failed = engravingError(live);
    EXPECT_EQ(failed, ViruDazaEngraver::Error::failed(1, live.port->result().output));
    EXPECT_EQ(failed.errorDescription(),
              "The engraver exited with status 1. /runs/A/score.vd:12:7: error: syntax error, unexpected '}'");

    // A refused run reads like an engraver error line.
    live.port->setRefusal(ports::ConfinedProcessRefusal("The engraver's sandbox did not start."));
    const auto refused = engravingError(live);
    EXPECT_EQ(refused, ViruDazaEngraver::Error::failed(-1, "error: The engraver's sandbox did not start."));
    EXPECT_EQ(refused.errorDescription(),
              "The engraver exited with status -1. error: The engraver's sandbox did not start.");

    // A stopped engraver ends with its termination status and the log written so far.
    live.port->setRefusal(std::nullopt);
    live.port->setResult({15, "half a log"});
    EXPECT_EQ(engravingError(live), ViruDazaEngraver::Error::failed(15, "half a log"));
    EXPECT_EQ(engravingError(live).errorDescription(), "The engraver exited with status 15. half a log");

    // The port's own errors pass through unchanged.
    live.port->setRespond([](const ConfinedRunRequest&) -> ConfinedRunResult {
        throw ports::ConfinedRunTimeout(std::chrono::seconds(3));
    });
    EXPECT_THROW(live.engrave(EngravingRun::print), ports::ConfinedRunTimeout);
    live.port->setRespond([](const ConfinedRunRequest&) -> ConfinedRunResult { throw ports::CancellationError(); });
    EXPECT_THROW(live.engrave(EngravingRun::print), ports::CancellationError);
}

TEST(ViruDazaEngraver, VersionQueryInAFolderOfItsOwn) {
    LiveEngraver live;
    fs::path versionFolder;
    bool folderExisted = false;
    live.port->setRespond([&](const ConfinedRunRequest& request) {
        versionFolder = request.runFolder;
        folderExisted = fs::is_directory(request.runFolder);
        return ConfinedRunResult{2, "kestrun 0.1.0 (ViruDaza 2.24.0)\n"};
    });
    EXPECT_EQ(live.engraver.host.banner(kestrun, {}), "kestrun 0.1.0 (ViruDaza 2.24.0)\n");
    EXPECT_TRUE(folderExisted);
    EXPECT_FALSE(fs::exists(versionFolder)) << "the version folder is removed afterwards";
    EXPECT_EQ((versionFolder.parent_path() / "").lexically_normal(),
              (fs::temp_directory_path() / "").lexically_normal());
    const std::string name = versionFolder.filename().native();
    EXPECT_TRUE(name.starts_with("OndrelVersion-")) << name;
    EXPECT_EQ(name.size(), std::string("OndrelVersion-").size() + 36);
    const ConfinedRunRequest request = live.port->requests().back();
    EXPECT_EQ(request.arguments, std::vector<std::string>{"--version"});
    EXPECT_EQ(request.purpose, ConfinedRunRequest::Purpose::engraving);
    EXPECT_EQ(request.environment, (ports::Environment{{"ONDREL_RUN", "1"}}));
    EXPECT_TRUE(request.includeFolders.empty() && request.readable.empty() && request.startable.empty());

    // A refusal is mapped as for engravings, and the folder is removed all the same.
    live.port->setRespond(nullptr);
    live.port->setRefusal(ports::ConfinedProcessRefusal("No."));
    EXPECT_THROW(
        {
            try {
                live.engraver.host.banner(kestrun, {});
            } catch (const ViruDazaEngraver::Error& error) {
                EXPECT_EQ(error, ViruDazaEngraver::Error::failed(-1, "error: No."));
                throw;
            }
        },
        ViruDazaEngraver::Error);
    EXPECT_FALSE(fs::exists(versionFolder));
}

TEST(EngravedPages, PageFilesInPageOrder) {
    using Names = std::vector<std::string>;
    struct Case {
        Names listing;
        Names pages;
    };
    const Case cases[] = {
        {{"score-2.svg", "score.svg", "score-10.svg", "score.vd", "cover.svg", "score-1.svg"},
         {"score.svg", "score-1.svg", "score-2.svg", "score-10.svg"}},
        {{"score-1.svg", "score-b.svg", "score-a.svg"}, {"score-a.svg", "score-b.svg", "score-1.svg"}},
        {{"score-9.svg", "score-10.svg", "score-09.svg"}, {"score-09.svg", "score-9.svg", "score-10.svg"}},
        {{"Score.svg", "score.SVG", "scores.svg.bak", "page-1.svg"}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EngravedPages::pageFiles(c.listing), c.pages);
        Names reversed(c.listing.rbegin(), c.listing.rend());
        EXPECT_EQ(EngravedPages::pageFiles(reversed), c.pages) << "the order does not depend on the listing's";
    }

    const std::pair<std::string, std::int64_t> numbers[] = {
        {"score.svg", 0},         {"score-1.svg", 1},   {"score-10.svg", 10},
        {"score-a1b2.svg", 12},   {"score-x.svg", 0},   {"score-\u0663.svg", 0},
        {"score-99999999999999999999.svg", 0},         {"score-½.svg", 0},
    };
    for (const auto& [name, number] : numbers) {
        EXPECT_EQ(EngravedPages::pageNumber(name), number) << name;
    }
    EXPECT_EQ(EngravedPages::pageFileName(0), "page-1.svg");
    EXPECT_EQ(EngravedPages::pageFileName(9), "page-10.svg");
    EXPECT_EQ(EngravedPages::pageFileName(INT64_MAX), "page-9223372036854775808.svg");
}

} // namespace
} // namespace ondrel::engrave

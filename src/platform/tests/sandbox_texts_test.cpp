#include "platform/engraver_sandbox.hpp"
#include "platform/reader_sandbox.hpp"
#include "platform/sandbox_support.hpp"
#include "platform_test_support.hpp"

#include <gtest/gtest.h>

namespace ondrel::platform {
namespace {

using ports::ConfinedProcessRefusal;
using ports::ConfinedRunRequest;
using testing::ScratchFolder;
using testing::writeTestFile;
using testing::writeTestScript;

template <typename Call>
std::string refusalOf(Call&& call) {
    try {
        call();
    } catch (const ConfinedProcessRefusal& refusal) {
        return refusal.message;
    }
    return "(no refusal)";
}

TEST(SandboxSupportTexts, RegexEscapes) {
    struct Case {
        std::string path;
        std::string escaped;
    };
    const Case cases[] = {
        {"/Users/ann/My Songs", "/Users/ann/My\\ Songs"},
        {"/a/v1.2_x-y", "/a/v1\\.2_x-y"},
        {"/a/b+c(d)$e\\f", "/a/b\\+c\\(d\\)\\$e\\\\f"},
        {"/Lieder/Größe/曲", "/Lieder/Größe/曲"},
        {"/a/say \"hi\"", "\\x00"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SandboxSupport::regexEscaped(c.path), c.escaped) << c.path;
    }
}

TEST(SandboxSupportTexts, TrailingSlashesAndCanonicalPaths) {
    EXPECT_EQ(SandboxSupport::trimmingTrailingSlashes("/a/b//"), "/a/b");
    EXPECT_EQ(SandboxSupport::trimmingTrailingSlashes("/"), "/");
    EXPECT_EQ(SandboxSupport::trimmingTrailingSlashes("//"), "/");
    EXPECT_EQ(SandboxSupport::trimmingTrailingSlashes("a/"), "a");

    ScratchFolder scratch;
    const auto target = writeTestFile(scratch / "real/file.txt", "x");
    std::filesystem::create_directory_symlink(scratch / "real", scratch / "link");
    EXPECT_EQ(SandboxSupport::canonicalPath(scratch / "link/./file.txt"), target.native());
    EXPECT_EQ(SandboxSupport::canonicalPath(scratch / "missing/"), (scratch / "missing").native());

    const auto first = SandboxSupport::makeTemporaryFolder("OndrelTwice-");
    const auto second = SandboxSupport::makeTemporaryFolder("OndrelTwice-");
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::is_empty(first));
    EXPECT_TRUE(first.filename().native().starts_with("OndrelTwice-"));
    EXPECT_EQ(first.filename().native().size(), std::string("OndrelTwice-").size() + 36);
    std::filesystem::remove(first);
    std::filesystem::remove(second);
}

// An engraver install in a scratch folder: the program, its data folder and a base profile.
struct EngraverFixture {
    ScratchFolder scratch;
    EngraverSandbox::Helper helper{writeTestScript(scratch / "bin/kestrun", "echo engraved\n"),
                                   scratch / "share/kestrun"};
    std::filesystem::path run = scratch / "run";

    EngraverFixture() {
        std::filesystem::create_directories(helper.dataFolder);
        std::filesystem::create_directories(run);
    }

    ConfinedRunRequest request(std::filesystem::path program,
                               std::vector<std::filesystem::path> includes = {},
                               std::vector<std::filesystem::path> readable = {}) const {
        return ConfinedRunRequest(std::move(program), {"-o", run / "score", "in put.vd"}, run,
                                  std::move(includes), std::move(readable), {},
                                  ConfinedRunRequest::Purpose::engraving, {{"EXTRA", "1"}});
    }
};

TEST(EngraverSandboxTexts, PlanChecksTheProgram) {
    EngraverFixture engraver;
    std::filesystem::create_symlink(engraver.helper.program, engraver.scratch / "kestrun-link");
    const auto plan = EngraverSandbox::Plan::make(
        engraver.request(engraver.scratch / "kestrun-link", {engraver.scratch / "songs/"}),
        engraver.helper);
    EXPECT_EQ(plan.helper, engraver.helper.program.native()) << "the helper by its real path";
    EXPECT_EQ(plan.run, engraver.run.native());
    EXPECT_EQ(plan.data, engraver.helper.dataFolder.native());
    EXPECT_EQ(plan.includes, std::vector<std::string>{(engraver.scratch / "songs").native()});

    const auto other = writeTestScript(engraver.scratch / "bin/other", "true\n");
    EXPECT_EQ(refusalOf([&] { EngraverSandbox::Plan::make(engraver.request(other), engraver.helper); }),
              "The engraver's sandbox runs only the engraving helper.");
    std::filesystem::permissions(engraver.helper.program, std::filesystem::perms::owner_read);
    EXPECT_EQ(refusalOf([&] {
                  EngraverSandbox::Plan::make(engraver.request(engraver.helper.program),
                                              engraver.helper);
              }),
              "The engraving helper is missing from this copy of Ondrel.");
}

TEST(EngraverSandboxTexts, ProfileTextFollowsTheBaseProfile) {
    ScratchFolder scratch;
    EngraverSandbox::Plan plan;
    plan.run = "/tmp/run";
    plan.helper = "/opt/ondrel/bin/kestrun";
    plan.data = "/opt/ondrel/share/kestrun";

    for (const std::string base : {"(version 1)", "(version 1)\n"}) {
        const EngraverSandbox sandbox({}, writeTestFile(scratch / "base.sb", base));
        EXPECT_EQ(sandbox.profile(plan), "(version 1)\n") << "exactly one final line feed";
    }

    const EngraverSandbox sandbox({}, writeTestFile(scratch / "base.sb", "(version 1)\n(deny default)\n"));
    plan.includes = {"/Users/ann/My Songs.v2"};
    plan.readable = {"/a/back\\slash", "/b/say \"hi\""};
    EXPECT_EQ(sandbox.profile(plan),
              "(version 1)\n"
              "(deny default)\n"
              "(allow file-read-data (subpath \"/a/back\\\\slash\"))\n"
              "(allow file-read-data (subpath \"/b/say \\\"hi\\\"\"))\n"
              "(allow file-read-data (regex #\"^/Users/ann/My\\ Songs\\.v2/.*\\.(vd|ivd|vdi)$\"))\n");

    plan.readable.clear();
    plan.includes = {"/songs/\"quoted\""};
    EXPECT_EQ(sandbox.profile(plan),
              "(version 1)\n(deny default)\n"
              "(allow file-read-data (regex #\"^\\x00/.*\\.(vd|ivd|vdi)$\"))\n");

    const EngraverSandbox missing({}, scratch / "nothing.sb");
    EXPECT_EQ(refusalOf([&] { missing.profile(plan); }), "The engraver's sandbox profile is missing.");
}

TEST(EngraverSandboxTexts, RunnerArgumentsAndEnvironment) {
    EngraverSandbox::Plan plan;
    plan.run = "/tmp/OndrelPrint-1";
    plan.helper = "/opt/ondrel/bin/kestrun";
    plan.data = "/opt/ondrel/share/kestrun";
    const std::vector<std::string> expected = {
        "-p",   "PROFILE",
        "-D",   "RUN=/tmp/OndrelPrint-1",
        "-D",   "HELPER=/opt/ondrel/bin/kestrun",
        "-D",   "DATA=/opt/ondrel/share/kestrun",
        "/opt/ondrel/bin/kestrun",
        "-o",   "/tmp/OndrelPrint-1/score",
        "my song.vd"};
    EXPECT_EQ(EngraverSandbox::runnerArguments(plan, "PROFILE",
                                               {"-o", "/tmp/OndrelPrint-1/score", "my song.vd"}),
              expected);

    const ports::Environment environment = EngraverSandbox::environment(
        plan, {{"HOME", "/root"}, {"PATH", "/evil"}, {"VDIMPORT_OUT", "/tmp/OndrelPrint-1/dump"}});
    const ports::Environment expectedEnvironment = {
        {"HOME", "/tmp/OndrelPrint-1"},
        {"KESTRUN_DATADIR", "/opt/ondrel/share/kestrun"},
        {"PATH", "/usr/bin:/bin"},
        {"TMPDIR", "/tmp/OndrelPrint-1/"},
        {"VDIMPORT_OUT", "/tmp/OndrelPrint-1/dump"},
    };
    EXPECT_EQ(environment, expectedEnvironment);
}

TEST(EngraverSandboxTexts, HelperInstalledWithTheApplication) {
    ScratchFolder scratch;
    EXPECT_EQ(EngraverSandbox::Helper::fromBundle(scratch.path()), std::nullopt);
    writeTestScript(scratch / "bin/kestrun", "true\n");
    const auto helper = EngraverSandbox::Helper::fromBundle(scratch.path());
    ASSERT_TRUE(helper.has_value());
    EXPECT_EQ(helper->program, scratch / "bin/kestrun");
    EXPECT_EQ(helper->dataFolder, scratch / "share/kestrun") << "the data folder is not checked";
}

// A score-reader add-on in a scratch folder.
struct ReaderFixture {
    ScratchFolder scratch;
    std::filesystem::path addon = scratch / "addons/reader";
    std::filesystem::path program = writeTestScript(addon / "bin/python3", "echo read\n");
    ReaderSandbox sandbox{scratch / "reader.sb", "/home/ann/"};

    ConfinedRunRequest request(std::filesystem::path runProgram,
                               std::vector<std::filesystem::path> readable) const {
        return ConfinedRunRequest(std::move(runProgram), {"read.py", "page.png"}, scratch / "run", {},
                                  std::move(readable), {}, ConfinedRunRequest::Purpose::scoreReading,
                                  {{"PYTHONDONTWRITEBYTECODE", "0"}, {"LANG", "C"}});
    }
};

TEST(ReaderSandboxTexts, ProgramMustLieInsideItsAddOn) {
    ReaderFixture reader;
    const std::string notInside = "The score reader's program is not inside its add-on.";
    const auto sibling = writeTestScript(reader.scratch / "addons/reader-extra/run", "true\n");
    std::filesystem::create_symlink(sibling, reader.addon / "escape");
    const auto shallow = writeTestScript("/tmp/" + reader.scratch.path().filename().native() + "-run", "true\n");

    struct Case {
        std::filesystem::path program;
        std::vector<std::filesystem::path> readable;
        std::string refusal;
    };
    const Case cases[] = {
        {reader.program, {}, "The score reader's run names no add-on folder."},
        {reader.program, {"/"}, notInside},
        {shallow, {"/tmp"}, notInside},
        {reader.addon, {reader.addon}, notInside},
        {sibling, {reader.addon}, notInside},
        {reader.addon / "escape", {reader.addon}, notInside},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf([&] { ReaderSandbox::Plan::make(reader.request(c.program, c.readable), reader.sandbox); }),
                  c.refusal)
            << c.program;
    }
    std::filesystem::remove(shallow);

    const auto plan = ReaderSandbox::Plan::make(
        reader.request(reader.program, {reader.addon, reader.scratch / "score.pdf"}), reader.sandbox);
    EXPECT_EQ(plan.addon, reader.addon.native());
    EXPECT_EQ(plan.program, reader.program.native());
    EXPECT_EQ(plan.home, "/home/ann");
    EXPECT_EQ(plan.readable, std::vector<std::string>{(reader.scratch / "score.pdf").native()});
}

TEST(ReaderSandboxTexts, ProfileArgumentsAndEnvironment) {
    ReaderFixture reader;
    writeTestFile(reader.sandbox.profile, "(version 1)\n");
    ReaderSandbox::Plan plan;
    plan.run = "/tmp/run";
    plan.addon = "/opt/addons/reader";
    plan.home = "/home/ann";
    plan.program = "/opt/addons/reader/bin/python3";
    EXPECT_EQ(reader.sandbox.profileFor(plan), "(version 1)\n") << "the add-on gets no line";
    plan.readable = {"/scores/a \"b\".pdf"};
    EXPECT_EQ(reader.sandbox.profileFor(plan),
              "(version 1)\n(allow file-read* (subpath \"/scores/a \\\"b\\\".pdf\"))\n");

    const std::vector<std::string> expected = {
        "-p", "P", "-D", "RUN=/tmp/run", "-D", "ADDON=/opt/addons/reader", "-D", "HOME_DIR=/home/ann",
        "/opt/addons/reader/bin/python3", "read.py"};
    EXPECT_EQ(ReaderSandbox::runnerArguments(plan, "P", {"read.py"}), expected);

    const ports::Environment expectedEnvironment = {
        {"HOME", "/tmp/run/home"},
        {"LANG", "C"},
        {"PATH", "/usr/bin:/bin"},
        {"PYTHONDONTWRITEBYTECODE", "1"},
        {"TMPDIR", "/tmp/run/tmp/"},
    };
    EXPECT_EQ(ReaderSandbox::environment("/tmp/run", {{"PYTHONDONTWRITEBYTECODE", "0"}, {"LANG", "C"}}),
              expectedEnvironment);

    const ReaderSandbox missing(reader.scratch / "none.sb", "/home/ann");
    EXPECT_EQ(refusalOf([&] { missing.profileFor(plan); }),
              "The score reader's sandbox profile is missing.");
}

} // namespace
} // namespace ondrel::platform

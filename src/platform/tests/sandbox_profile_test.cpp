#include "platform/engraver_sandbox.hpp"
#include "platform/platform_resources.hpp"
#include "platform/sandbox_profile.hpp"
#include "platform_test_support.hpp"

#include <gtest/gtest.h>

namespace ondrel::platform {
namespace {

using testing::ScratchFolder;
using testing::writeTestFile;

TEST(SandboxProfileReading, ShippedEngraverProfileWithGeneratedLines) {
    ScratchFolder scratch;
    const EngraverSandbox sandbox({}, EngraverSandbox::defaultProfile());
    EngraverSandbox::Plan plan;
    plan.run = "/tmp/run";
    plan.helper = "/opt/o/bin/kestrun";
    plan.data = "/opt/o/share/kestrun";
    plan.readable = {"/scores/a.pdf"};
    plan.includes = {"/Songs/My Folder", "/x/\"q\""};
    const SandboxGrants grants = readSandboxProfile(
        sandbox.profile(plan), {{"RUN", plan.run}, {"HELPER", plan.helper}, {"DATA", plan.data}});

    EXPECT_EQ(grants.writable, std::vector<std::string>{"/tmp/run"});
    const auto& readable = grants.readable;
    for (const std::string path : {"/usr", "/opt/o/bin/kestrun", "/opt/o/share/kestrun", "/tmp/run",
                                   "/scores/a.pdf"}) {
        EXPECT_NE(std::find(readable.begin(), readable.end(), path), readable.end()) << path;
    }
    for (const std::string& path : readable) {
        EXPECT_FALSE(path.starts_with("/home") || path.starts_with("/root")) << path;
    }
    EXPECT_EQ(grants.patterns, (std::vector<SandboxFilePattern>{{"/Songs/My Folder", {"vd", "ivd", "vdi"}}}))
        << "the quoted folder's rule grants nothing";
}

TEST(SandboxProfileReading, RefusesWhatItCannotEnforce) {
    const std::map<std::string, std::string> parameters = {{"RUN", "/tmp/run"}};
    const std::string refused[] = {
        "(allow network-outbound)",
        "(allow file-read*)",
        "(allow file-read* (subpath (param \"HOME_DIR\")))",
        "(allow file-read* (subpath \"relative/path\"))",
        "(allow file-read* (regex #\"^/a/.*\"))",
        "(allow file-write* (regex #\"^/a/.*\\.(vd)$\"))",
        "(deny file-read* (subpath \"/usr/secret\"))",
        "(allow file-read* (subpath \"/usr\")",
        "(version 2)",
        "(import \"system.sb\")",
    };
    for (const std::string& text : refused) {
        EXPECT_THROW(readSandboxProfile(text, parameters), SandboxProfileError) << text;
    }
    const SandboxGrants grants = readSandboxProfile(
        "; comment\n(version 1)\n(deny default)\n(allow process-fork)\n"
        "(allow file-read* file-write* (subpath (param \"RUN\")))\n"
        "(allow file-read-metadata (literal \"/etc/a\\\"b\"))\n",
        parameters);
    EXPECT_EQ(grants.readable, (std::vector<std::string>{"/tmp/run", "/etc/a\"b"}));
    EXPECT_EQ(grants.writable, std::vector<std::string>{"/tmp/run"});
}

TEST(SandboxProfileReading, PatternFilesAreRegularFilesOfTheExtensions) {
    ScratchFolder scratch;
    const auto folder = scratch / "songs";
    writeTestFile(folder / "main.vd", "");
    writeTestFile(folder / "parts/horn.ivd", "");
    writeTestFile(folder / "parts/deep/x.vdi", "");
    writeTestFile(folder / "notes.txt", "");
    writeTestFile(folder / "main.vd.bak", "");
    writeTestFile(folder / ".vd", "");
    writeTestFile(scratch / "secret.txt", "");
    std::filesystem::create_symlink(scratch / "secret.txt", folder / "secret.vd");

    const auto files = sandboxPatternFiles({folder.native(), {"vd", "ivd", "vdi"}});
    EXPECT_EQ(files, (std::vector<std::string>{(folder / "main.vd").native(),
                                                (folder / "parts/deep/x.vdi").native(),
                                                (folder / "parts/horn.ivd").native()}));
    EXPECT_TRUE(sandboxPatternFiles({(scratch / "absent").native(), {"vd"}}).empty());
}

TEST(SandboxProfileReading, BubblewrapArgumentsBindParentsFirst) {
    SandboxGrants grants;
    grants.readable = {"/tmp/run/data", "/usr", "/tmp/run"};
    grants.writable = {"/tmp/run"};
    const auto arguments = bubblewrapArguments(grants, {"/songs/a.vd"}, {"A=1", "B=x=y", "=bad"},
                                               "/tmp/run", "/opt/kestrun", {"-o", "out"});
    const std::vector<std::string> expected = {
        "--unshare-all", "--new-session", "--die-with-parent", "--cap-drop", "ALL", "--clearenv",
        "--setenv", "A", "1", "--setenv", "B", "x=y",
        "--proc", "/proc", "--dev", "/dev",
        "--ro-bind-try", "/usr", "/usr",
        "--ro-bind-try", "/songs/a.vd", "/songs/a.vd",
        "--bind-try", "/tmp/run", "/tmp/run",
        "--ro-bind-try", "/tmp/run/data", "/tmp/run/data",
        "--remount-ro", "/", "--chdir", "/tmp/run",
        "--", "/opt/kestrun", "-o", "out"};
    EXPECT_EQ(arguments, expected);
}

} // namespace
} // namespace ondrel::platform

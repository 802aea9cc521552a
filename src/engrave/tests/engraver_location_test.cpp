#include "engrave/engraver_location.hpp"

#include "engrave_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ondrel::engrave {
namespace {

namespace fs = std::filesystem;
using testing::EngraveScratch;
using testing::writeScratchFile;

fs::path engraverAt(const fs::path& path) { return writeScratchFile(path, "#!/bin/sh\n", true); }

std::optional<EngraverHelperLocation> found(const fs::path& program, const fs::path& data) {
    return EngraverHelperLocation{program, data};
}

TEST(EngraverHelperLocation, OverrideVariable) {
    EngraveScratch scratch;
    const fs::path named = engraverAt(scratch / "custom/bin/kestrun");
    const fs::path searched = scratch / "app/bin";
    engraverAt(searched / "kestrun");

    // The named program wins over the search folders; its data folder is the variable's
    // when set, else "share/kestrun" beside its "bin" folder.
    EXPECT_EQ(EngraverHelperLocation::locate({{"ONDREL_KESTRUN", named.native()}}, {searched}),
              found(named, scratch / "custom/share/kestrun"));
    EXPECT_EQ(EngraverHelperLocation::locate(
                  {{"ONDREL_KESTRUN", named.native()}, {"KESTRUN_DATADIR", "/opt/kestrun-data"}},
                  {searched}),
              found(named, "/opt/kestrun-data"));
    EXPECT_EQ(EngraverHelperLocation::locate(
                  {{"ONDREL_KESTRUN", named.native()}, {"KESTRUN_DATADIR", ""}}, {searched}),
              found(named, scratch / "custom/share/kestrun"));
    // A relative data folder is taken from the working folder.
    EXPECT_EQ(EngraverHelperLocation::locate(
                  {{"ONDREL_KESTRUN", named.native()}, {"KESTRUN_DATADIR", "data"}}, {searched}),
              found(named, fs::current_path() / "data"));

    // A missing or unusable override ends the search with none.
    EXPECT_EQ(EngraverHelperLocation::locate({{"ONDREL_KESTRUN", (scratch / "gone").native()}}, {searched}),
              std::nullopt);
    writeScratchFile(scratch / "plain/kestrun", "not a program");
    EXPECT_EQ(EngraverHelperLocation::locate({{"ONDREL_KESTRUN", (scratch / "plain/kestrun").native()}},
                                             {searched}),
              std::nullopt);
    // An empty override counts as unset.
    EXPECT_EQ(EngraverHelperLocation::locate({{"ONDREL_KESTRUN", ""}}, {searched}),
              found(searched / "kestrun", scratch / "app/share/kestrun"));
}

TEST(EngraverHelperLocation, DirectProbeComesBeforeTheWalk) {
    EngraveScratch scratch;
    // The first folder only lies in a build tree; the second holds the program itself.
    const fs::path tree = scratch / "build/ci";
    engraverAt(tree / "bin/kestrun");
    const fs::path first = tree / "src/engine";
    fs::create_directories(first);
    const fs::path second = scratch / "install/bin";
    engraverAt(second / "kestrun");
    EXPECT_EQ(EngraverHelperLocation::locate({}, {first, second}),
              found(second / "kestrun", scratch / "install/share/kestrun"));

    // The second program name is probed too; a file that may not be run is passed over.
    const fs::path windowsStyle = scratch / "other/bin";
    engraverAt(windowsStyle / "kestrun.exe");
    writeScratchFile(windowsStyle / "kestrun", "not executable");
    EXPECT_EQ(EngraverHelperLocation::locate({}, {windowsStyle}),
              found(windowsStyle / "kestrun.exe", scratch / "other/share/kestrun"));

    EXPECT_EQ(EngraverHelperLocation::locate({}, {scratch / "nothing"}), std::nullopt);
    EXPECT_EQ(EngraverHelperLocation::locate({}, {}), std::nullopt);
}

#if !defined(NDEBUG)
TEST(EngraverHelperLocation, DevelopmentWalkInDebugBuilds) {
    EngraveScratch scratch;
    engraverAt(scratch / "tree/bin/kestrun");
    const fs::path programOfTree = scratch / "tree/bin/kestrun";
    const fs::path dataOfTree = scratch / "tree/share/kestrun";

    // The fourth ancestor holds the build tree: found on the fifth folder examined.
    const fs::path deep = scratch / "tree/a/b/c/d";
    fs::create_directories(deep);
    EXPECT_EQ(EngraverHelperLocation::locate({}, {deep}), found(programOfTree, dataOfTree));
    // The eighth ancestor is one folder too far.
    const fs::path tooDeep = scratch / "tree/a/b/c/d/e/f/g/h";
    fs::create_directories(tooDeep);
    EXPECT_EQ(EngraverHelperLocation::locate({}, {tooDeep}), std::nullopt);
    // A later search folder is walked when the first one finds nothing.
    EXPECT_EQ(EngraverHelperLocation::locate({}, {tooDeep, deep}), found(programOfTree, dataOfTree));

    // The direct probe takes ".." as given (a missing folder cannot be passed through);
    // the walk starts from the standardised folder.
    const fs::path throughMissing = scratch / "tree/missing/..";
    EXPECT_EQ(EngraverHelperLocation::at(throughMissing / "bin/kestrun", {}), std::nullopt);
    EXPECT_EQ(EngraverHelperLocation::locate({}, {throughMissing}), found(programOfTree, dataOfTree));

    // The root is examined once and the walk ends there.
    const auto fromRoot = EngraverHelperLocation::locate({}, {"/"});
    EXPECT_TRUE(!fromRoot || fromRoot->program == "/bin/kestrun");
}
#else
TEST(EngraverHelperLocation, NoDevelopmentWalkInReleaseBuilds) {
    EngraveScratch scratch;
    engraverAt(scratch / "tree/bin/kestrun");
    const fs::path below = scratch / "tree/a";
    fs::create_directories(below);
    EXPECT_EQ(EngraverHelperLocation::locate({}, {below}), std::nullopt);
}
#endif

TEST(EngraverHelperLocation, EnvironmentOfARun) {
    const EngraverHelperLocation location{"/usr/bin/kestrun", "/usr/share/kestrun"};
    EXPECT_EQ(location.environment(), (ports::Environment{{"KESTRUN_DATADIR", "/usr/share/kestrun"}}));
}

TEST(EngraverVersion, FromBanner) {
    struct Case {
        std::string banner;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"kestrun 0.1.0 (ViruDaza 2.24.0)\nCopyright notice 1.2.3\n", "2.24.0"},
        {"\n\nkestrun 0.1.0 (ViruDaza 2.24.0)", "2.24.0"},
        {"kestrun (ViruDaza 2.24)", "2.24"},
        {"kestrun (ViruDaza 2.24.0.1)", "2.24.0"},
        {"kestrun (ViruDaza 2.24.)", "2.24"},
        {"kestrun 9.9 (ViruDaza v2x 3.10.7)", "3.10.7"},
        // The last "ViruDaza" of the line is read from.
        {"ViruDaza 1.0 and ViruDaza 3.1", "3.1"},
        // Unicode decimal digits count as digits.
        {"kestrun (ViruDaza \u0662.\u0664)", "\u0662.\u0664"},
        // Only the first line that names the language is examined.
        {"kestrun (ViruDaza)\nViruDaza 2.24.0", std::nullopt},
        {"kestrun 2.24.0", std::nullopt},
        {"kestrun (viruDaza 2.24.0)", std::nullopt},
        {"kestrun (ViruDaza 2)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto version = EngraverVersion::fromBanner(c.banner);
        EXPECT_EQ(version ? std::optional(version->compatibleViruDaza) : std::nullopt, c.version) << c.banner;
    }
}

} // namespace
} // namespace ondrel::engrave

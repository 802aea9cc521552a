#include "engrave/engraving_run.hpp"
#include "engrave/house_style_settings.hpp"

#include "engrave_test_support.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ondrel::engrave {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;
using testing::EngraveScratch;
using testing::readScratchFile;
using testing::writeScratchFile;

TEST(EngravingRun, ArgumentVectors) {
    const fs::path input = "/runs/A/score.vd";
    const fs::path output = "/runs/A/score";
    const fs::path settings = "/runs/A/TitleBlock.virudaza";
    const std::string includeSettings = "-dinclude-settings=/runs/A/TitleBlock.virudaza";
    struct Case {
        EngravingRun kind;
        Arguments withoutInclude;
    };
    const Case cases[] = {
        {EngravingRun::print, {"-dno-point-and-click", includeSettings, "-o", output, input}},
        {EngravingRun::preview, {"-dbackend=svg", "-fsvg", includeSettings, "-o", output, input}},
        {EngravingRun::excerpt, {"-dbackend=svg", "-fsvg", includeSettings, "-o", output, input}},
        {EngravingRun::publishPDF,
         {"-l", "WARNING", "-dno-point-and-click", includeSettings, "-o", output, input}},
        {EngravingRun::publishWeb,
         {"-l", "WARNING", "-dbackend=svg", "-fsvg", "-dno-point-and-click", includeSettings, "-o", output,
          input}},
        {EngravingRun::part, {"-dno-point-and-click", includeSettings, "-o", output, input}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(arguments(c.kind, input, output, std::nullopt, settings), c.withoutInclude) << rawValue(c.kind);
        // An include folder adds exactly "-I" and its path before "-o".
        Arguments withInclude = c.withoutInclude;
        withInclude.insert(withInclude.end() - 3, {"-I", "/songs/includes"});
        EXPECT_EQ(arguments(c.kind, input, output, fs::path("/songs/includes"), settings), withInclude)
            << rawValue(c.kind);
    }
    EXPECT_EQ(PublishRunArguments::pdf(input, output, settings), cases[3].withoutInclude);
    EXPECT_EQ(PublishRunArguments::web(input, output, settings), cases[4].withoutInclude);

    // Paths with spaces stay single arguments, unquoted.
    EXPECT_EQ(arguments(EngravingRun::print, "/my runs/a b.vd", "/my runs/out put", fs::path("/my inc"),
                        "/my runs/T B.virudaza"),
              (Arguments{"-dno-point-and-click", "-dinclude-settings=/my runs/T B.virudaza", "-I", "/my inc", "-o",
                         "/my runs/out put", "/my runs/a b.vd"}));
}

TEST(EngravingRun, PropertiesAndRawValues) {
    struct Case {
        EngravingRun kind;
        const char* raw;
        EngravingRunOutput output;
        EngravingRunSettingsFile settings;
        std::optional<std::string> logLevel;
        bool keepsPointAndClick;
    };
    using enum EngravingRunOutput;
    using File = EngravingRunSettingsFile;
    const Case cases[] = {
        {EngravingRun::print, "print", pdf, File::titleBlock, std::nullopt, false},
        {EngravingRun::preview, "preview", svg, File::titleBlock, std::nullopt, true},
        {EngravingRun::excerpt, "excerpt", svg, File::titleBlock, std::nullopt, true},
        {EngravingRun::publishPDF, "publishPDF", pdf, File::titleBlock, "WARNING", false},
        {EngravingRun::publishWeb, "publishWeb", svg, File::barLabels, "WARNING", false},
        {EngravingRun::part, "part", pdf, File::titleBlock, std::nullopt, false},
    };
    std::vector<EngravingRun> order;
    for (const Case& c : cases) {
        order.push_back(c.kind);
        EXPECT_EQ(rawValue(c.kind), c.raw);
        EXPECT_EQ(sketch::fromRawValue<EngravingRun>(c.raw), c.kind);
        EXPECT_EQ(output(c.kind), c.output) << c.raw;
        EXPECT_EQ(settingsFile(c.kind), c.settings) << c.raw;
        EXPECT_EQ(logLevel(c.kind), c.logLevel) << c.raw;
        EXPECT_EQ(keepsPointAndClick(c.kind), c.keepsPointAndClick) << c.raw;
    }
    EXPECT_EQ(sketch::allCases<EngravingRun>(), order);
    EXPECT_EQ(sketch::fromRawValue<EngravingRun>("publishpdf"), std::nullopt);
    EXPECT_EQ(sketch::fromRawValue<EngravingRun>(""), std::nullopt);
    EXPECT_EQ(fileName(File::titleBlock), "TitleBlock.virudaza");
    EXPECT_EQ(fileName(File::barLabels), "BarLabels.virudaza");
}

TEST(HouseStyleSettings, ResourcesOfTheBundle) {
    EXPECT_EQ(HouseStyleSettings::url().filename(), "HouseStyle.virudaza");
    EXPECT_EQ(HouseStyleSettings::fontURL().filename(), "Velmira-Medium.ttf");
    EXPECT_EQ(HouseStyleSettings::fontURL().parent_path().filename(), "Fonts");
    EXPECT_EQ(resourceURL(EngravingRunSettingsFile::titleBlock), TitleBlockSettings::url());
    EXPECT_EQ(resourceURL(EngravingRunSettingsFile::barLabels), BarLineLabels::url());
    EXPECT_NE(TitleBlockSettings::text().find("\\include \"HouseStyle.virudaza\""), std::string::npos);
    EXPECT_NE(BarLineLabels::text().find("\\include \"HouseStyle.virudaza\""), std::string::npos);
    EXPECT_NE(BarLineLabels::text().find("\"data-bar\""), std::string::npos);
    EXPECT_NE(HouseStyleSettings::text().find("Fonts/Velmira-Medium.ttf"), std::string::npos);

    EngraveScratch scratch;
    fs::create_directories(scratch / "second/ZarevoDev_SketchEngrave.bundle");
    writeScratchFile(scratch / "first/ZarevoDev_SketchEngrave.bundle", "a file, not a bundle");
    EXPECT_EQ(firstEngraveResourceBundle({scratch / "first/ZarevoDev_SketchEngrave.bundle",
                                          scratch / "second/ZarevoDev_SketchEngrave.bundle"}),
              scratch / "second/ZarevoDev_SketchEngrave.bundle");
    EXPECT_EQ(firstEngraveResourceBundle({scratch / "none"}), std::nullopt);
}

TEST(HouseStyleSettings, StagingIntoARunFolder) {
    EngraveScratch scratch;
    // A folder that does not exist yet is made, with its intermediate folders.
    const fs::path web = scratch / "runs/web";
    EXPECT_EQ(HouseStyleSettings::stage(web, EngravingRun::publishWeb), web / "BarLabels.virudaza");
    EXPECT_EQ(readScratchFile(web / "BarLabels.virudaza"), BarLineLabels::text());
    EXPECT_EQ(readScratchFile(web / "HouseStyle.virudaza"), HouseStyleSettings::text());
    EXPECT_EQ(fs::file_size(web / "Fonts/Velmira-Medium.ttf"), fs::file_size(HouseStyleSettings::fontURL()));
    EXPECT_FALSE(fs::exists(web / "TitleBlock.virudaza"));

    for (const EngravingRun kind : {EngravingRun::print, EngravingRun::preview, EngravingRun::excerpt,
                                    EngravingRun::publishPDF, EngravingRun::part}) {
        const fs::path folder = scratch / ("runs/" + rawValue(kind));
        EXPECT_EQ(HouseStyleSettings::stage(folder, kind), folder / "TitleBlock.virudaza");
        EXPECT_EQ(readScratchFile(folder / "TitleBlock.virudaza"), TitleBlockSettings::text());
        EXPECT_FALSE(fs::exists(folder / "BarLabels.virudaza"));
    }

    // Existing files are never replaced; a second kind adds its own settings include.
    const fs::path kept = scratch / "runs/kept";
    writeScratchFile(kept / "HouseStyle.virudaza", "% mine\n");
    EXPECT_EQ(HouseStyleSettings::stage(kept, EngravingRun::print), kept / "TitleBlock.virudaza");
    EXPECT_EQ(HouseStyleSettings::stage(kept, EngravingRun::publishWeb), kept / "BarLabels.virudaza");
    EXPECT_EQ(readScratchFile(kept / "HouseStyle.virudaza"), "% mine\n");
    EXPECT_TRUE(fs::exists(kept / "TitleBlock.virudaza"));
    EXPECT_TRUE(fs::exists(kept / "BarLabels.virudaza"));

    // A link standing at a target is left alone, never written through.
    const fs::path linked = scratch / "runs/linked";
    fs::create_directories(linked);
    fs::create_symlink(scratch / "outside.txt", linked / "TitleBlock.virudaza");
    HouseStyleSettings::stage(linked, EngravingRun::print);
    EXPECT_FALSE(fs::exists(scratch / "outside.txt"));

    // A run folder that cannot be made ends staging with the file system's error.
    writeScratchFile(scratch / "blocked", "a file where a folder should be");
    EXPECT_THROW(HouseStyleSettings::stage(scratch / "blocked/run", EngravingRun::print), fs::filesystem_error);
    // A source that cannot be copied is the copy's error, and nothing is left behind.
    EXPECT_THROW(HouseStyleSettings::copyIfMissing(scratch / "no-source", scratch / "copy/target"),
                 fs::filesystem_error);
    EXPECT_FALSE(fs::exists(scratch / "copy/target"));
}

} // namespace
} // namespace ondrel::engrave

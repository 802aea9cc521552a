#pragma once

#include "engrave/engraving_run.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::engrave {

// The house style every engraving carries into its run folder: the settings include the
// run kind asks for (the one file named on the engraver's command line), the house-style
// include and the house text font, staged beside it under fixed names.
//
// The files come from this library's resource bundle "ZarevoDev_SketchEngrave.bundle". They
// are part of the installation: when the bundle or one of them is missing the installation
// is broken, and the program says so and stops.
struct HouseStyleSettings {
    HouseStyleSettings() = delete;

    static constexpr std::string_view fontFolderName = "Fonts";
    static constexpr std::string_view fontFileName = "Velmira-Medium.ttf";

    // Copies, each only when the run folder does not hold it yet: the run kind's settings
    // include, "HouseStyle.virudaza" and "Fonts/Velmira-Medium.ttf"; answers the staged
    // settings include. The first failing copy ends staging with the file system's error
    // (std::filesystem::filesystem_error); what earlier steps copied stays.
    static std::filesystem::path stage(const std::filesystem::path& runFolder, EngravingRun kind);

    // Copies `source` to `target`, making the target's folders, unless something already
    // stands at the target (which is never replaced, nor followed when it is a link). A copy
    // that fails because another staging got there first succeeds.
    static void copyIfMissing(const std::filesystem::path& source, const std::filesystem::path& target);

    // The house-style include and the house text font in the resource bundle.
    static std::filesystem::path url();
    static std::filesystem::path fontURL();
    // The house-style include's text; throws std::system_error when it cannot be read as
    // UTF-8 text.
    static std::string text();
};

// The title-block settings include, loaded by every run kind but web publication.
struct TitleBlockSettings {
    TitleBlockSettings() = delete;

    static std::filesystem::path url();
    static std::string text();
};

// The settings include of web publication, which labels bar lines for the bar geometry of
// published scores.
struct BarLineLabels {
    BarLineLabels() = delete;

    static std::filesystem::path url();
    static std::string text();
};

// The settings include's place in the resource bundle.
std::filesystem::path resourceURL(EngravingRunSettingsFile file);

// Where the resource bundle is looked for, in order: the install's resource folder
// ("<prefix>/share/ondrel"), in debug builds this build tree's, then the install folder.
std::vector<std::filesystem::path> engraveResourceBundlePlaces();
// The first of the places that holds the bundle as a folder.
std::optional<std::filesystem::path>
firstEngraveResourceBundle(const std::vector<std::filesystem::path>& places);

} // namespace ondrel::engrave

#include "engrave/house_style_settings.hpp"

#include "sketch/text/unicode_text.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ondrel::engrave {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view engraveBundleName = "ZarevoDev_SketchEngrave";

// A missing resource means the installation is broken: nothing sensible can go on.
[[noreturn]] void stopForBrokenInstallation(const std::string& message) {
    std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}

std::optional<fs::path> installFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) {
        return std::nullopt;
    }
    return executable.parent_path().parent_path();
}

const fs::path& engraveResourceBundle() {
    static const fs::path bundle = [] {
        if (auto found = firstEngraveResourceBundle(engraveResourceBundlePlaces())) {
            return *found;
        }
        stopForBrokenInstallation("unable to find bundle named " + std::string(engraveBundleName));
    }();
    return bundle;
}

fs::path bundledResource(const fs::path& relative) {
    fs::path path = engraveResourceBundle() / relative;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        stopForBrokenInstallation("unable to find resource " + relative.native() + " in bundle " +
                                  std::string(engraveBundleName));
    }
    return path;
}

std::string bundledText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::system_error(errno != 0 ? errno : ENOENT, std::generic_category(),
                                "cannot read " + path.native());
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        throw std::system_error(EIO, std::generic_category(), "cannot read " + path.native());
    }
    std::string out = text.str();
    if (!sketch::text::isValidUtf8(out)) {
        throw std::system_error(EILSEQ, std::generic_category(), path.native() + " is not UTF-8 text");
    }
    return out;
}

bool somethingStandsAt(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && status.type() != fs::file_type::not_found;
}

} // namespace

std::vector<fs::path> engraveResourceBundlePlaces() {
    const std::string bundle = std::string(engraveBundleName) + ".bundle";
    std::vector<fs::path> places;
    const auto install = installFolder();
    if (install) {
        places.push_back(*install / "share" / "ondrel" / bundle);
    }
#if !defined(NDEBUG) && defined(ONDREL_ENGRAVE_BUILD_BUNDLE)
    places.push_back(fs::path(ONDREL_ENGRAVE_BUILD_BUNDLE));
#endif
    if (install) {
        places.push_back(*install / bundle);
    }
    return places;
}

std::optional<fs::path> firstEngraveResourceBundle(const std::vector<fs::path>& places) {
    for (const fs::path& place : places) {
        std::error_code error;
        if (fs::is_directory(place, error)) {
            return place;
        }
    }
    return std::nullopt;
}

fs::path HouseStyleSettings::url() { return bundledResource("HouseStyle.virudaza"); }

fs::path HouseStyleSettings::fontURL() {
    return bundledResource(fs::path(fontFolderName) / fontFileName);
}

std::string HouseStyleSettings::text() { return bundledText(url()); }

fs::path TitleBlockSettings::url() { return bundledResource("TitleBlock.virudaza"); }

std::string TitleBlockSettings::text() { return bundledText(url()); }

fs::path BarLineLabels::url() { return bundledResource("BarLabels.virudaza"); }

std::string BarLineLabels::text() { return bundledText(url()); }

fs::path resourceURL(EngravingRunSettingsFile file) {
    return file == EngravingRunSettingsFile::barLabels ? BarLineLabels::url() : TitleBlockSettings::url();
}

void HouseStyleSettings::copyIfMissing(const fs::path& source, const fs::path& target) {
    if (somethingStandsAt(target)) {
        return;
    }
    fs::create_directories(target.parent_path());
    try {
        fs::copy_file(source, target, fs::copy_options::none);
    } catch (const fs::filesystem_error&) {
        if (somethingStandsAt(target)) {
            return;
        }
        throw;
    }
}

fs::path HouseStyleSettings::stage(const fs::path& runFolder, EngravingRun kind) {
    const EngravingRunSettingsFile settings = settingsFile(kind);
    const fs::path settingsTarget = runFolder / fileName(settings);
    copyIfMissing(resourceURL(settings), settingsTarget);
    const fs::path houseStyle = url();
    copyIfMissing(houseStyle, runFolder / houseStyle.filename());
    copyIfMissing(fontURL(), runFolder / fontFolderName / fontFileName);
    return settingsTarget;
}

} // namespace ondrel::engrave

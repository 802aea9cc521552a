#pragma once

#include "ports/confined_process_port.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::engrave {

// Where the engraver program and its data folder (the folder it reads its Scheme library
// and ViruDaza init files from, as "KESTRUN_DATADIR") are, found outside the application's
// own install. Installs and build trees share one layout: the program in "bin/kestrun",
// its data in "share/kestrun" beside that "bin" folder.
struct EngraverHelperLocation {
    std::filesystem::path program;
    std::filesystem::path dataFolder; // never checked for existence

    static constexpr std::string_view overrideVariable = "ONDREL_KESTRUN";
    static constexpr std::string_view dataFolderVariable = "KESTRUN_DATADIR";
    // Probed in this order.
    static constexpr std::string_view programNames[] = {"kestrun", "kestrun.exe"};
    // Relative to the parent of the program's folder.
    static constexpr std::string_view defaultDataFolder = "share/kestrun";
    // Relative to each folder the development walk examines: a build tree's programs.
    static constexpr std::string_view developmentProgramFolder = "bin";
    // The folder itself and at most 7 ancestors.
    static constexpr std::size_t developmentWalkDepth = 8;

    // The environment entries a run of this engraver needs: "KESTRUN_DATADIR" alone.
    ports::Environment environment() const;

    // The engraver named by "ONDREL_KESTRUN" when that is set and not empty (none when it
    // names no executable: the search folders are then not looked at); else the first
    // search folder holding the program directly; else, in debug builds only, the first
    // build tree found in a search folder or one of its 7 nearest ancestors. A release
    // build never starts an engraver merely because it lies above a folder it searches.
    static std::optional<EngraverHelperLocation>
    locate(const ports::Environment& environment,
           const std::vector<std::filesystem::path>& searchFolders);

    // The given program with its data folder, when the program is an executable file.
    static std::optional<EngraverHelperLocation> at(const std::filesystem::path& program,
                                                    const ports::Environment& environment);

    bool operator==(const EngraverHelperLocation&) const = default;
};

// The version of the ViruDaza language an engraver accepts, as its banner names it.
struct EngraverVersion {
    std::string compatibleViruDaza; // for example "2.24.0"

    static constexpr std::string_view bannerKeyword = "ViruDaza";

    // The first number of two or three dotted parts after the last "ViruDaza" of the
    // banner's first line that holds the word; none when that line has no such number or
    // no line holds the word.
    static std::optional<EngraverVersion> fromBanner(std::string_view banner);

    bool operator==(const EngraverVersion&) const = default;
};

// Whether a file exists at the path (links followed) and this user may execute it.
bool isExecutableFile(const std::filesystem::path& path);

} // namespace ondrel::engrave

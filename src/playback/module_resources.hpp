#pragma once

// The playback module's resource folder (the built-in sound banks and the licence texts of
// the libraries it uses), found once per process.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::playback {

// The folder, tried in this order: "share/ondrel/playback" beside the running program's
// folder, "resources/playback" in the program's folder, and the source tree's resources.
// None when no candidate exists; a missing folder is reported by what then goes missing.
const std::optional<std::filesystem::path>& resourceBundle();

// The file `name` + "." + `extension` in the subfolder of the resource folder, when it exists.
std::optional<std::filesystem::path> resourceURL(std::string_view name, std::string_view extension,
                                                 std::string_view subdirectory);

struct BundledLicenses {
    BundledLicenses() = delete;

    static const std::vector<std::string>& names();
    // Licenses/<name>.txt in the resource folder, when it is there.
    static std::optional<std::filesystem::path> url(std::string_view forName);
};

} // namespace ondrel::playback

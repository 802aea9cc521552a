#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::platform {

// The folder the running program is installed in: the parent of the folder that holds its
// executable (for /usr/bin/ondrel, /usr). None when the executable cannot be found.
std::optional<std::filesystem::path> applicationBundle();
// The folder that holds the running program's executable.
std::optional<std::filesystem::path> mainExecutableFolder();

// A resource of this library, by name and extension: the installed copy in the bundle's
// "share/ondrel/sandbox" folder, else (in debug builds) the copy in this source tree. When
// neither exists, the installed place is answered, and reading it fails where it is used.
std::filesystem::path platformResource(std::string_view name, std::string_view extension);

// The home folder of the user running this program.
std::string userHomeFolder();

} // namespace ondrel::platform

#include "platform/platform_resources.hpp"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <system_error>

namespace ondrel::platform {

std::optional<std::filesystem::path> mainExecutableFolder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) {
        return std::nullopt;
    }
    return executable.parent_path();
}

std::optional<std::filesystem::path> applicationBundle() {
    const auto folder = mainExecutableFolder();
    if (!folder) {
        return std::nullopt;
    }
    return folder->parent_path();
}

std::filesystem::path platformResource(std::string_view name, std::string_view extension) {
    const std::string fileName = std::string(name) + "." + std::string(extension);
    const std::filesystem::path installed =
        applicationBundle().value_or("/usr") / "share" / "ondrel" / "sandbox" / fileName;
#if !defined(NDEBUG) && defined(ONDREL_SOURCE_RESOURCES)
    std::error_code error;
    if (!std::filesystem::exists(installed, error)) {
        return std::filesystem::path(ONDREL_SOURCE_RESOURCES) / "sandbox" / fileName;
    }
#endif
    return installed;
}

std::string userHomeFolder() {
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return found->pw_dir;
    }
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "/";
}

} // namespace ondrel::platform

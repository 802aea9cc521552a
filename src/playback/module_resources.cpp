#include "playback/module_resources.hpp"

#include <system_error>

namespace ondrel::playback {

namespace {

std::optional<std::filesystem::path> runningProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return std::nullopt;
    return program.parent_path();
}

} // namespace

const std::optional<std::filesystem::path>& resourceBundle() {
    static const std::optional<std::filesystem::path> folder = []() -> std::optional<std::filesystem::path> {
        std::vector<std::filesystem::path> candidates;
        if (auto program = runningProgramFolder()) {
            candidates.push_back(program->parent_path() / "share" / "ondrel" / "playback");
            candidates.push_back(*program / "resources" / "playback");
        }
#ifdef ONDREL_SOURCE_RESOURCES
        candidates.push_back(std::filesystem::path(ONDREL_SOURCE_RESOURCES) / "playback");
#endif
        for (const std::filesystem::path& candidate : candidates) {
            std::error_code error;
            if (std::filesystem::is_directory(candidate, error)) return candidate;
        }
        return std::nullopt;
    }();
    return folder;
}

std::optional<std::filesystem::path> resourceURL(std::string_view name, std::string_view extension,
                                                 std::string_view subdirectory) {
    const std::optional<std::filesystem::path>& folder = resourceBundle();
    if (!folder) return std::nullopt;
    const std::filesystem::path file = *folder / subdirectory / (std::string(name) + "." + std::string(extension));
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return file;
}

const std::vector<std::string>& BundledLicenses::names() {
    static const std::vector<std::string> list{"LGPL-2.1-fluidsynth", "libFLAC-BSD-3-Clause"};
    return list;
}

std::optional<std::filesystem::path> BundledLicenses::url(std::string_view forName) {
    return resourceURL(forName, "txt", "Licenses");
}

} // namespace ondrel::playback

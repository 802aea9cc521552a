#include "engrave/engraver_location.hpp"

#include "sketch/text/unicode_text.hpp"

#include <unistd.h>

#include <system_error>

namespace ondrel::engrave {

namespace fs = std::filesystem;

bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

namespace {

std::optional<std::string> nonEmptyVariable(const ports::Environment& environment,
                                            std::string_view name) {
    const auto found = environment.find(std::string(name));
    if (found == environment.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second;
}

fs::path absoluteFromWorkingFolder(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute;
}

// "." and ".." resolved, without a trailing separator (except for the root itself).
fs::path standardisedFolder(const fs::path& folder) {
    fs::path normal = absoluteFromWorkingFolder(folder).lexically_normal();
    std::string text = normal.native();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return fs::path(text);
}

fs::path dataFolderFor(const fs::path& program, const ports::Environment& environment) {
    if (const auto variable =
            nonEmptyVariable(environment, EngraverHelperLocation::dataFolderVariable)) {
        return absoluteFromWorkingFolder(*variable);
    }
    return program.parent_path().parent_path() / EngraverHelperLocation::defaultDataFolder;
}

std::optional<EngraverHelperLocation> probeFolder(const fs::path& folder,
                                                  const ports::Environment& environment) {
    for (const std::string_view name : EngraverHelperLocation::programNames) {
        if (auto location = EngraverHelperLocation::at(folder / name, environment)) {
            return location;
        }
    }
    return std::nullopt;
}

#if !defined(NDEBUG)
std::optional<EngraverHelperLocation> walkUpFrom(const fs::path& searchFolder,
                                                 const ports::Environment& environment) {
    fs::path current = standardisedFolder(searchFolder);
    for (std::size_t examined = 0; examined < EngraverHelperLocation::developmentWalkDepth;
         ++examined) {
        if (auto location = probeFolder(
                current / EngraverHelperLocation::developmentProgramFolder, environment)) {
            return location;
        }
        const fs::path parent = current.parent_path();
        if (parent.empty() || parent == current) {
            break;
        }
        current = parent;
    }
    return std::nullopt;
}
#endif

} // namespace

ports::Environment EngraverHelperLocation::environment() const {
    return {{std::string(dataFolderVariable), dataFolder.native()}};
}

std::optional<EngraverHelperLocation>
EngraverHelperLocation::at(const fs::path& program, const ports::Environment& environment) {
    if (!isExecutableFile(program)) {
        return std::nullopt;
    }
    return EngraverHelperLocation{program, dataFolderFor(program, environment)};
}

std::optional<EngraverHelperLocation>
EngraverHelperLocation::locate(const ports::Environment& environment,
                               const std::vector<fs::path>& searchFolders) {
    if (const auto named = nonEmptyVariable(environment, overrideVariable)) {
        return at(absoluteFromWorkingFolder(*named), environment);
    }
    for (const fs::path& folder : searchFolders) {
        if (auto location = probeFolder(folder, environment)) {
            return location;
        }
    }
#if !defined(NDEBUG)
    for (const fs::path& folder : searchFolders) {
        if (auto location = walkUpFrom(folder, environment)) {
            return location;
        }
    }
#endif
    return std::nullopt;
}

namespace {

bool isVersionDigit(std::string_view text, std::size_t offset, std::size_t& length) {
    const sketch::text::DecodedScalar decoded = sketch::text::decodeScalar(text, offset);
    length = decoded.length;
    return decoded.valid && sketch::text::isDecimalDigit(decoded.scalar);
}

// The end of a run of decimal digits starting at `offset` (`offset` itself when none).
std::size_t endOfDigits(std::string_view text, std::size_t offset) {
    std::size_t length = 0;
    while (offset < text.size() && isVersionDigit(text, offset, length)) {
        offset += length;
    }
    return offset;
}

// The first match of digits "." digits, optionally followed by "." digits.
std::optional<std::string_view> firstDottedVersion(std::string_view text) {
    std::size_t length = 0;
    for (std::size_t start = 0; start < text.size(); start += length) {
        if (!isVersionDigit(text, start, length)) {
            continue;
        }
        // Digits only begin a match at the start of their run or further in; the first
        // start that matches is the leftmost match.
        const std::size_t majorEnd = endOfDigits(text, start);
        if (majorEnd >= text.size() || text[majorEnd] != '.') {
            continue;
        }
        const std::size_t minorEnd = endOfDigits(text, majorEnd + 1);
        if (minorEnd == majorEnd + 1) {
            continue;
        }
        std::size_t end = minorEnd;
        if (minorEnd < text.size() && text[minorEnd] == '.') {
            const std::size_t patchEnd = endOfDigits(text, minorEnd + 1);
            if (patchEnd > minorEnd + 1) {
                end = patchEnd;
            }
        }
        return text.substr(start, end - start);
    }
    return std::nullopt;
}

} // namespace

std::optional<EngraverVersion> EngraverVersion::fromBanner(std::string_view banner) {
    std::size_t begin = 0;
    while (begin <= banner.size()) {
        std::size_t end = banner.find('\n', begin);
        if (end == std::string_view::npos) {
            end = banner.size();
        }
        const std::string_view line = banner.substr(begin, end - begin);
        const std::size_t keyword = line.rfind(bannerKeyword);
        if (!line.empty() && keyword != std::string_view::npos) {
            const auto version = firstDottedVersion(line.substr(keyword + bannerKeyword.size()));
            if (!version) {
                return std::nullopt;
            }
            return EngraverVersion{std::string(*version)};
        }
        begin = end + 1;
    }
    return std::nullopt;
}

} // namespace ondrel::engrave

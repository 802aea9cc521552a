#pragma once

#include "sketch/pitch/scale.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::sketch {

// Every scale the system knows: the built-in sets west and arab, then the user's own
// set. A library is a value; the process keeps one current library, and every library
// built draws a new revision number so that caches notice a replacement.
struct ScaleLibrary {
    struct SearchMatch {
        Scale scale;
        std::optional<std::string> matchedAlias;
        bool operator==(const SearchMatch&) const = default;
    };

    std::vector<Scale> scales;                      // west, then arab, then custom
    std::int64_t revision = 0;
    std::map<std::string, std::int64_t> indexByCode; // code -> position in scales

    // Builds and checks a library from the texts of the sets; throws ScaleError.
    ScaleLibrary(const std::map<ScaleSet, std::string>& texts, const std::optional<std::string>& customText,
                 const std::string& customFileName);
    // Builds the built-in sets read from a folder; throws ScaleError.
    explicit ScaleLibrary(const std::filesystem::path& directory);

    // Snapshot of the current library; makes the built-in library current first when
    // none is. Any thread.
    static ScaleLibrary current();
    static std::shared_ptr<const ScaleLibrary> currentShared();
    // The library of the built-in sets, built once; a broken installation stops the program.
    static const ScaleLibrary& builtIn();
    // The built-in set texts (compiled into the program); throws ScaleError.
    static std::map<ScaleSet, std::string> builtInTexts();
    // The built-in set files of a folder; throws ScaleError.
    static std::map<ScaleSet, std::string> builtInTexts(const std::filesystem::path& directory);
    // Builds a library of the built-in sets and this custom text and makes it current;
    // on error the current library stays.
    static void installCustom(const std::string& text, const std::string& fileName);
    // Reads a UTF-8 file and installs it as the custom set under its file name.
    static void loadCustom(const std::filesystem::path& file);
    static void resetToBuiltIn();

    std::optional<Scale> scale(std::string_view code) const;
    std::vector<Scale> scalesIn(ScaleSet set) const;
    bool hasCustomScales() const;
    // Ranked hits for a query: exact, then prefix, then anywhere; by library order within a rank.
    std::vector<SearchMatch> search(std::string_view query) const;

    // The Markdown scale reference of the built-in sets.
    std::string skillReference() const;
};

// The folder of the user's scale set: $XDG_DATA_HOME/Ondrel/Scales (by default
// ~/.local/share/Ondrel/Scales; the temporary folder's Ondrel/Scales without a home).
std::filesystem::path userScalesDirectory();
// The user's scale file, "custom.txt" in that folder.
std::filesystem::path customScaleFile();

// The key names and aliases are compared by: combining marks U+0300-U+036F dropped,
// accented Latin letters replaced by their base letters, lower-cased, tabs and space
// separators trimmed.
std::string searchKey(std::string_view text);

std::size_t hashValue(const ScaleLibrary::SearchMatch& match);

} // namespace ondrel::sketch

template <>
struct std::hash<ondrel::sketch::ScaleLibrary::SearchMatch> {
    std::size_t operator()(const ondrel::sketch::ScaleLibrary::SearchMatch& match) const {
        return ondrel::sketch::hashValue(match);
    }
};

#pragma once

// At every launch, removes what an older arrangement may have left: a ViruDaza copy the
// application had downloaded into its data folder, and the remembered path of a ViruDaza
// chosen in the settings.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::engine {

// The user-defaults store as far as the cleaning needs it.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual bool hasValue(std::string_view key) const = 0;
    virtual void removeValue(std::string_view key) = 0;

protected:
    UserDefaults() = default;
    UserDefaults(const UserDefaults&) = default;
    UserDefaults& operator=(const UserDefaults&) = default;
};

// The file operations of the cleaning. The default ones never follow a symbolic link below
// the data folder.
class LeftoverFiles {
public:
    virtual ~LeftoverFiles() = default;

    // Whether an item exists at `relative` below `base`.
    virtual bool exists(const std::filesystem::path& base, const std::filesystem::path& relative) = 0;
    // Removes it with everything in it; false when that failed.
    virtual bool remove(const std::filesystem::path& base, const std::filesystem::path& relative) = 0;

    static LeftoverFiles& standard();

protected:
    LeftoverFiles() = default;
    LeftoverFiles(const LeftoverFiles&) = default;
    LeftoverFiles& operator=(const LeftoverFiles&) = default;
};

struct ViruDazaLeftovers {
    ViruDazaLeftovers() = delete;

    struct Outcome {
        bool removedCopy = false; // the downloaded folder existed and was removed
        bool clearedPath = false; // the remembered path was set and has been removed

        bool didAnything() const { return removedCopy || clearedPath; }
        // The sentence for the log; none when nothing was done.
        std::optional<std::string> message() const;

        bool operator==(const Outcome&) const = default;
    };

    static constexpr std::string_view pathKey = "OndrelViruDazaPath";

    // "ViruDaza" in the "Ondrel" folder of the data folder.
    static std::filesystem::path copyFolder(const std::filesystem::path& applicationSupport);

    // Never fails; calls `report` once with the outcome's sentence when something was done.
    static Outcome clean(const std::filesystem::path& applicationSupport, UserDefaults& defaults,
                         LeftoverFiles& files, const std::function<void(const std::string&)>& report);
};

} // namespace ondrel::engine

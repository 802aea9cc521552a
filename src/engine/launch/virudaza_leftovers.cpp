#include "engine/launch/virudaza_leftovers.hpp"

#include "engine/files/confined_files.hpp"

namespace ondrel::engine {

namespace {

const std::filesystem::path leftoverCopyRelative = std::filesystem::path("Ondrel") / "ViruDaza";

class NoFollowLeftoverFiles : public LeftoverFiles {
public:
    bool exists(const std::filesystem::path& base, const std::filesystem::path& relative) override {
        return itemExists(base, relative);
    }
    bool remove(const std::filesystem::path& base, const std::filesystem::path& relative) override {
        return removeTree(base, relative);
    }
};

} // namespace

LeftoverFiles& LeftoverFiles::standard() {
    static NoFollowLeftoverFiles files;
    return files;
}

std::optional<std::string> ViruDazaLeftovers::Outcome::message() const {
    if (removedCopy && clearedPath) {
        return "Removed the ViruDaza Ondrel had downloaded and forgot the ViruDaza path chosen in Settings: Ondrel "
               "now engraves with its own engraver.";
    }
    if (removedCopy) {
        return "Removed the ViruDaza Ondrel had downloaded: Ondrel now engraves with its own engraver.";
    }
    if (clearedPath) {
        return "Forgot the ViruDaza path chosen in Settings: Ondrel now engraves with its own engraver.";
    }
    return std::nullopt;
}

std::filesystem::path ViruDazaLeftovers::copyFolder(const std::filesystem::path& applicationSupport) {
    return applicationSupport / leftoverCopyRelative;
}

ViruDazaLeftovers::Outcome ViruDazaLeftovers::clean(const std::filesystem::path& applicationSupport,
                                                    UserDefaults& defaults, LeftoverFiles& files,
                                                    const std::function<void(const std::string&)>& report) {
    Outcome outcome;
    if (files.exists(applicationSupport, leftoverCopyRelative)) {
        outcome.removedCopy = files.remove(applicationSupport, leftoverCopyRelative);
    }
    if (defaults.hasValue(pathKey)) {
        defaults.removeValue(pathKey);
        outcome.clearedPath = true;
    }
    if (const auto sentence = outcome.message()) {
        if (report) {
            report(*sentence);
        }
    }
    return outcome;
}

} // namespace ondrel::engine

#pragma once

#include <filesystem>
#include <string>

namespace ondrel::engrave::testing {

// A fresh folder under the temporary folder, removed with everything in it at the end.
class EngraveScratch {
public:
    EngraveScratch();
    ~EngraveScratch();
    EngraveScratch(const EngraveScratch&) = delete;
    EngraveScratch& operator=(const EngraveScratch&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::filesystem::path operator/(const std::string& name) const { return root / name; }

private:
    std::filesystem::path root;
};

// Writes a file, making its folders, and returns its path.
std::filesystem::path writeScratchFile(const std::filesystem::path& path, const std::string& text,
                                       bool executable = false);
std::string readScratchFile(const std::filesystem::path& path);

} // namespace ondrel::engrave::testing

#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ondrel::platform::testing {

// A fresh folder under the temporary folder, removed with everything in it at the end.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::filesystem::path operator/(const std::string& name) const { return root / name; }

private:
    std::filesystem::path root;
};

// Writes a file (making its folders) and returns its path.
std::filesystem::path writeTestFile(const std::filesystem::path& path, const std::string& text);
// Writes an executable shell script.
std::filesystem::path writeTestScript(const std::filesystem::path& path, const std::string& body);
std::string readTestFile(const std::filesystem::path& path);

} // namespace ondrel::platform::testing

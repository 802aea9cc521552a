#pragma once

// Texts tests read or compare: the head of a test sketch, files and finding messages.

#include "sketch/syntax/findings.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ondrel::sketch {

// The version and language lines a test sketch starts with.
inline const std::string sketchHead = "\\version \"2.24.0\"\n\\language \"english\"\n";

// The same lines followed by a blank line.
inline const std::string sketchHeadAndBlank = "\\version \"2.24.0\"\n\\language \"english\"\n\n";

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::vector<std::string> findingMessages(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const Finding& f : findings) out.push_back(f.message);
    return out;
}

} // namespace ondrel::sketch

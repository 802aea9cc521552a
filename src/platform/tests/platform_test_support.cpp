#include "platform_test_support.hpp"

#include "platform/sandbox_support.hpp"

#include <sstream>

namespace ondrel::platform::testing {

ScratchFolder::ScratchFolder() : root(SandboxSupport::makeTemporaryFolder("OndrelPlatformTest-")) {}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::filesystem::path writeTestFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::filesystem::path writeTestScript(const std::filesystem::path& path, const std::string& body) {
    writeTestFile(path, "#!/bin/sh\n" + body);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
    return path;
}

std::string readTestFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace ondrel::platform::testing

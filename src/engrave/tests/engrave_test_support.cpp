#include "engrave_test_support.hpp"

#include "sketch/model/uuid.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace ondrel::engrave::testing {

namespace fs = std::filesystem;

EngraveScratch::EngraveScratch()
    : root(fs::weakly_canonical(fs::temp_directory_path()) /
           ("OndrelEngraveTest-" + sketch::UUID::make().uuidString())) {
    fs::create_directories(root);
}

EngraveScratch::~EngraveScratch() {
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root, ignored);
}

fs::path writeScratchFile(const fs::path& path, const std::string& text, bool executable) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    if (executable) {
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    }
    return path;
}

std::string readScratchFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace ondrel::engrave::testing

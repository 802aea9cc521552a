#include "engraver/file_path.hpp"

#include <filesystem>

#include "engraver/file_name.hpp"

namespace kestrun::file_path {

namespace {

thread_local std::vector<std::string> SEARCH_PATH;
thread_local bool SET_UP = false;

bool is_file(const std::string& path) {
    std::error_code ec;
    auto st = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

} // namespace

void append_search_dir(std::string_view dir) { SEARCH_PATH.emplace_back(dir); }

void prepend_search_dir(std::string_view dir) { SEARCH_PATH.insert(SEARCH_PATH.begin(), std::string(dir)); }

void setup(std::string_view data_dir) {
    if (SET_UP) return;
    SET_UP = true;
    append_search_dir("");
    std::string d(data_dir);
    for (const char* sub : {"/fonts/svg/", "/fonts/otf/", "/scm", "/ps", "/vd"}) prepend_search_dir(d + sub);
}

std::vector<std::string> entries() { return SEARCH_PATH; }

std::string find(std::string_view name) {
    if (name.empty()) return {};
    if (name == "-") return "-";
    file_name::FileName file(name);
    if (file.is_absolute) {
        std::string rendered = file.to_string();
        return is_file(rendered) ? rendered : std::string();
    }
    for (const std::string& entry : entries()) {
        file_name::FileName dir(entry);
        std::string dir_text = dir.to_string();
        file_name::FileName candidate = file;
        candidate.root = dir.root;
        candidate.is_absolute = dir.is_absolute;
        if (file.dir.empty()) candidate.dir = dir_text;
        else if (!dir_text.empty()) candidate.dir = dir_text + "/" + file.dir;
        std::string rendered = candidate.to_string();
        if (is_file(rendered)) return rendered;
    }
    return {};
}

std::string find_with_extensions(std::string_view name, const std::vector<std::string>& extensions) {
    if (name.empty()) return {};
    if (name == "-") return "-";
    for (const std::string& ext : extensions) {
        std::string candidate(name);
        if (!ext.empty()) candidate += "." + ext;
        std::string found = find(candidate);
        if (!found.empty()) return found;
    }
    return {};
}

std::string to_string() {
    std::string out;
    bool first = true;
    for (const std::string& e : entries()) {
        if (!first) out += ':';
        out += e;
        first = false;
    }
    return out;
}

} // namespace kestrun::file_path

#include "engraver/file_name.hpp"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "scheme/utf8.hpp"

namespace kestrun::file_name {

FileName::FileName(std::string_view text) {
    is_absolute = !text.empty() && text.front() == '/';
    std::string_view rest = text;
    auto slash = text.rfind('/');
    if (slash != std::string_view::npos) {
        std::string_view head = text.substr(0, slash);
        rest = text.substr(slash + 1);
        if (rest == "." || rest == "..") {
            // A name ending in "." or ".." is a directory; the leading "/" of
            // "/.." stays, so the name remains absolute when displayed.
            dir = std::string(head);
            if (!head.empty() || is_absolute) dir += '/';
            dir += rest;
            return;
        }
        dir = std::string(head);
    } else if (text == "." || text == "..") {
        dir = std::string(text);
        return;
    }
    auto dot = rest.rfind('.');
    if (dot == std::string_view::npos) {
        base = std::string(rest);
    } else {
        base = std::string(rest.substr(0, dot));
        ext = std::string(rest.substr(dot + 1));
    }
}

std::string FileName::dir_part() const {
    std::string out;
    if (!root.empty()) out += root + ":";
    if (dir.empty() && is_absolute) out += '/';
    out += dir;
    return out;
}

std::string FileName::name() const { return ext.empty() ? base : base + "." + ext; }

std::string FileName::to_string() const {
    std::string n = name();
    std::string d = dir_part();
    if (!dir.empty() && !n.empty()) return d + "/" + n;
    return d + n;
}

FileName FileName::absolute(std::string_view working_directory) const {
    if (is_absolute) return *this;
    FileName wd(std::string(working_directory) + "/file.ext");
    FileName out;
    out.dir = wd.dir_part();
    if (!dir.empty()) out.dir += "/" + dir;
    out.base = base;
    out.ext = ext;
    out.is_absolute = true;
    return out;
}

std::string get_working_directory() {
    std::vector<char> buf(256);
    while (true) {
        if (::getcwd(buf.data(), buf.size()) != nullptr) return kestrun_scheme::utf8::repair(buf.data());
        if (errno != ERANGE) return {};
        buf.resize(buf.size() * 2);
    }
}

} // namespace kestrun::file_name

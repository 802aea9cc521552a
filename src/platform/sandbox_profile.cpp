#include "platform/sandbox_profile.hpp"

#include <algorithm>
#include <optional>
#include <system_error>

namespace ondrel::platform {

namespace {

// One expression of the profile language.
struct ProfileNode {
    enum class Kind { list, symbol, string, regex } kind = Kind::symbol;
    std::string text;
    std::vector<ProfileNode> items;
};

class ProfileScanner {
public:
    explicit ProfileScanner(std::string_view text) : text(text) {}

    std::vector<ProfileNode> readAll() {
        std::vector<ProfileNode> forms;
        skipBlank();
        while (at < text.size()) {
            forms.push_back(readNode(0));
            skipBlank();
        }
        return forms;
    }

private:
    void skipBlank() {
        while (at < text.size()) {
            const char c = text[at];
            if (c == ';') {
                while (at < text.size() && text[at] != '\n') {
                    ++at;
                }
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++at;
            } else {
                return;
            }
        }
    }

    ProfileNode readNode(int depth) {
        if (depth > 32) {
            throw SandboxProfileError("the profile nests too deeply");
        }
        const char c = text[at];
        if (c == '(') {
            ++at;
            ProfileNode list{ProfileNode::Kind::list, {}, {}};
            skipBlank();
            while (at < text.size() && text[at] != ')') {
                list.items.push_back(readNode(depth + 1));
                skipBlank();
            }
            if (at >= text.size()) {
                throw SandboxProfileError("the profile has an unclosed parenthesis");
            }
            ++at;
            return list;
        }
        if (c == ')') {
            throw SandboxProfileError("the profile has a stray closing parenthesis");
        }
        if (c == '"') {
            ++at;
            return ProfileNode{ProfileNode::Kind::string, readString(true), {}};
        }
        if (c == '#' && at + 1 < text.size() && text[at + 1] == '"') {
            at += 2;
            return ProfileNode{ProfileNode::Kind::regex, readString(false), {}};
        }
        const std::size_t start = at;
        while (at < text.size() && text[at] != '(' && text[at] != ')' && text[at] != ' ' &&
               text[at] != '\t' && text[at] != '\n' && text[at] != '\r' && text[at] != ';') {
            ++at;
        }
        return ProfileNode{ProfileNode::Kind::symbol, std::string(text.substr(start, at - start)), {}};
    }

    // The text up to the closing quote. A string's escapes are resolved; a regex keeps its
    // backslashes for the pattern reader.
    std::string readString(bool resolveEscapes) {
        std::string out;
        while (at < text.size() && text[at] != '"') {
            if (text[at] == '\\' && at + 1 < text.size()) {
                if (!resolveEscapes) {
                    out += '\\';
                }
                out += text[at + 1];
                at += 2;
            } else {
                out += text[at++];
            }
        }
        if (at >= text.size()) {
            throw SandboxProfileError("the profile has an unclosed string");
        }
        ++at;
        return out;
    }

    std::string_view text;
    std::size_t at = 0;
};

enum class ProfileAccess { read, write, exec, none };

std::optional<ProfileAccess> profileOperationAccess(const std::string& operation) {
    if (operation == "file-read*" || operation == "file-read-data" ||
        operation == "file-read-metadata") {
        return ProfileAccess::read;
    }
    if (operation == "file-write*") {
        return ProfileAccess::write;
    }
    if (operation == "process-exec" || operation == "process-exec*") {
        return ProfileAccess::exec;
    }
    if (operation == "process-fork") {
        return ProfileAccess::none;
    }
    return std::nullopt;
}

std::string profilePathValue(const ProfileNode& node,
                             const std::map<std::string, std::string>& parameters) {
    std::string path;
    if (node.kind == ProfileNode::Kind::string) {
        path = node.text;
    } else if (node.kind == ProfileNode::Kind::list && node.items.size() == 2 &&
               node.items[0].kind == ProfileNode::Kind::symbol && node.items[0].text == "param" &&
               node.items[1].kind == ProfileNode::Kind::string) {
        const auto found = parameters.find(node.items[1].text);
        if (found == parameters.end()) {
            throw SandboxProfileError("the profile uses the parameter " + node.items[1].text +
                                      ", which was not given");
        }
        path = found->second;
    } else {
        throw SandboxProfileError("the profile names a path in a form this runner does not read");
    }
    if (!path.starts_with('/')) {
        throw SandboxProfileError("the profile names a path that is not absolute: " + path);
    }
    return path;
}

// The include rule ^FOLDER/.*\.(EXT|EXT...)$ with FOLDER escaped for a regular expression;
// none for a folder written as \x00, which matches no file.
std::optional<SandboxFilePattern> readIncludePattern(const std::string& regex) {
    const std::string refusal = "the profile holds a pattern this runner cannot enforce: " + regex;
    if (!regex.starts_with('^')) {
        throw SandboxProfileError(refusal);
    }
    const std::string marker = "/.*\\.(";
    const std::size_t split = regex.rfind(marker);
    if (split == std::string::npos || !regex.ends_with(")$")) {
        throw SandboxProfileError(refusal);
    }
    const std::string escaped = regex.substr(1, split - 1);
    if (escaped == "\\x00") {
        return std::nullopt;
    }
    SandboxFilePattern pattern;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c == '\\') {
            if (i + 1 >= escaped.size()) {
                throw SandboxProfileError(refusal);
            }
            pattern.folder += escaped[++i];
        } else if (std::string_view(".*+?()[]{}|^$").find(c) != std::string_view::npos) {
            throw SandboxProfileError(refusal);
        } else {
            pattern.folder += c;
        }
    }
    const std::string alternation =
        regex.substr(split + marker.size(), regex.size() - 2 - (split + marker.size()));
    std::size_t start = 0;
    while (start <= alternation.size()) {
        const std::size_t bar = std::min(alternation.find('|', start), alternation.size());
        const std::string extension = alternation.substr(start, bar - start);
        const bool plain = !extension.empty() &&
                           std::all_of(extension.begin(), extension.end(), [](char e) {
                               return (e >= 'a' && e <= 'z') || (e >= 'A' && e <= 'Z') ||
                                      (e >= '0' && e <= '9');
                           });
        if (!plain) {
            throw SandboxProfileError(refusal);
        }
        pattern.extensions.push_back(extension);
        start = bar + 1;
    }
    if (!pattern.folder.starts_with('/')) {
        throw SandboxProfileError(refusal);
    }
    return pattern;
}

void readAllowRule(const ProfileNode& rule, const std::map<std::string, std::string>& parameters,
                   SandboxGrants& grants) {
    std::vector<ProfileAccess> accesses;
    std::vector<const ProfileNode*> filters;
    for (std::size_t i = 1; i < rule.items.size(); ++i) {
        const ProfileNode& item = rule.items[i];
        if (item.kind == ProfileNode::Kind::symbol) {
            const auto access = profileOperationAccess(item.text);
            if (!access) {
                throw SandboxProfileError("the profile allows " + item.text +
                                          ", which this runner cannot grant");
            }
            accesses.push_back(*access);
        } else if (item.kind == ProfileNode::Kind::list) {
            filters.push_back(&item);
        } else {
            throw SandboxProfileError("the profile has a rule this runner does not read");
        }
    }
    const bool touchesFiles = std::any_of(accesses.begin(), accesses.end(),
                                          [](ProfileAccess a) { return a != ProfileAccess::none; });
    if (touchesFiles && filters.empty()) {
        throw SandboxProfileError("the profile allows file access without naming a path");
    }
    for (const ProfileAccess access : accesses) {
        if (access == ProfileAccess::none) {
            continue;
        }
        for (const ProfileNode* filter : filters) {
            if (filter->items.size() != 2 || filter->items[0].kind != ProfileNode::Kind::symbol) {
                throw SandboxProfileError("the profile has a filter this runner does not read");
            }
            const std::string& kind = filter->items[0].text;
            if (kind == "regex") {
                if (access != ProfileAccess::read ||
                    filter->items[1].kind != ProfileNode::Kind::regex) {
                    throw SandboxProfileError("the profile has a pattern rule this runner cannot enforce");
                }
                if (auto pattern = readIncludePattern(filter->items[1].text)) {
                    grants.patterns.push_back(std::move(*pattern));
                }
                continue;
            }
            if (kind != "subpath" && kind != "literal") {
                throw SandboxProfileError("the profile has a filter this runner does not read: " + kind);
            }
            std::string path = profilePathValue(filter->items[1], parameters);
            if (access == ProfileAccess::write) {
                grants.writable.push_back(std::move(path));
            } else {
                grants.readable.push_back(std::move(path));
            }
        }
    }
}

std::size_t sandboxPathDepth(const std::string& path) {
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

} // namespace

SandboxGrants readSandboxProfile(std::string_view text,
                                 const std::map<std::string, std::string>& parameters) {
    SandboxGrants grants;
    for (const ProfileNode& form : ProfileScanner(text).readAll()) {
        if (form.kind != ProfileNode::Kind::list || form.items.empty() ||
            form.items[0].kind != ProfileNode::Kind::symbol) {
            throw SandboxProfileError("the profile has a form this runner does not read");
        }
        const std::string& head = form.items[0].text;
        if (head == "version") {
            if (form.items.size() != 2 || form.items[1].text != "1") {
                throw SandboxProfileError("the profile is not of version 1");
            }
        } else if (head == "deny") {
            if (form.items.size() != 2 || form.items[1].text != "default") {
                throw SandboxProfileError("the profile denies something other than the default; "
                                          "this runner denies everything not allowed");
            }
        } else if (head == "allow") {
            readAllowRule(form, parameters, grants);
        } else {
            throw SandboxProfileError("the profile has a rule this runner does not read: " + head);
        }
    }
    return grants;
}

std::vector<std::string> sandboxPatternFiles(const SandboxFilePattern& pattern,
                                             std::size_t entryLimit) {
    std::vector<std::string> files;
    std::error_code error;
    auto walk = std::filesystem::recursive_directory_iterator(
        pattern.folder, std::filesystem::directory_options::skip_permission_denied, error);
    std::size_t visited = 0;
    for (; !error && walk != std::filesystem::recursive_directory_iterator(); walk.increment(error)) {
        if (++visited > entryLimit) {
            break;
        }
        const auto type = walk->symlink_status(error).type();
        if (error || type != std::filesystem::file_type::regular) {
            error.clear();
            continue;
        }
        const std::string name = walk->path().filename().native();
        for (const std::string& extension : pattern.extensions) {
            if (name.size() > extension.size() + 1 && name.ends_with("." + extension)) {
                files.push_back(walk->path().native());
                break;
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> bubblewrapArguments(const SandboxGrants& grants,
                                             const std::vector<std::string>& patternFiles,
                                             const std::vector<std::string>& environment,
                                             const std::string& directory,
                                             const std::string& program,
                                             const std::vector<std::string>& arguments) {
    std::vector<std::string> out = {"--unshare-all", "--new-session", "--die-with-parent",
                                    "--cap-drop",    "ALL",           "--clearenv"};
    for (const std::string& entry : environment) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        out.insert(out.end(), {"--setenv", entry.substr(0, equals), entry.substr(equals + 1)});
    }
    out.insert(out.end(), {"--proc", "/proc", "--dev", "/dev"});

    // Parents are mounted before children, so a folder bound inside another keeps its own
    // access; the same path granted both ways is writable.
    struct Bind {
        std::string path;
        bool writable;
    };
    std::vector<Bind> binds;
    for (const std::string& path : grants.readable) {
        if (std::find(grants.writable.begin(), grants.writable.end(), path) == grants.writable.end()) {
            binds.push_back({path, false});
        }
    }
    for (const std::string& path : patternFiles) {
        binds.push_back({path, false});
    }
    for (const std::string& path : grants.writable) {
        binds.push_back({path, true});
    }
    std::stable_sort(binds.begin(), binds.end(), [](const Bind& a, const Bind& b) {
        const auto depthA = sandboxPathDepth(a.path);
        const auto depthB = sandboxPathDepth(b.path);
        return depthA != depthB ? depthA < depthB : (!a.writable && b.writable);
    });
    for (const Bind& bind : binds) {
        out.insert(out.end(), {bind.writable ? "--bind-try" : "--ro-bind-try", bind.path, bind.path});
    }
    out.insert(out.end(), {"--remount-ro", "/", "--chdir", directory, "--", program});
    out.insert(out.end(), arguments.begin(), arguments.end());
    return out;
}

} // namespace ondrel::platform

#include "scheme/prims/system.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/popen.hpp"
#include "scheme/prims/random.hpp"
#include "scheme/prims/strftime.hpp"
#include "scheme/printer.hpp"

extern char** environ;

namespace kestrun_scheme::prims::system {

using namespace value;

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// A text with a NUL cannot name a file: the system would see only the part
// before it. Sets errno to EINVAL for such a text.
bool has_nul(const std::string& s) {
    if (s.find('\0') == std::string::npos) return false;
    errno = EINVAL;
    return true;
}


bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
        else return false;
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

Value text_or_false(const char* raw) {
    if (raw == nullptr) return kFalse;
    std::string_view s(raw);
    if (!valid_utf8(s)) return kFalse;
    return Value::str(s);
}

Value unsigned_integer(std::uint64_t n) {
    if (n <= static_cast<std::uint64_t>(Value::FIXNUM_MAX)) return Value::fixnum(static_cast<std::int64_t>(n));
    return number::from_mpz(mpz_class(static_cast<unsigned long>(n)));
}

std::int64_t seconds_or_zero(std::int64_t s) { return s < 0 ? 0 : s; }

// ---- command line, environment, process, host ----

Value p_command_line(const Value*, std::size_t) {
    Value var = module::module_variable(module::core_module(), intern("%command-line"));
    if (var == kFalse) return kNil;
    Value v = var.as<Variable>()->value;
    return v == kUndefined ? kNil : v;
}

Value p_getenv(const Value* a, std::size_t) {
    auto name = string_arg("getenv", 1, a[0]);
    if (!name) return kThrown;
    if (name->find('\0') != std::string::npos) return kFalse;
    return text_or_false(std::getenv(name->c_str()));
}

bool bad_env_name(const std::string& name) {
    return name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos;
}

Value p_setenv(const Value* a, std::size_t) {
    auto name = string_arg("setenv", 1, a[0]);
    if (!name) return kThrown;
    if (bad_env_name(*name)) return error::system("setenv", std::make_error_code(std::errc::invalid_argument));
    if (is_string(a[1])) {
        std::string v(string_view_of(a[1]));
        if (v.find('\0') != std::string::npos)
            return error::system("setenv", std::make_error_code(std::errc::invalid_argument));
        if (::setenv(name->c_str(), v.c_str(), 1) != 0) return error::system("setenv", last_error());
    } else if (::unsetenv(name->c_str()) != 0) {
        return error::system("setenv", last_error());
    }
    return kUnspecified;
}

Value p_unsetenv(const Value* a, std::size_t) {
    auto name = string_arg("unsetenv", 1, a[0]);
    if (!name) return kThrown;
    if (bad_env_name(*name)) return error::system("unsetenv", std::make_error_code(std::errc::invalid_argument));
    if (::unsetenv(name->c_str()) != 0) return error::system("unsetenv", last_error());
    return kUnspecified;
}

Value p_environ(const Value*, std::size_t) {
    std::vector<Value> out;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) out.push_back(Value::str(lossy_text(*e)));
    return Value::list(out.data(), out.size());
}

std::optional<std::string>& cwd_cache() {
    thread_local std::optional<std::string> cache;
    return cache;
}

Value p_getcwd(const Value*, std::size_t) {
    auto& cache = cwd_cache();
    if (!cache) {
        std::vector<char> buf(PATH_MAX);
        while (::getcwd(buf.data(), buf.size()) == nullptr) {
            if (errno != ERANGE) return error::system_with_path("getcwd", last_error(), ".");
            buf.resize(buf.size() * 2);
        }
        cache = lossy_text(buf.data());
    }
    return Value::str(*cache);
}

Value p_chdir(const Value* a, std::size_t) {
    auto path = string_arg("chdir", 1, a[0]);
    if (!path) return kThrown;
    cwd_cache().reset();
    if (has_nul(*path) || ::chdir(path->c_str()) != 0) return error::system_with_path("chdir", last_error(), *path);
    return kUnspecified;
}

Value p_getpid(const Value*, std::size_t) { return Value::fixnum(::getpid()); }

Value p_uname(const Value*, std::size_t) {
    return Value::vector({Value::str("Darwin"), Value::str("localhost"), Value::str(""), Value::str(""),
                          Value::str("x86_64")});
}

template <std::size_t I> Value utsname_field(const Value* a, std::size_t) {
    static constexpr const char* NAMES[] = {"utsname:sysname", "utsname:nodename", "utsname:release",
                                            "utsname:version", "utsname:machine"};
    return vector_element(NAMES[I], a[0], I);
}

Value p_gethostname(const Value*, std::size_t) { return Value::str("localhost"); }
Value p_getlogin(const Value*, std::size_t) { return text_or_false(std::getenv("USER")); }
Value p_version(const Value*, std::size_t) { return Value::str("3.0.10"); }
Value p_major_version(const Value*, std::size_t) { return Value::str("3"); }
Value p_minor_version(const Value*, std::size_t) { return Value::str("0"); }
Value p_micro_version(const Value*, std::size_t) { return Value::str("10"); }
Value p_effective_version(const Value*, std::size_t) { return Value::str("3.0"); }
Value p_always_false(const Value*, std::size_t) { return kFalse; }
Value p_nothing(const Value*, std::size_t) { return kUnspecified; }

// ---- files ----

Value p_file_exists(const Value* a, std::size_t) {
    auto path = string_arg("file-exists?", 1, a[0]);
    if (!path) return kThrown;
    struct ::stat st {};
    return Value::boolean(!has_nul(*path) && ::stat(path->c_str(), &st) == 0);
}

Value p_file_is_directory(const Value* a, std::size_t) {
    auto path = string_arg("file-is-directory?", 1, a[0]);
    if (!path) return kThrown;
    struct ::stat st {};
    return Value::boolean(!has_nul(*path) && ::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

Value p_access(const Value* a, std::size_t) {
    auto path = string_arg("access?", 1, a[0]);
    if (!path) return kThrown;
    struct ::stat st {};
    return Value::boolean(!has_nul(*path) && ::stat(path->c_str(), &st) == 0);
}

Value p_delete_file(const Value* a, std::size_t) {
    auto path = string_arg("delete-file", 1, a[0]);
    if (!path) return kThrown;
    if (has_nul(*path) || ::unlink(path->c_str()) != 0) return error::system_with_path("delete-file", last_error(), *path);
    return kUnspecified;
}

Value p_rename_file(const Value* a, std::size_t) {
    auto from = string_arg("rename-file", 1, a[0]);
    if (!from) return kThrown;
    auto to = string_arg("rename-file", 2, a[1]);
    if (!to) return kThrown;
    if (has_nul(*from) || has_nul(*to) || ::rename(from->c_str(), to->c_str()) != 0) return error::system_with_path("rename-file", last_error(), *from);
    return kUnspecified;
}

// Copies the bytes of from into to; the error of the first step that failed.
std::optional<std::error_code> copy_contents(const std::string& from, const std::string& to) {
    if (has_nul(from) || has_nul(to)) return last_error();
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return last_error();
    struct ::stat st {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        std::error_code ec = S_ISDIR(st.st_mode) ? std::make_error_code(std::errc::is_a_directory) : last_error();
        ::close(in);
        return ec;
    }
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        std::error_code ec = last_error();
        ::close(in);
        return ec;
    }
    std::vector<char> buf(65536);
    std::optional<std::error_code> failure;
    while (!failure) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = last_error();
            break;
        }
        if (n == 0) break;
        const char* p = buf.data();
        auto left = static_cast<std::size_t>(n);
        while (left > 0) {
            ssize_t w = ::write(out, p, left);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                failure = last_error();
                break;
            }
            p += w;
            left -= static_cast<std::size_t>(w);
        }
    }
    ::close(in);
    if (::close(out) != 0 && !failure) failure = last_error();
    return failure;
}

Value p_copy_file(const Value* a, std::size_t) {
    auto from = string_arg("copy-file", 1, a[0]);
    if (!from) return kThrown;
    auto to = string_arg("copy-file", 2, a[1]);
    if (!to) return kThrown;
    if (auto ec = copy_contents(*from, *to)) return error::system_with_path("copy-file", *ec, *from);
    return kUnspecified;
}

Value p_mkdir(const Value* a, std::size_t) {
    auto path = string_arg("mkdir", 1, a[0]);
    if (!path) return kThrown;
    if (has_nul(*path) || ::mkdir(path->c_str(), 0777) != 0) return error::system_with_path("mkdir", last_error(), *path);
    return kUnspecified;
}

Value p_rmdir(const Value* a, std::size_t) {
    auto path = string_arg("rmdir", 1, a[0]);
    if (!path) return kThrown;
    if (has_nul(*path) || ::rmdir(path->c_str()) != 0) return error::system_with_path("rmdir", last_error(), *path);
    return kUnspecified;
}

// The stat vector of a path, with the birth time where the system keeps one.
std::optional<Value> stat_path(const std::string& path, bool follow) {
    struct ::stat st {};
    if (has_nul(path) || (follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return std::nullopt;
    Value v = stat_vector(st);
    struct ::statx sx {};
    if (::statx(AT_FDCWD, path.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME) != 0)
        v.as<Vector>()->items[10] = Value::fixnum(seconds_or_zero(sx.stx_btime.tv_sec));
    return v;
}

Value p_stat(const Value* a, std::size_t n) {
    auto path = string_arg("stat", 1, a[0]);
    if (!path) return kThrown;
    auto v = stat_path(*path, true);
    if (v) return *v;
    if (n > 1 && a[1] == kFalse) return kFalse;
    return error::system_with_path("stat", last_error(), *path);
}

Value p_lstat(const Value* a, std::size_t) {
    auto path = string_arg("lstat", 1, a[0]);
    if (!path) return kThrown;
    auto v = stat_path(*path, false);
    if (v) return *v;
    return error::system_with_path("lstat", last_error(), *path);
}

struct StatField {
    const char* name;
    std::size_t index;
};
constexpr StatField STAT_FIELDS[] = {{"stat:dev", 0},   {"stat:ino", 1},    {"stat:mode", 2},  {"stat:nlink", 3},
                                     {"stat:uid", 4},   {"stat:gid", 5},    {"stat:size", 7},  {"stat:atime", 8},
                                     {"stat:mtime", 9}, {"stat:ctime", 10}, {"stat:type", 13}, {"stat:perms", 14}};

template <std::size_t I> Value stat_field(const Value* a, std::size_t) {
    return vector_element(STAT_FIELDS[I].name, a[0], STAT_FIELDS[I].index);
}

template <std::size_t... I> void register_stat_fields(std::index_sequence<I...>) {
    (module::defprim(STAT_FIELDS[I].name, 1, 0, false, stat_field<I>), ...);
}

Value p_canonicalize_path(const Value* a, std::size_t) {
    auto path = string_arg("canonicalize-path", 1, a[0]);
    if (!path) return kThrown;
    char* resolved = has_nul(*path) ? nullptr : ::realpath(path->c_str(), nullptr);
    if (resolved == nullptr) return error::system_with_path("canonicalize-path", last_error(), *path);
    std::string text = lossy_text(resolved);
    std::free(resolved);
    return Value::str(text);
}

// The sorted entry names of a directory, without "." and ".."; none with
// errno set when the directory cannot be read.
std::optional<std::vector<std::string>> directory_names(const std::string& path) {
    DIR* d = has_nul(path) ? nullptr : ::opendir(path.c_str());
    if (d == nullptr) return std::nullopt;
    std::vector<std::string> names;
    while (true) {
        errno = 0;
        struct ::dirent* e = ::readdir(d);
        if (e == nullptr) break;
        auto name = dir_entry_name(e->d_name);
        if (!name || *name == "." || *name == "..") continue;
        names.push_back(std::move(*name));
    }
    ::closedir(d);
    std::stable_sort(names.begin(), names.end());
    return names;
}

Value string_list(const std::vector<std::string>& names) {
    std::vector<Value> items;
    items.reserve(names.size());
    for (const auto& n : names) items.push_back(Value::str(n));
    return Value::list(items.data(), items.size());
}

Value p_opendir(const Value* a, std::size_t) {
    auto path = string_arg("opendir", 1, a[0]);
    if (!path) return kThrown;
    auto names = directory_names(*path);
    if (!names) return error::system_with_path("opendir", last_error(), *path);
    names->insert(names->begin(), {".", ".."});
    return make_variable(string_list(*names));
}

Value p_readdir(const Value* a, std::size_t) {
    if (a[0].type_code() != VARIABLE) return error::wrong_type("readdir", 1, a[0]);
    Variable* cell = a[0].as<Variable>();
    if (!cell->value.is_pair()) return kEof;
    Value name = car(cell->value);
    cell->value = cdr(cell->value);
    return name;
}

Value p_scandir(const Value* a, std::size_t n) {
    auto path = string_arg("scandir", 1, a[0]);
    if (!path) return kThrown;
    auto names = directory_names(*path);
    if (!names) return kFalse;
    names->push_back(".");
    names->push_back("..");
    std::stable_sort(names->begin(), names->end());
    Value select = n > 1 ? a[1] : kUndefined;
    std::vector<Value> kept;
    for (const auto& name : *names) {
        Value s = Value::str(name);
        if (select != kUndefined) {
            Value r = eval::apply(select, &s, 1);
            if (r.failed()) return r;
            if (single(r) == kFalse) continue;
        }
        kept.push_back(s);
    }
    return Value::list(kept.data(), kept.size());
}

// ---- path text ----

// Where the last component of a path starts (see basename and dirname).
std::size_t last_component_start(std::string_view p) {
    std::size_t start = p.size();
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '/') continue;
        if (start == p.size()) start = i; // the first non-slash
        if (i > 0 && p[i - 1] == '/') start = i;
    }
    return start;
}

Value p_basename(const Value* a, std::size_t n) {
    auto path = string_arg("basename", 1, a[0]);
    if (!path) return kThrown;
    std::optional<std::string> suffix;
    if (n > 1 && a[1] != kUndefined) {
        suffix = string_arg("basename", 2, a[1]);
        if (!suffix) return kThrown;
    }
    std::string_view p(*path);
    if (p == "/" || p == "//") return Value::str("/");
    std::string_view result = p.substr(last_component_start(p));
    if (suffix && suffix->size() < result.size() && result.ends_with(*suffix))
        result.remove_suffix(suffix->size());
    return Value::str(result);
}

Value p_dirname(const Value* a, std::size_t) {
    auto path = string_arg("dirname", 1, a[0]);
    if (!path) return kThrown;
    std::string_view p(*path);
    bool absolute = p.starts_with('/');
    std::size_t bound = absolute ? 1 : 0;
    std::size_t pos = last_component_start(p);
    while (pos > bound && p[pos - 1] == '/') --pos;
    if (pos > bound) return Value::str(p.substr(0, pos));
    return Value::str(absolute ? "/" : ".");
}

Value p_absolute_file_name(const Value* a, std::size_t) {
    auto path = string_arg("absolute-file-name?", 1, a[0]);
    if (!path) return kThrown;
    return Value::boolean(path->starts_with('/'));
}

Value p_file_name_separator(const Value* a, std::size_t) {
    return Value::boolean(a[0].is_char() && a[0].char_value() == U'/');
}

Value p_parse_path(const Value* a, std::size_t n) {
    Value tail = n > 1 && a[1] != kUndefined ? a[1] : kNil;
    if (a[0] == kFalse) return tail;
    auto path = string_arg("parse-path", 1, a[0]);
    if (!path) return kThrown;
    std::vector<Value> pieces;
    std::size_t from = 0;
    while (true) {
        std::size_t colon = path->find(':', from);
        pieces.push_back(Value::str(std::string_view(*path).substr(from, colon - from)));
        if (colon == std::string::npos) break;
        from = colon + 1;
    }
    return Value::list_with_tail(pieces.data(), pieces.size(), tail);
}

// ---- diagnostics ----

Value p_system_error_errno(const Value* a, std::size_t) {
    auto items = Value::list_to_vec(a[0]);
    if (!items || items->size() < 5 || !(*items)[4].is_pair()) return Value::fixnum(0);
    return car((*items)[4]);
}

Value p_warn(const Value* a, std::size_t n) {
    std::string line;
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) line += ' ';
        printer::print(a[i], line, false);
    }
    line += '\n';
    port::Port* err = port::as_port(port::current_error_port());
    err->write(line);
    err->flush();
    return kUnspecified;
}

Value p_backtrace(const Value*, std::size_t) {
    auto& calls = eval::calls();
    std::string text;
    std::size_t shown = 0;
    for (auto it = calls.rbegin(); it != calls.rend() && shown < 30; ++it, ++shown) {
        compile::Lambda* L = *it;
        text += "  ";
        text += L->name == kFalse ? "<anonymous>" : printer::display_string(L->name);
        if (L->has_location && L->location.file != kFalse)
            text += " (" + printer::display_string(L->location.file) + ":" + std::to_string(L->location.line + 1) + ")";
        text += '\n';
    }
    port::flush_std();
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return kUnspecified;
}

} // namespace

void define_core_variable(std::string_view name, Value v) {
    Value var = module::module_ensure_local_variable(module::core_module(), intern(name));
    var.as<Variable>()->value = v;
}

std::optional<std::string> string_arg(std::string_view subr, std::int64_t pos, Value v) {
    if (!is_string(v)) {
        error::wrong_type_expecting(subr, pos, "string", v);
        return std::nullopt;
    }
    return std::string(string_view_of(v));
}

std::optional<std::int64_t> exact_integer_arg(std::string_view subr, std::int64_t pos, Value v) {
    auto n = number::to_i64(v);
    if (!n || (!v.is_fixnum() && v.type_code() != REAL)) {
        error::wrong_type_expecting(subr, pos, "exact integer", v);
        return std::nullopt;
    }
    return n;
}

Value vector_element(std::string_view subr, Value v, std::size_t index) {
    if (!is_vector(v) || v.as<Vector>()->len <= index) return error::wrong_type(subr, 1, v);
    return v.as<Vector>()->items[index];
}

std::string lossy_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t len = 1;
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            // The longest prefix that is a valid sequence decides how much is replaced.
            if (len == 0 || i + len > bytes.size() || !valid_utf8(bytes.substr(i, len))) {
                std::size_t bad = 1;
                while (bad < len && i + bad < bytes.size() &&
                       (static_cast<unsigned char>(bytes[i + bad]) & 0xC0) == 0x80 &&
                       !(bad == 1 && ((c == 0xE0 && static_cast<unsigned char>(bytes[i + 1]) < 0xA0) ||
                                      (c == 0xED && static_cast<unsigned char>(bytes[i + 1]) >= 0xA0) ||
                                      (c == 0xF0 && static_cast<unsigned char>(bytes[i + 1]) < 0x90) ||
                                      (c == 0xF4 && static_cast<unsigned char>(bytes[i + 1]) >= 0x90))))
                    ++bad;
                out += "\xEF\xBF\xBD";
                i += len == 0 ? 1 : bad;
                continue;
            }
        }
        out.append(bytes.substr(i, len));
        i += len;
    }
    return out;
}

Value stat_vector(const struct ::stat& st) {
    const char* type = S_ISLNK(st.st_mode) ? "symlink" : S_ISREG(st.st_mode) ? "regular"
                       : S_ISDIR(st.st_mode) ? "directory" : "unknown";
    auto size = static_cast<std::uint64_t>(st.st_size < 0 ? 0 : st.st_size);
    return Value::vector({
        Value::fixnum(static_cast<std::int32_t>(st.st_dev)),
        unsigned_integer(st.st_ino),
        Value::fixnum(st.st_mode),
        unsigned_integer(st.st_nlink),
        Value::fixnum(st.st_uid),
        Value::fixnum(st.st_gid),
        Value::fixnum(static_cast<std::int64_t>(st.st_rdev)),
        unsigned_integer(size),
        Value::fixnum(seconds_or_zero(st.st_atim.tv_sec)),
        Value::fixnum(seconds_or_zero(st.st_mtim.tv_sec)),
        Value::fixnum(0), // birth time: filled in where the system reports it
        Value::fixnum(4096),
        unsigned_integer(size / 512 + (size % 512 != 0 ? 1 : 0)),
        intern(type),
        Value::fixnum(st.st_mode & 07777),
    });
}

std::optional<std::string> dir_entry_name(const char* raw) {
    if (raw == nullptr) return std::nullopt;
    return lossy_text(raw);
}

int system_open_flags(std::int64_t scheme_flags) {
    int flags = 0;
    switch (scheme_flags & 3) {
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default: flags = O_RDONLY; break;
    }
    if ((scheme_flags & 8) != 0) flags |= O_APPEND;
    if ((scheme_flags & 512) != 0) flags |= O_CREAT;
    if ((scheme_flags & 1024) != 0) flags |= O_TRUNC;
    if ((scheme_flags & 2048) != 0) flags |= O_EXCL;
    return flags;
}

void install_system_bindings() {
    using module::defprim;
    defprim("command-line", 0, 0, false, p_command_line);
    defprim("program-arguments", 0, 0, false, p_command_line);
    define_core_variable("%command-line", Value::list({Value::str("kestrun")}));
    defprim("getenv", 1, 0, false, p_getenv);
    defprim("setenv", 2, 0, false, p_setenv);
    defprim("unsetenv", 1, 0, false, p_unsetenv);
    defprim("environ", 0, 0, false, p_environ);
    defprim("getcwd", 0, 0, false, p_getcwd);
    defprim("chdir", 1, 0, false, p_chdir);
    defprim("getpid", 0, 0, false, p_getpid);
    defprim("uname", 0, 0, false, p_uname);
    defprim("utsname:sysname", 1, 0, false, utsname_field<0>);
    defprim("utsname:nodename", 1, 0, false, utsname_field<1>);
    defprim("utsname:release", 1, 0, false, utsname_field<2>);
    defprim("utsname:version", 1, 0, false, utsname_field<3>);
    defprim("utsname:machine", 1, 0, false, utsname_field<4>);
    defprim("gethostname", 0, 0, false, p_gethostname);
    defprim("getlogin", 0, 0, false, p_getlogin);
    defprim("version", 0, 0, false, p_version);
    defprim("major-version", 0, 0, false, p_major_version);
    defprim("minor-version", 0, 0, false, p_minor_version);
    defprim("micro-version", 0, 0, false, p_micro_version);
    defprim("effective-version", 0, 0, false, p_effective_version);
    defprim("provided?", 1, 0, false, p_always_false);
    defprim("provide", 1, 0, false, p_nothing);
    defprim("file-exists?", 1, 0, false, p_file_exists);
    defprim("file-is-directory?", 1, 0, false, p_file_is_directory);
    defprim("access?", 2, 0, false, p_access);
    define_core_variable("R_OK", Value::fixnum(4));
    define_core_variable("W_OK", Value::fixnum(2));
    define_core_variable("X_OK", Value::fixnum(1));
    define_core_variable("F_OK", Value::fixnum(0));
    defprim("delete-file", 1, 0, false, p_delete_file);
    defprim("rename-file", 2, 0, false, p_rename_file);
    defprim("copy-file", 2, 0, false, p_copy_file);
    defprim("mkdir", 1, 1, false, p_mkdir);
    defprim("rmdir", 1, 0, false, p_rmdir);
    defprim("stat", 1, 1, false, p_stat);
    defprim("lstat", 1, 0, false, p_lstat);
    register_stat_fields(std::make_index_sequence<std::size(STAT_FIELDS)>{});
    defprim("basename", 1, 1, false, p_basename);
    defprim("dirname", 1, 0, false, p_dirname);
    defprim("canonicalize-path", 1, 0, false, p_canonicalize_path);
    defprim("absolute-file-name?", 1, 0, false, p_absolute_file_name);
    defprim("parse-path", 1, 1, false, p_parse_path);
    define_core_variable("file-name-separator-string", Value::str("/"));
    defprim("file-name-separator?", 1, 0, false, p_file_name_separator);
    random::install_temporary_file_bindings();
    defprim("opendir", 1, 0, false, p_opendir);
    defprim("readdir", 1, 0, false, p_readdir);
    defprim("closedir", 1, 0, false, p_nothing);
    defprim("scandir", 1, 2, false, p_scandir);
    strftime::install_time_bindings();
    popen::install_command_bindings();
    defprim("system-error-errno", 1, 0, false, p_system_error_errno);
    define_core_variable("ENOENT", Value::fixnum(2));
    define_core_variable("EEXIST", Value::fixnum(17));
    define_core_variable("EACCES", Value::fixnum(13));
    define_core_variable("ENOTDIR", Value::fixnum(20));
    define_core_variable("EISDIR", Value::fixnum(21));
    define_core_variable("O_RDONLY", Value::fixnum(0));
    define_core_variable("O_WRONLY", Value::fixnum(1));
    define_core_variable("O_RDWR", Value::fixnum(2));
    define_core_variable("O_CREAT", Value::fixnum(512));
    define_core_variable("O_EXCL", Value::fixnum(2048));
    define_core_variable("O_TRUNC", Value::fixnum(1024));
    define_core_variable("O_APPEND", Value::fixnum(8));
    random::install_random_bindings();
    defprim("debug-enable", 0, 0, true, p_nothing);
    defprim("debug-disable", 0, 0, true, p_nothing);
    defprim("backtrace", 0, 1, false, p_backtrace);
    defprim("warn", 0, 0, true, p_warn);
}

} // namespace kestrun_scheme::prims::system

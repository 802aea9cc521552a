#include "engraver/general.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engraver/file_name.hpp"
#include "engraver/file_path.hpp"
#include "engraver/program_option.hpp"
#include "engraver/warn.hpp"
#include "scheme/bytevector.hpp"
#include "scheme/error.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/port.hpp"
#include "scheme/printer.hpp"
#include "scheme/utf8.hpp"

extern char** environ;

namespace kestrun::general {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace num = kestrun_scheme::number;

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    while (true) {
        auto at = text.find(separator, from);
        pieces.emplace_back(text.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) return pieces;
        from = at + 1;
    }
}

std::optional<Value> assoc(Value key, Value alist) {
    for (Value l = alist; l.is_pair(); l = val::cdr(l)) {
        Value e = val::car(l);
        if (e.is_pair() && val::equal(val::car(e), key)) return e;
    }
    return std::nullopt;
}

Value chain_assoc_get(Value key, Value chain, Value dflt) {
    bool by_identity = val::is_symbol(key);
    for (Value c = chain; c.is_pair(); c = val::cdr(c)) {
        for (Value l = val::car(c); l.is_pair(); l = val::cdr(l)) {
            Value e = val::car(l);
            if (!e.is_pair()) continue;
            if (by_identity ? val::car(e) == key : val::equal(val::car(e), key)) return val::cdr(e);
        }
    }
    return dflt;
}

std::string format_argument(Value v, unsigned precision, bool escape) {
    if (num::is_exact_integer(v)) {
        std::int64_t n = v.is_fixnum() ? v.fixnum_value() : 0;
        return std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(n))));
    }
    if (num::is_number(v)) {
        double d = num::to_f64(v).value_or(0.0);
        if (!std::isfinite(d)) {
            warn::warning("Found infinity or nan in output.  Substituting 0.0");
            return "0.0";
        }
        char buf[400];
        auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, static_cast<int>(precision));
        return std::string(buf, r.ptr);
    }
    if (val::is_string(v)) {
        std::string_view s = val::string_view_of(v);
        if (!escape) return std::string(s);
        std::string out = "\"";
        for (char c : s) {
            if (c == '\\') out += "\\\\";
            else if (c == '"') out += "\\\"";
            else if (c == '$') out += "\\$";
            else out += c;
        }
        out += '"';
        return out;
    }
    if (val::is_symbol(v)) return std::string(val::symbol_name(v));
    warn::print_message(warn::LOG_PROGRESS, {},
                        "\nUnsupported SCM value for format: " + kestrun_scheme::printer::display_string(v), false);
    return {};
}

namespace {

// The byte length of the UTF-8 character starting at text[i].
std::size_t char_length(std::string_view text, std::size_t i) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    return std::min(len, text.size() - i);
}

} // namespace

std::string vd_format(std::string_view format, std::span<const Value> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    std::size_t cursor = 0;
    std::size_t next_arg = 0;
    while (true) {
        auto tilde = format.find('~', cursor);
        if (tilde == std::string_view::npos) {
            out.append(format.substr(cursor));
            break;
        }
        out.append(format.substr(cursor, tilde - cursor));
        if (tilde + 1 == format.size()) break;
        std::size_t clen = char_length(format, tilde + 1);
        std::string_view c = format.substr(tilde + 1, clen);
        cursor = tilde + 1 + clen;
        if (c == "~") {
            out += '~';
            continue;
        }
        if (next_arg == args.size()) {
            warn::programming_error("vd_format: not enough arguments for format.");
            return {};
        }
        Value arg = args[next_arg++];
        unsigned precision = 8;
        std::string_view directive = c;
        if (c == "$") {
            precision = 2;
        } else if (c[0] >= '0' && c[0] <= '9') {
            precision = static_cast<unsigned>(c[0] - '0');
            if (cursor == format.size()) {
                out += format_argument(arg, precision, false);
                break;
            }
            std::size_t dlen = char_length(format, cursor);
            directive = format.substr(cursor, dlen);
            cursor += dlen;
        }
        if (directive == "$" || directive == "A" || directive == "a" || directive == "f")
            out += format_argument(arg, precision, false);
        else if (directive == "S" || directive == "s")
            out += format_argument(arg, precision, true);
    }
    if (next_arg < args.size()) warn::programming_error("vd_format: too many arguments");
    return out;
}

std::string percent_encode(std::string_view text) {
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    for (char ch : text) {
        auto b = static_cast<unsigned char>(ch);
        bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                    b == '.' || b == '/' || b == ':' || b == '_';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += HEX[b >> 4];
            out += HEX[b & 15];
        }
    }
    return out;
}

std::string camel_case_to_lisp_identifier(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            if (i > 0) out += '-';
            c = static_cast<char>(c - 'A' + 'a');
        }
        out += c == '_' ? '-' : c;
    }
    return out;
}

ChildRun run_child(const std::string& program, const std::vector<std::string>& args) {
    ChildRun run;
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
        run.start_error = errno;
        return run;
    }
    if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
        run.start_error = errno;
        ::close(out_pipe[0]);
        ::close(out_pipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    if (rc != 0) {
        run.start_error = rc;
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        return run;
    }
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open_count = 2;
    while (open_count > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[65536];
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got > 0) {
                sinks[i]->append(buf, static_cast<std::size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    while (::waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    return run;
}

// ---- Scheme primitives ----

namespace {

bool absent(const Value* a, std::size_t n, std::size_t i) { return i >= n || a[i] == val::kUndefined; }

Value p_empty_list(const Value*, std::size_t) { return val::kNil; }

Value p_find_file(const Value* a, std::size_t n) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:find-file", 1, "string", a[0]);
    std::string name(val::string_view_of(a[0]));
    std::string found = file_path::find(name);
    if (!found.empty()) {
        warn::print_message(warn::LOG_DEBUG, {}, "Found file in search path: " + name + " -> " + found, true);
        return Value::str(found);
    }
    if (absent(a, n, 1) || a[1] == val::kFalse) return val::kFalse;
    warn::error("cannot find file '" + name + "' (load path: '" + file_path::to_string() + "', cwd: '" +
                file_name::get_working_directory() + "')");
}

Value p_rename_file(const Value* a, std::size_t) {
    for (int i = 0; i < 2; ++i)
        if (!val::is_string(a[i])) return err::wrong_type_expecting("vd:rename-file", i + 1, "string", a[i]);
    std::string from(val::string_view_of(a[0]));
    std::string to(val::string_view_of(a[1]));
    if (std::rename(from.c_str(), to.c_str()) != 0) warn::error("cannot rename `" + from + "' to `" + to + "'");
    return val::kUnspecified;
}

Value p_dirp(const Value* a, std::size_t) {
    if (!num::is_integer(a[0])) return val::kFalse;
    auto n = num::to_i64(a[0]);
    return Value::boolean(!n || *n == -1 || *n == 0 || *n == 1);
}

Value p_assoc_get(const Value* a, std::size_t n) {
    if (!a[1].is_pair() && a[1] != val::kNil) return err::wrong_type_expecting("vd:assoc-get", 2, "list", a[1]);
    if (auto e = assoc(a[0], a[1])) return val::cdr(*e);
    if (n < 3) return val::kFalse;
    Value dflt = absent(a, n, 2) ? val::kFalse : a[2];
    if (n >= 4 && a[3] == val::kTrue) {
        warn::programming_error("Cannot find key `" + kestrun_scheme::printer::write_string(a[0]) +
                                "' in alist, setting to `" + kestrun_scheme::printer::write_string(dflt) + "'.");
    }
    return dflt;
}

Value p_chain_assoc_get(const Value* a, std::size_t n) {
    Value r = chain_assoc_get(a[0], a[1], val::kUndefined);
    if (r != val::kUndefined) return r;
    if (n < 3) return val::kFalse;
    Value dflt = absent(a, n, 2) ? val::kFalse : a[2];
    if (n >= 4 && a[3] == val::kTrue) {
        warn::programming_error("Cannot find key `" + kestrun_scheme::printer::write_string(a[0]) +
                                "' in achain, setting to `" + kestrun_scheme::printer::write_string(dflt) + "'.");
    }
    return dflt;
}

Value p_string_substitute(const Value* a, std::size_t) {
    for (int i = 0; i < 3; ++i)
        if (!val::is_string(a[i])) return err::wrong_type_expecting("vd:string-substitute", i + 1, "string", a[i]);
    std::string_view from = val::string_view_of(a[0]);
    std::string_view to = val::string_view_of(a[1]);
    std::string_view s = val::string_view_of(a[2]);
    if (from.empty()) return Value::str(s);
    std::string out;
    std::size_t at = 0;
    while (true) {
        auto hit = s.find(from, at);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(at, hit - at));
        out.append(to);
        at = hit + from.size();
    }
    out.append(s.substr(at));
    return Value::string(std::move(out));
}

Value p_string_percent_encode(const Value* a, std::size_t) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:string-percent-encode", 1, "string", a[0]);
    return Value::string(percent_encode(val::string_view_of(a[0])));
}

Value p_number_to_string(const Value* a, std::size_t) {
    if (!num::is_number(a[0])) return err::wrong_type_expecting("vd:number->string", 1, "number", a[0]);
    if (num::is_exact(a[0])) return Value::string(std::to_string(a[0].is_fixnum() ? a[0].fixnum_value() : 0));
    double d = num::to_f64(a[0]).value_or(0.0);
    if (!std::isfinite(d)) {
        warn::programming_error("infinity or NaN encountered while converting Real number, setting to zero");
        d = 0.0;
    }
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 4);
    return Value::string(std::string(buf, r.ptr));
}

Value p_version(const Value*, std::size_t) { return Value::list({Value::fixnum(2), Value::fixnum(26), Value::fixnum(0)}); }

Value p_dimensionp(const Value* a, std::size_t) { return Value::boolean(num::is_number(a[0])); }

Value p_wide_char_to_utf8(const Value* a, std::size_t) {
    std::int64_t c = a[0].is_fixnum() ? a[0].fixnum_value() : -1;
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return err::wrong_type_expecting("vd:wide-char->utf-8", 1, "character code", a[0]);
    std::string out;
    kestrun_scheme::printer::append_utf8(out, static_cast<char32_t>(c));
    return Value::string(std::move(out));
}

Value p_effective_prefix(const Value*, std::size_t) { return Value::str(program_option::data_dir()); }

Value p_stderr_redirect(const Value*, std::size_t) {
    warn::print_message(warn::LOG_DEBUG, {}, "vd:stderr-redirect is not supported; continuing on the original stderr\n",
                        true);
    return val::kUnspecified;
}

Value p_hash_table_keys(const Value* a, std::size_t) {
    auto* t = kestrun_scheme::hashtable::as_table(a[0]);
    if (t == nullptr) return err::wrong_type_expecting("vd:hash-table-keys", 1, "hash table", a[0]);
    Value keys = val::kNil;
    for (auto [key, value] : t->entries()) keys = val::cons(key, keys);
    return keys;
}

Value p_camel_case_to_lisp_identifier(const Value* a, std::size_t) {
    if (!val::is_symbol(a[0])) return err::wrong_type_expecting("vd:camel-case->lisp-identifier", 1, "symbol", a[0]);
    return val::intern(camel_case_to_lisp_identifier(val::symbol_name(a[0])));
}

Value p_format(const Value* a, std::size_t n) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:format", 1, "string", a[0]);
    return Value::string(vd_format(val::string_view_of(a[0]), std::span<const Value>(a + 1, n - 1)));
}

Value p_spawn(const Value* a, std::size_t n) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:spawn", 1, "string", a[0]);
    std::string command(val::string_view_of(a[0]));
    std::vector<std::string> args;
    for (std::size_t i = 1; i < n; ++i) args.emplace_back(val::is_string(a[i]) ? val::string_view_of(a[i]) : "");
    kestrun_scheme::port::flush_all();
    ChildRun run = run_child(command, args);
    if (run.start_error != 0) {
        warn::warning("g_spawn_sync failed (-1): " + command + ": " + std::strerror(run.start_error));
        return Value::fixnum(-1);
    }
    warn::print_message(warn::LOG_DEBUG, {},
                        "\n" + kestrun_scheme::utf8::repair(run.out) + kestrun_scheme::utf8::repair(run.err), true);
    if (WIFSIGNALED(run.status)) return Value::fixnum(-1);
    return Value::fixnum(static_cast<std::int64_t>(WEXITSTATUS(run.status)) * 256);
}

Value p_base64_encode(const Value* a, std::size_t) {
    auto* bv = kestrun_scheme::bytevector::as_bytevector(a[0]);
    if (bv == nullptr) return err::wrong_type_expecting("vd:base64-encode", 1, "bytevector", a[0]);
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto& b = bv->bytes;
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= b.size(); i += 3) {
        std::uint32_t w = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += ALPHABET[(w >> s) & 63];
    }
    if (b.size() - i == 1) {
        std::uint32_t w = b[i] << 16;
        out += ALPHABET[(w >> 18) & 63];
        out += ALPHABET[(w >> 12) & 63];
        out += "==";
    } else if (b.size() - i == 2) {
        std::uint32_t w = (b[i] << 16) | (b[i + 1] << 8);
        out += ALPHABET[(w >> 18) & 63];
        out += ALPHABET[(w >> 12) & 63];
        out += ALPHABET[(w >> 6) & 63];
        out += '=';
    }
    return Value::string(std::move(out));
}

} // namespace

void define_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:parsed-undead-list!", 0, 0, false, p_empty_list);
    defprim("vd:smob-protects", 0, 0, false, p_empty_list);
    defprim("vd:find-file", 1, 1, false, p_find_file);
    defprim("vd:rename-file", 2, 0, false, p_rename_file);
    defprim("vd:dir?", 1, 0, false, p_dirp);
    defprim("vd:assoc-get", 2, 2, false, p_assoc_get);
    defprim("vd:chain-assoc-get", 2, 2, false, p_chain_assoc_get);
    defprim("vd:string-substitute", 3, 0, false, p_string_substitute);
    defprim("vd:string-percent-encode", 1, 0, false, p_string_percent_encode);
    defprim("vd:number->string", 1, 0, false, p_number_to_string);
    defprim("vd:version", 0, 0, false, p_version);
    defprim("vd:dimension?", 1, 0, false, p_dimensionp);
    defprim("vd:wide-char->utf-8", 1, 0, false, p_wide_char_to_utf8);
    defprim("vd:effective-prefix", 0, 0, false, p_effective_prefix);
    defprim("vd:stderr-redirect", 1, 1, false, p_stderr_redirect);
    defprim("vd:hash-table-keys", 1, 0, false, p_hash_table_keys);
    defprim("vd:camel-case->lisp-identifier", 1, 0, false, p_camel_case_to_lisp_identifier);
    defprim("vd:format", 1, 0, true, p_format);
    defprim("vd:spawn", 1, 0, true, p_spawn);
    defprim("vd:base64-encode", 1, 0, false, p_base64_encode);
}

} // namespace kestrun::general

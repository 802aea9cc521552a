#include "engraver/warn.hpp"

#include <unicode/uchar.h>

#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <vector>

#include "scheme/error.hpp"
#include "scheme/format.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/printer.hpp"
#include "scheme/utf8.hpp"

namespace kestrun::warn {

using kestrun_scheme::value::Value;

namespace {

struct WarnState {
    std::uint32_t loglevel = LOGLEVEL_INFO;
    bool at_line_start = true;
    bool warning_as_error = false;
    std::uint32_t defer_depth = 0;
    bool deferred_failure = false;
    std::vector<std::string> expected;
    std::unordered_set<std::string> deprecations_seen;
};

thread_local WarnState STATE;

void report_loglevel() {
    print_message(LOG_DEBUG, {}, "Log level set to " + std::to_string(STATE.loglevel) + "\n", true);
}

std::optional<std::uint32_t> parse_mask(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

std::string lower_case(std::string_view text) {
    std::string out;
    for (char32_t c : kestrun_scheme::utf8::decode(kestrun_scheme::utf8::repair(text)))
        kestrun_scheme::printer::append_utf8(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
    return out;
}

// The fatal path of a graded diagnostic.
void fatal_or_defer(std::string_view message, std::string_view location) {
    if (STATE.defer_depth == 0) error(message, location);
    STATE.deferred_failure = true;
    print_message(LOG_ERROR, location, prefixed_line("fatal error", message), true);
}

} // namespace

std::uint32_t loglevel() { return STATE.loglevel; }

bool is_loglevel(std::uint32_t bit) { return (STATE.loglevel & bit) != 0; }

void set_loglevel(std::uint32_t mask) {
    STATE.loglevel = mask;
    report_loglevel();
}

void set_loglevel_by_name(std::string_view name) {
    std::string lower = lower_case(name);
    std::string_view l = lower;
    std::uint32_t mask;
    if (l.starts_with("debug")) mask = LOGLEVEL_DEBUG;
    else if (l.starts_with("info")) mask = LOGLEVEL_INFO;
    else if (l.starts_with("prog")) mask = LOGLEVEL_PROGRESS;
    else if (l.starts_with("basic")) mask = LOGLEVEL_BASIC;
    else if (l.starts_with("warn")) mask = LOGLEVEL_WARN;
    else if (l.starts_with("err")) mask = LOGLEVEL_ERROR;
    else if (l.starts_with("none")) mask = LOGLEVEL_NONE;
    else if (auto m = parse_mask(l)) mask = *m;
    else {
        non_fatal_error("unknown log level `" + lower + "', using default (INFO)");
        mask = LOGLEVEL_INFO;
    }
    set_loglevel(mask);
}

bool warning_as_error() { return STATE.warning_as_error; }
void set_warning_as_error(bool on) { STATE.warning_as_error = on; }

void print_message(std::uint32_t level, std::string_view location, std::string_view text, bool fresh_line) {
    if ((STATE.loglevel & level) == 0) return;
    kestrun_scheme::port::flush_std();
    std::fflush(stdout);
    flockfile(stderr);
    if (fresh_line && !STATE.at_line_start) std::fputc('\n', stderr);
    std::string out;
    if (!location.empty()) {
        out.append(location);
        out += ": ";
    }
    out.append(text);
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
    funlockfile(stderr);
    if (!out.empty()) STATE.at_line_start = out.back() == '\n';
    else if (fresh_line) STATE.at_line_start = true;
}

std::string prefixed_line(std::string_view prefix, std::string_view message) {
    std::string line;
    line.append(prefix);
    line += ": ";
    line.append(message);
    if (line.size() >= 1024) {
        std::size_t cut = 1023;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
    }
    line += '\n';
    return line;
}

void warning(std::string_view message, std::string_view location) {
    if (is_expected(message)) {
        print_message(LOG_DEBUG, location, prefixed_line("suppressed warning", message), true);
    } else if (STATE.warning_as_error) {
        fatal_or_defer(message, location);
    } else {
        print_message(LOG_WARN, location, prefixed_line("warning", message), true);
    }
}

void non_fatal_error(std::string_view message, std::string_view location) {
    if (is_expected(message)) {
        print_message(LOG_DEBUG, location, prefixed_line("suppressed error", message), true);
    } else if (STATE.warning_as_error) {
        fatal_or_defer(message, location);
    } else {
        print_message(LOG_ERROR, location, prefixed_line("error", message), true);
    }
}

void programming_error(std::string_view message, std::string_view location) {
    if (is_expected(message)) {
        print_message(LOG_DEBUG, location, prefixed_line("suppressed programming error", message), true);
    } else if (STATE.warning_as_error) {
        fatal_or_defer(message, location);
    } else {
        print_message(LOG_ERROR, location, prefixed_line("programming error", message), true);
        print_message(LOG_ERROR, location, "continuing, cross fingers\n", true);
    }
}

void print_fatal_error(std::string_view message, std::string_view location) {
    print_message(LOG_ERROR, location, prefixed_line("fatal error", message), true);
}

void error(std::string_view message, std::string_view location) {
    print_fatal_error(message, location);
    exit_process(1);
}

void exit_process(int status) {
    kestrun_scheme::port::flush_all();
    std::fflush(nullptr);
    std::_Exit(status);
}

void expect_warning(std::string text) { STATE.expected.push_back(std::move(text)); }

bool is_expected(std::string_view message) {
    auto& list = STATE.expected;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (message.starts_with(*it)) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

void check_expected_warnings() {
    std::vector<std::string> list = std::move(STATE.expected);
    STATE.expected.clear();
    if (list.empty()) return;
    std::string text = std::to_string(list.size()) + " expected warning(s) not encountered: ";
    for (const auto& t : list) {
        text += "\n        ";
        text += t;
    }
    warning(text);
}

bool first_deprecation(std::string_view text) { return STATE.deprecations_seen.emplace(text).second; }

WarningAsErrorExitDeferrer::WarningAsErrorExitDeferrer() { ++STATE.defer_depth; }

WarningAsErrorExitDeferrer::~WarningAsErrorExitDeferrer() {
    if (STATE.deferred_failure) exit_process(1);
    --STATE.defer_depth;
}

std::string os_error_text(const std::error_code& error) {
    std::string text = error.message();
    auto at = text.find(" (os error ");
    if (at != std::string::npos) text.resize(at);
    return text;
}

// ---- Scheme primitives ----

namespace {

namespace err = kestrun_scheme::error;
namespace val = kestrun_scheme::value;

// The message of a primitive: the format at format_pos (0-based) filled with
// the arguments after it; none with an error pending.
std::optional<std::string> message_from_args(std::string_view subr, const Value* a, std::size_t n,
                                             std::size_t format_pos) {
    if (!val::is_string(a[format_pos])) {
        err::wrong_type_expecting(subr, static_cast<std::int64_t>(format_pos + 1), "string", a[format_pos]);
        return std::nullopt;
    }
    return kestrun_scheme::format::simple_format_string(val::string_view_of(a[format_pos]), a + format_pos + 1,
                                                        n - format_pos - 1);
}

#define KESTRUN_MESSAGE_OR_FAIL(var, subr)                                                         \
    auto var = message_from_args(subr, a, n, 0);                                                   \
    if (!var) return err::Thrown{}

Value p_error(const Value* a, std::size_t n) {
    KESTRUN_MESSAGE_OR_FAIL(m, "vd:error");
    error(*m);
}

Value p_non_fatal_error(const Value* a, std::size_t n) {
    KESTRUN_MESSAGE_OR_FAIL(m, "vd:non-fatal-error");
    non_fatal_error(*m);
    return val::kUnspecified;
}

Value p_programming_error(const Value* a, std::size_t n) {
    KESTRUN_MESSAGE_OR_FAIL(m, "vd:programming-error");
    programming_error(*m);
    return val::kUnspecified;
}

Value p_warning(const Value* a, std::size_t n) {
    KESTRUN_MESSAGE_OR_FAIL(m, "vd:warning");
    warning(*m);
    return val::kUnspecified;
}

Value p_deprecation_warning(const Value* a, std::size_t n) {
    KESTRUN_MESSAGE_OR_FAIL(m, "vd:deprecation-warning");
    if (!first_deprecation(*m)) return val::kFalse;
    warning(*m);
    return val::kTrue;
}

Value p_progress(const Value* a, std::size_t n) {
    KESTRUN_MESSAGE_OR_FAIL(m, "vd:progress");
    print_message(LOG_PROGRESS, {}, *m, false);
    return val::kUnspecified;
}

Value p_basic_progress(const Value* a, std::size_t n) {
    KESTRUN_MESSAGE_OR_FAIL(m, "vd:basic-progress");
    print_message(LOG_BASIC, {}, *m + "\n", true);
    return val::kUnspecified;
}

Value p_message(const Value* a, std::size_t n) {
    KESTRUN_MESSAGE_OR_FAIL(m, "vd:message");
    print_message(LOG_INFO, {}, *m, true);
    return val::kUnspecified;
}

Value p_debug(const Value* a, std::size_t n) {
    KESTRUN_MESSAGE_OR_FAIL(m, "vd:debug");
    print_message(LOG_DEBUG, {}, *m, true);
    return val::kUnspecified;
}

Value p_warning_located(const Value* a, std::size_t n) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:warning-located", 1, "string", a[0]);
    auto m = message_from_args("vd:warning-located", a, n, 1);
    if (!m) return err::Thrown{};
    warning(*m, val::string_view_of(a[0]));
    return val::kUnspecified;
}

Value p_expect_warning(const Value* a, std::size_t n) {
    KESTRUN_MESSAGE_OR_FAIL(m, "vd:expect-warning");
    expect_warning(std::move(*m));
    return val::kUnspecified;
}

Value p_check_expected_warnings(const Value*, std::size_t) {
    check_expected_warnings();
    return val::kUnspecified;
}

#undef KESTRUN_MESSAGE_OR_FAIL

// printf-style directives become their simple-format counterparts.
std::string translate_printf_format(std::string_view in) {
    std::string out;
    auto plain = [&out](char c) {
        if (c == '~') out += "~~";
        else out += c;
    };
    for (std::size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '%') {
            plain(c);
            continue;
        }
        if (i + 1 == in.size()) {
            out += '~';
            continue;
        }
        char next = in[++i];
        if (next == 'd' || next == 's') {
            out += "~a";
        } else if (next == '%') {
            out += '%';
        } else {
            out += '~';
            plain(next);
        }
    }
    return out;
}

Value p_translate_cpp_warning_scheme(const Value* a, std::size_t) {
    if (!val::is_string(a[0])) return err::wrong_type_expecting("vd:translate-cpp-warning-scheme", 1, "string", a[0]);
    return Value::str(translate_printf_format(val::string_view_of(a[0])));
}

} // namespace

void define_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:error", 1, 0, true, p_error);
    defprim("vd:non-fatal-error", 1, 0, true, p_non_fatal_error);
    defprim("vd:programming-error", 1, 0, true, p_programming_error);
    defprim("vd:warning", 1, 0, true, p_warning);
    defprim("vd:deprecation-warning", 1, 0, true, p_deprecation_warning);
    defprim("vd:progress", 1, 0, true, p_progress);
    defprim("vd:basic-progress", 1, 0, true, p_basic_progress);
    defprim("vd:message", 1, 0, true, p_message);
    defprim("vd:debug", 1, 0, true, p_debug);
    defprim("vd:warning-located", 2, 0, true, p_warning_located);
    defprim("vd:expect-warning", 1, 0, true, p_expect_warning);
    defprim("vd:check-expected-warnings", 0, 0, false, p_check_expected_warnings);
    defprim("vd:translate-cpp-warning-scheme", 1, 0, false, p_translate_cpp_warning_scheme);
}

} // namespace kestrun::warn

#include "engraver/input.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/format.hpp"
#include "scheme/module.hpp"
#include "scheme/utf8.hpp"

namespace kestrun::input {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;

// ---- SourceFile ----

SourceFile* SourceFile::open(std::string_view name) {
    std::string bytes;
    if (name == "-") {
        char buf[65536];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, stdin)) > 0) bytes.append(buf, got);
    } else {
        bytes = gulp_file(name);
    }
    return from_data(name, std::move(bytes));
}

SourceFile* SourceFile::from_data(std::string_view name, std::string bytes) {
    Value v = val::make_foreign<SourceFile>();
    SourceFile* f = as_source_file(v);
    f->name = std::string(name);
    f->data = std::move(bytes);
    for (std::size_t i = 0; i < f->data.size(); ++i)
        if (f->data[i] == '\n') f->newlines.push_back(i);
    f->self = v;
    return f;
}

std::pair<std::size_t, std::size_t> SourceFile::line_bounds(std::size_t position) const {
    if (position == data.size() && position != 0) --position;
    auto it = std::lower_bound(newlines.begin(), newlines.end(), position);
    std::size_t start = it == newlines.begin() ? 0 : *std::prev(it) + 1;
    std::size_t end = it == newlines.end() ? data.size() : *it;
    return {start, end};
}

PositionCounts SourceFile::get_counts(std::size_t position) const {
    PositionCounts c;
    if (position > data.size()) return c;
    auto before = std::lower_bound(newlines.begin(), newlines.end(), position) - newlines.begin();
    c.line = line_offset + 1 + before;
    std::size_t p = position == data.size() && position != 0 ? position - 1 : position;
    std::size_t start = line_bounds(position).first;
    c.byte_offset = p > start ? p - start : 0;
    for (std::size_t i = start; i < start + c.byte_offset; ++i) {
        auto b = static_cast<unsigned char>(data[i]);
        if ((b & 0xC0) == 0x80) continue;
        ++c.chars;
        c.column = b == '\t' ? (c.column / 8 + 1) * 8 : c.column + 1;
    }
    return c;
}

std::string SourceFile::quote_input(std::size_t position) const {
    if (position > data.size()) return " (position unknown)";
    auto [start, end] = line_bounds(position);
    PositionCounts c = get_counts(position);
    std::size_t d = std::min(c.byte_offset, end - start);
    std::string out = kestrun_scheme::utf8::repair(std::string_view(data).substr(start, d));
    out += '\n';
    out.append(c.column, ' ');
    out += kestrun_scheme::utf8::repair(std::string_view(data).substr(start + d, end - start - d));
    return out;
}

void SourceFile::print(std::string& out, bool) const {
    out += "#<Source_file ";
    out += name;
    out += " >";
}

// ---- Input ----

std::int64_t Input::line_number() const {
    if (source == nullptr || start > source->data.size()) return 0;
    return source->get_counts(start).line;
}

std::string Input::location_string() const {
    if (source == nullptr) return " (position unknown)";
    PositionCounts c = source->get_counts(start);
    return source->name + ":" + std::to_string(c.line) + ":" + std::to_string(c.column + 1);
}

std::pair<std::string, std::string> Input::compose(std::string_view text) const {
    if (source == nullptr) return {std::string(text), std::string()};
    return {std::string(text) + "\n" + source->quote_input(start), location_string()};
}

void Input::message(std::string_view text) const {
    auto [m, loc] = compose(text);
    warn::print_message(warn::LOG_INFO, loc, m, true);
}

void Input::debug_output(std::string_view text) const {
    auto [m, loc] = compose(text);
    warn::print_message(warn::LOG_DEBUG, loc, m, true);
}

void Input::warning(std::string_view text) const {
    auto [m, loc] = compose(text);
    warn::warning(m, loc);
}

void Input::non_fatal_error(std::string_view text) const {
    auto [m, loc] = compose(text);
    warn::non_fatal_error(m, loc);
}

void Input::programming_error(std::string_view text) const {
    auto [m, loc] = compose(text);
    warn::programming_error(m, loc);
}

void Input::error(std::string_view text) const {
    auto [m, loc] = compose(text);
    warn::error(m, loc);
}

Value Input::to_value() const { return val::make_foreign<Input>(*this); }

void Input::print(std::string& out, bool) const {
    out += "#<location ";
    out += location_string();
    out += '>';
}

bool Input::equal(Value other) const {
    const Input* o = as_input(other);
    return o != nullptr && o->source == source && o->start == start && o->end == end;
}

Input* as_input(Value v) { return val::as_foreign<Input>(v); }
SourceFile* as_source_file(Value v) { return val::as_foreign<SourceFile>(v); }

std::string gulp_file(std::string_view name, std::optional<std::size_t> limit) {
    std::string bytes;
    int fd = ::open(std::string(name).c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0;
    while (ok && (!limit || bytes.size() < *limit)) {
        char buf[65536];
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        bytes.append(buf, static_cast<std::size_t>(got));
    }
    if (fd >= 0) ::close(fd);
    if (!ok) {
        warn::warning("cannot open file: `" + std::string(name) + "'");
        return {};
    }
    if (limit && *limit < bytes.size()) bytes.resize(*limit);
    return bytes;
}

// ---- Scheme primitives ----

namespace {

Input* input_arg(std::string_view subr, Value v) {
    Input* in = as_input(v);
    if (in == nullptr) err::wrong_type_expecting(subr, 1, "Input", v);
    return in;
}

Value p_input_locationp(const Value* a, std::size_t) { return Value::boolean(as_input(a[0]) != nullptr); }
Value p_source_filep(const Value* a, std::size_t) { return Value::boolean(as_source_file(a[0]) != nullptr); }

// The Input and the formatted message of vd:input-warning and vd:input-message.
std::optional<std::pair<Input*, std::string>> located_message(std::string_view subr, const Value* a, std::size_t n) {
    Input* in = input_arg(subr, a[0]);
    if (in == nullptr) return std::nullopt;
    if (!val::is_string(a[1])) {
        err::wrong_type_expecting(subr, 2, "string", a[1]);
        return std::nullopt;
    }
    auto m = kestrun_scheme::format::simple_format_string(val::string_view_of(a[1]), a + 2, n - 2);
    if (!m) return std::nullopt;
    return std::make_pair(in, std::move(*m));
}

Value p_input_warning(const Value* a, std::size_t n) {
    auto lm = located_message("vd:input-warning", a, n);
    if (!lm) return err::Thrown{};
    lm->first->warning(lm->second);
    return val::kUnspecified;
}

Value p_input_message(const Value* a, std::size_t n) {
    auto lm = located_message("vd:input-message", a, n);
    if (!lm) return err::Thrown{};
    lm->first->message(lm->second);
    return val::kUnspecified;
}

Value count(std::size_t n) { return Value::integer(static_cast<std::int64_t>(n)); }

Value p_input_file_line_char_column(const Value* a, std::size_t) {
    Input* in = input_arg("vd:input-file-line-char-column", a[0]);
    if (in == nullptr) return err::Thrown{};
    if (in->source == nullptr) return Value::list({Value::str(""), Value::fixnum(0), Value::fixnum(0), Value::fixnum(0)});
    PositionCounts c = in->source->get_counts(in->start);
    return Value::list({Value::str(kestrun_scheme::utf8::repair(in->source->name)), Value::integer(c.line),
                        count(c.chars), count(c.column)});
}

Value p_input_both_locations(const Value* a, std::size_t) {
    Input* in = input_arg("vd:input-both-locations", a[0]);
    if (in == nullptr) return err::Thrown{};
    if (in->source == nullptr)
        return Value::list({Value::str(""), Value::fixnum(0), Value::fixnum(0), Value::fixnum(0), Value::fixnum(0)});
    PositionCounts from = in->source->get_counts(in->start);
    PositionCounts to = in->source->get_counts(in->end);
    return Value::list({Value::str(kestrun_scheme::utf8::repair(in->source->name)), Value::integer(from.line),
                        count(from.column), Value::integer(to.line), count(to.column)});
}

} // namespace

void define_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:input-location?", 1, 0, false, p_input_locationp);
    defprim("vd:source-file?", 1, 0, false, p_source_filep);
    defprim("vd:input-warning", 2, 0, true, p_input_warning);
    defprim("vd:input-message", 2, 0, true, p_input_message);
    defprim("vd:input-file-line-char-column", 1, 0, false, p_input_file_line_char_column);
    defprim("vd:input-both-locations", 1, 0, false, p_input_both_locations);
}

} // namespace kestrun::input

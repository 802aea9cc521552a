#include "scheme/port.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/format.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"
#include "scheme/reader.hpp"

namespace kestrun_scheme::port {

using namespace value;

namespace {

struct Cells {
    bool std_made = false;
    StandardPorts std{};
    Value cur_in = kThrown;
    Value cur_out = kThrown;
    Value cur_err = kThrown;
    std::vector<Value> open_outputs;
};

Cells& cells() {
    thread_local Cells c;
    return c;
}

void write_fd(int fd, std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        s.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

void Port::print(std::string& text, bool) const {
    text += "#<";
    text += input && output ? "input-output" : (input ? "input" : "output");
    text += ": ";
    text += name.empty() ? (sink == Sink::String || input ? "string" : "port") : name;
    text += ">";
}

bool Port::fill() {
    if (in_fd < 0) return false;
    char buf[4096];
    while (true) {
        ssize_t n = ::read(in_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            io_error = std::error_code(errno, std::generic_category());
            return false;
        }
        if (n == 0) return false;
        in.erase(0, pos);
        pos = 0;
        in.append(buf, static_cast<std::size_t>(n));
        return true;
    }
}

std::int32_t Port::decode_at(std::size_t& p) {
    // Make sure a whole UTF-8 sequence is buffered.
    if (p >= in.size()) {
        if (!fill()) return -1;
        p = pos;
        if (p >= in.size()) return -1;
    }
    unsigned char c = static_cast<unsigned char>(in[p]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0) {
        ++p;
        return 0xFFFD;
    }
    while (p + static_cast<std::size_t>(len) > in.size()) {
        std::size_t off = p - pos;
        if (!fill()) break;
        p = pos + off;
    }
    if (p + static_cast<std::size_t>(len) > in.size()) {
        p = in.size();
        return 0xFFFD;
    }
    std::int32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(in[p + static_cast<std::size_t>(k)]);
        if ((cc & 0xC0) != 0x80) {
            p += static_cast<std::size_t>(k);
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3f);
    }
    p += static_cast<std::size_t>(len);
    return cp;
}

std::int32_t Port::peek_char() {
    if (!pushback.empty()) return pushback.back();
    std::size_t p = pos;
    return decode_at(p);
}

void Port::count(std::int32_t c) {
    switch (c) {
    case '\n': ++line; column = 0; break;
    case '\r': column = 0; break;
    case '\t': column = (column / 8 + 1) * 8; break;
    case '\b': if (column > 0) --column; break;
    case 7: break;
    default: ++column;
    }
}

std::int32_t Port::read_char() {
    std::int32_t c;
    if (!pushback.empty()) {
        c = pushback.back();
        pushback.pop_back();
    } else {
        std::size_t p = pos;
        c = decode_at(p);
        if (c < 0) return -1;
        pos = p;
    }
    count(c);
    return c;
}

void Port::unread_char(std::int32_t c) {
    if (c < 0) return;
    pushback.push_back(c);
    // Undo the counting for the common cases so positions stay right.
    if (c == '\n') {
        if (line > 0) --line;
    } else if (c != '\r' && c != '\t' && c != '\b' && c != 7 && column > 0) {
        --column;
    }
}

void Port::skip_spaces() {
    while (pushback.empty()) {
        if (pos >= in.size() && !fill()) return;
        char c = in[pos];
        if (c == ' ') {
            ++pos;
            ++column;
        } else if (c == '\t') {
            ++pos;
            column = (column / 8 + 1) * 8;
        } else {
            return;
        }
    }
}

void Port::write(std::string_view s) {
    out.append(s);
    if (sink == Sink::Fd && out.size() >= 8192) flush();
}

void Port::flush() {
    if (sink == Sink::Fd && !out.empty()) {
        write_fd(out_fd, out);
        out.clear();
    }
}

void Port::close() {
    flush();
    open = false;
    if (owns_fd && out_fd >= 0) {
        ::close(out_fd);
        out_fd = -1;
    }
}

Port* as_port(Value v) { return as_foreign<Port>(v); }

Value open_input_string(std::string_view text, Value name) {
    Value v = make_foreign<Port>();
    Port* p = as_port(v);
    p->input = true;
    p->in = std::string(text);
    p->file_name = name;
    if (is_string(name)) p->name = std::string(string_view_of(name));
    return v;
}

Value open_input_file(std::string_view path) {
    std::string spath(path);
    int fd = ::open(spath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return error::system_with_path("open-file", std::error_code(errno, std::generic_category()), path);
    }
    std::string data;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            std::error_code ec(errno, std::generic_category());
            ::close(fd);
            return error::system_with_path("open-file", ec, path);
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    Value name = Value::str(path);
    return open_input_string(data, name);
}

Value open_output_string() {
    Value v = make_foreign<Port>();
    Port* p = as_port(v);
    p->output = true;
    p->sink = Port::Sink::String;
    return v;
}

StandardPorts standard_ports() {
    Cells& c = cells();
    if (!c.std_made) {
        c.std_made = true;
        Value in = make_foreign<Port>();
        as_port(in)->input = true;
        as_port(in)->in_fd = 0;
        as_port(in)->name = "standard input";
        Value out = make_foreign<Port>();
        as_port(out)->output = true;
        as_port(out)->sink = Port::Sink::Fd;
        as_port(out)->out_fd = 1;
        as_port(out)->name = "standard output";
        Value err = make_foreign<Port>();
        as_port(err)->output = true;
        as_port(err)->sink = Port::Sink::Fd;
        as_port(err)->out_fd = 2;
        as_port(err)->name = "standard error";
        c.std = {in, out, err};
        c.open_outputs.push_back(out);
        c.open_outputs.push_back(err);
    }
    return c.std;
}

Value current_input_port() {
    Cells& c = cells();
    if (c.cur_in.failed()) c.cur_in = standard_ports().input;
    return c.cur_in;
}

Value current_output_port() {
    Cells& c = cells();
    if (c.cur_out.failed()) c.cur_out = standard_ports().output;
    return c.cur_out;
}

Value current_error_port() {
    Cells& c = cells();
    if (c.cur_err.failed()) c.cur_err = standard_ports().error;
    return c.cur_err;
}

Value set_current_output_port(Value p) {
    Value old = current_output_port();
    cells().cur_out = p;
    return old;
}

void flush_std() {
    StandardPorts s = standard_ports();
    as_port(s.output)->flush();
    as_port(s.error)->flush();
}

void flush_all() {
    for (Value p : cells().open_outputs) as_port(p)->flush();
}

Value open_output_fd(int fd, Value file_name) {
    Value v = make_foreign<Port>();
    Port* p = as_port(v);
    p->output = true;
    p->sink = Port::Sink::Fd;
    p->out_fd = fd;
    p->owns_fd = true;
    p->file_name = file_name;
    if (is_string(file_name)) p->name = std::string(string_view_of(file_name));
    cells().open_outputs.push_back(v);
    return v;
}

std::optional<std::string> print_with_printer(Value printer, Value v) {
    Value port = open_output_string();
    Value old = set_current_output_port(port);
    Value r = eval::apply(printer, &v, 1);
    set_current_output_port(old);
    if (r.failed()) return std::nullopt;
    return as_port(port)->out;
}

// ---- primitives ----

namespace {

Value output_arg(const char* subr, const Value* a, std::size_t n, std::size_t i) {
    if (n <= i || a[i] == kUndefined) return current_output_port();
    Port* p = as_port(a[i]);
    if (p == nullptr || !p->output || !p->open)
        return error::wrong_type_expecting(subr, static_cast<std::int64_t>(i + 1), "open output port", a[i]);
    return a[i];
}

Value input_arg(const char* subr, const Value* a, std::size_t n, std::size_t i) {
    if (n <= i || a[i] == kUndefined) return current_input_port();
    Port* p = as_port(a[i]);
    if (p == nullptr || !p->input || !p->open)
        return error::wrong_type_expecting(subr, static_cast<std::int64_t>(i + 1), "input port", a[i]);
    return a[i];
}

Value prim_display(const Value* a, std::size_t n) {
    Value p = output_arg("display", a, n, 1);
    if (p.failed()) return p;
    as_port(p)->write(printer::display_string(a[0]));
    return kUnspecified;
}

Value prim_write(const Value* a, std::size_t n) {
    Value p = output_arg("write", a, n, 1);
    if (p.failed()) return p;
    as_port(p)->write(printer::write_string(a[0]));
    return kUnspecified;
}

Value prim_newline(const Value* a, std::size_t n) {
    Value p = output_arg("newline", a, n, 0);
    if (p.failed()) return p;
    as_port(p)->write("\n");
    return kUnspecified;
}

Value prim_write_char(const Value* a, std::size_t n) {
    if (!a[0].is_char()) return error::wrong_type("write-char", 1, a[0]);
    Value p = output_arg("write-char", a, n, 1);
    if (p.failed()) return p;
    std::string s;
    printer::append_utf8(s, a[0].char_value());
    as_port(p)->write(s);
    return kUnspecified;
}

Value prim_read_char(const Value* a, std::size_t n) {
    Value p = input_arg("read-char", a, n, 0);
    if (p.failed()) return p;
    std::int32_t c = as_port(p)->read_char();
    return c < 0 ? kEof : Value::character(static_cast<char32_t>(c));
}

Value prim_peek_char(const Value* a, std::size_t n) {
    Value p = input_arg("peek-char", a, n, 0);
    if (p.failed()) return p;
    std::int32_t c = as_port(p)->peek_char();
    return c < 0 ? kEof : Value::character(static_cast<char32_t>(c));
}

Value prim_read(const Value* a, std::size_t n) {
    Value p = input_arg("read", a, n, 0);
    if (p.failed()) return p;
    Port* port = as_port(p);
    port->io_error.reset();
    Value r = reader::read(p);
    if (port->io_error) return error::system("read", *port->io_error);
    return r;
}

Value prim_open_input_string(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("open-input-string", 1, "string", a[0]);
    return open_input_string(string_view_of(a[0]));
}

Value prim_open_output_string(const Value*, std::size_t) { return open_output_string(); }

Value prim_get_output_string(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    if (p == nullptr || p->sink != Port::Sink::String)
        return error::wrong_type_expecting("get-output-string", 1, "string port", a[0]);
    return Value::str(p->out);
}

Value prim_open_input_file(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("open-input-file", 1, "string", a[0]);
    return open_input_file(string_view_of(a[0]));
}

Value prim_close_port(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    if (p == nullptr) return error::wrong_type_expecting("close-port", 1, "port", a[0]);
    bool was_open = p->open;
    p->close();
    return Value::boolean(was_open);
}

Value prim_current_input_port(const Value*, std::size_t) { return current_input_port(); }
Value prim_current_output_port(const Value*, std::size_t) { return current_output_port(); }
Value prim_current_error_port(const Value*, std::size_t) { return current_error_port(); }

Value prim_portp(const Value* a, std::size_t) { return Value::boolean(as_port(a[0]) != nullptr); }
Value prim_eof_objectp(const Value* a, std::size_t) { return Value::boolean(a[0] == kEof); }
Value prim_eof_object(const Value*, std::size_t) { return kEof; }

Value prim_force_output(const Value* a, std::size_t n) {
    Value p = output_arg("force-output", a, n, 0);
    if (p.failed()) return p;
    as_port(p)->flush();
    return kUnspecified;
}

Value prim_with_output_to_string(const Value* a, std::size_t) {
    Value port = open_output_string();
    Value old = set_current_output_port(port);
    Value r = eval::apply(a[0], nullptr, 0);
    set_current_output_port(old);
    if (r.failed()) return r;
    return Value::str(as_port(port)->out);
}

Value prim_call_with_output_string(const Value* a, std::size_t) {
    Value port = open_output_string();
    Value r = eval::apply(a[0], &port, 1);
    if (r.failed()) return r;
    return Value::str(as_port(port)->out);
}

Value prim_simple_format(const Value* a, std::size_t n) {
    if (!is_string(a[1])) return error::wrong_type_expecting("simple-format", 2, "string", a[1]);
    std::vector<Value> args(a + 2, a + n);
    auto text = format::simple_format(string_view_of(a[1]), args);
    if (!text) return error::misc("simple-format", "FORMAT: Missing argument for ~~~A", {a[1]});
    if (a[0] == kFalse) return Value::str(*text);
    Value p = a[0] == kTrue ? current_output_port() : a[0];
    Port* port = as_port(p);
    if (port == nullptr || !port->output) return error::wrong_type_expecting("simple-format", 1, "output port", a[0]);
    port->write(*text);
    return kUnspecified;
}

} // namespace

void register_primitives() {
    using module::defprim;
    defprim("current-input-port", 0, 0, false, prim_current_input_port);
    defprim("current-output-port", 0, 0, false, prim_current_output_port);
    defprim("current-error-port", 0, 0, false, prim_current_error_port);
    defprim("display", 1, 1, false, prim_display);
    defprim("write", 1, 1, false, prim_write);
    defprim("newline", 0, 1, false, prim_newline);
    defprim("write-char", 1, 1, false, prim_write_char);
    defprim("read-char", 0, 1, false, prim_read_char);
    defprim("peek-char", 0, 1, false, prim_peek_char);
    defprim("read", 0, 1, false, prim_read);
    defprim("open-input-string", 1, 0, false, prim_open_input_string);
    defprim("open-output-string", 0, 0, false, prim_open_output_string);
    defprim("get-output-string", 1, 0, false, prim_get_output_string);
    defprim("open-input-file", 1, 0, false, prim_open_input_file);
    defprim("close-port", 1, 0, false, prim_close_port);
    defprim("port?", 1, 0, false, prim_portp);
    defprim("eof-object?", 1, 0, false, prim_eof_objectp);
    defprim("eof-object", 0, 0, false, prim_eof_object);
    defprim("force-output", 0, 1, false, prim_force_output);
    defprim("with-output-to-string", 1, 0, false, prim_with_output_to_string);
    defprim("call-with-output-string", 1, 0, false, prim_call_with_output_string);
}

void register_format_primitives() {
    module::defprim("simple-format", 2, 0, true, prim_simple_format);
}

} // namespace kestrun_scheme::port

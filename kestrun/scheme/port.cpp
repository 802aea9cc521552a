#include "scheme/port.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/printer.hpp"
#include "scheme/prims/string.hpp"

namespace kestrun_scheme::port {

using namespace value;

namespace {

struct Cells {
    bool std_made = false;
    bool stdin_read = false;
    StandardPorts std{};
    Value cur_in = kThrown; // empty slot: the standard port
    Value cur_out = kThrown;
    Value cur_err = kThrown;
    std::vector<Value> file_ports;
};

Cells& cells() {
    thread_local Cells c;
    return c;
}

std::int32_t errno_value(const std::error_code& e) {
    return e.category() == std::system_category() || e.category() == std::generic_category() ? e.value() : 0;
}

error::Thrown write_failure(const std::error_code& e) {
    return error::raise(KESTRUN_SYM("system-error"), "write", "~A", Value::list({Value::str(io_error_text(e))}),
                        Value::list({Value::fixnum(errno_value(e))}));
}

// Writes everything to the descriptor; the error of the first failure.
std::optional<std::error_code> write_fd(int fd, std::string_view s) {
    while (!s.empty()) {
        ssize_t n = ::write(fd, s.data(), s.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::error_code(errno, std::generic_category());
        }
        s.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

std::optional<std::error_code> write_stream(std::FILE* f, std::string_view s) {
    if (s.empty()) return std::nullopt;
    if (std::fwrite(s.data(), 1, s.size(), f) != s.size()) {
        int e = errno != 0 ? errno : EIO;
        std::clearerr(f);
        return std::error_code(e, std::generic_category());
    }
    return std::nullopt;
}

// The length of the well-formed UTF-8 sequence at the start of b, or 0.
std::size_t utf8_width(std::string_view b) {
    unsigned char c = static_cast<unsigned char>(b[0]);
    if (c < 0x80) return 1;
    std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0 || b.size() < len) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        unsigned char d = static_cast<unsigned char>(b[k]);
        unsigned char lo = 0x80, hi = 0xBF;
        if (k == 1) {
            if (c == 0xE0) lo = 0xA0;
            else if (c == 0xED) hi = 0x9F;
            else if (c == 0xF0) lo = 0x90;
            else if (c == 0xF4) hi = 0x8F;
        }
        if (d < lo || d > hi) return 0;
    }
    return len;
}

// The number of bytes of a malformed sequence at the start of b that one
// replacement character stands for (its lead byte and the continuation
// bytes that could still have belonged to it).
std::size_t malformed_width(std::string_view b) {
    unsigned char c = static_cast<unsigned char>(b[0]);
    std::size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (len == 0) return 1;
    std::size_t k = 1;
    for (; k < len && k < b.size(); ++k) {
        unsigned char d = static_cast<unsigned char>(b[k]);
        unsigned char lo = 0x80, hi = 0xBF;
        if (k == 1) {
            if (c == 0xE0) lo = 0xA0;
            else if (c == 0xED) hi = 0x9F;
            else if (c == 0xF0) lo = 0x90;
            else if (c == 0xF4) hi = 0x8F;
        }
        if (d < lo || d > hi) break;
    }
    return k;
}

// UTF-8 text with each malformed sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view b) {
    std::string out;
    out.reserve(b.size());
    std::size_t i = 0;
    while (i < b.size()) {
        std::size_t start = i;
        while (i < b.size() && static_cast<unsigned char>(b[i]) < 0x80) ++i;
        out.append(b.substr(start, i - start));
        if (i >= b.size()) break;
        std::size_t w = utf8_width(b.substr(i));
        if (w != 0) {
            out.append(b.substr(i, w));
            i += w;
        } else {
            out += "\xEF\xBF\xBD";
            i += malformed_width(b.substr(i));
        }
    }
    return out;
}

std::string latin1_to_utf8(std::string_view b) {
    std::string out;
    out.reserve(b.size());
    for (char ch : b) printer::append_utf8(out, static_cast<unsigned char>(ch));
    return out;
}

void remove_file_port(Value self) {
    auto& list = cells().file_ports;
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
}

} // namespace

std::string_view encoding_name(Encoding e) { return e == Encoding::Latin1 ? "ISO-8859-1" : "UTF-8"; }

Encoding encoding_from_name(std::string_view name) {
    std::string k;
    for (char ch : name) {
        if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) k += ch;
        else if (ch >= 'A' && ch <= 'Z') k += static_cast<char>(ch - 'A' + 'a');
    }
    if (k == "ascii" || k == "latin1" || k == "binary" || k == "usascii" || k == "iso88591") return Encoding::Latin1;
    return Encoding::Utf8;
}

std::optional<std::pair<char32_t, std::size_t>> decode_char(Encoding enc, std::string_view b) {
    if (b.empty()) return std::nullopt;
    unsigned char c = static_cast<unsigned char>(b[0]);
    if (enc == Encoding::Latin1 || c < 0x80) return std::pair<char32_t, std::size_t>{c, 1};
    std::size_t len = utf8_width(b);
    if (len == 0) return std::pair<char32_t, std::size_t>{c, 1};
    char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(b[k]) & 0x3F);
    return std::pair<char32_t, std::size_t>{cp, len};
}

// ---- the port object ----

Value Port::into_value(InputBuffer input, Sink sink, Value file_name) {
    bool file_backed = sink.kind == Sink::Kind::File || sink.kind == Sink::Kind::Pipe;
    Value v = make_foreign<Port>();
    Port* p = as_port(v);
    p->in = std::move(input);
    p->sink = std::move(sink);
    p->file_name = file_name;
    p->self = v;
    if (file_backed) cells().file_ports.push_back(v);
    return v;
}

Port::~Port() {
    if ((sink.kind == Sink::Kind::File || sink.kind == Sink::Kind::Pipe) && sink.fd >= 0) {
        if (!sink.bytes.empty()) (void)write_fd(sink.fd, sink.bytes);
        ::close(sink.fd);
    }
}

void Port::print(std::string& text, bool) const {
    text += "#<";
    text += !has_input() ? "output" : has_output() ? "input-output" : "input";
    text += ": ";
    if (file_name == kFalse) text += "string";
    else printer::print(file_name, text, false);
    text += ">";
}

Port* as_port(Value v) { return as_foreign<Port>(v); }

void Port::count_in(char32_t c) {
    switch (c) {
    case 7: break;
    case 8: if (column > 0) --column; break;
    case 9: column = (column & ~std::int64_t{7}) + 8; break;
    case 10: ++line; column = 0; break;
    case 13: column = 0; break;
    default: ++column;
    }
}

void Port::fill_soft() {
    if (!soft_reader || !has_input() || pos < input().size()) return;
    Value r = eval::apply(*soft_reader, nullptr, 0);
    if (r.failed()) {
        deferred_error = error::pending();
        return;
    }
    if (r.is_char()) {
        std::string bytes;
        printer::append_utf8(bytes, r.char_value());
        in = InputBuffer::own(std::move(bytes));
        pos = 0;
    }
}

std::int32_t Port::read_char() {
    fill_soft();
    if (!has_input()) return -1;
    auto d = decode_char(encoding, input().substr(std::min<std::size_t>(pos, input().size())));
    if (!d) return -1;
    pos += d->second;
    count_in(d->first);
    return static_cast<std::int32_t>(d->first);
}

std::int32_t Port::peek_char() {
    fill_soft();
    if (!has_input()) return -1;
    auto d = decode_char(encoding, input().substr(std::min<std::size_t>(pos, input().size())));
    return d ? static_cast<std::int32_t>(d->first) : -1;
}

std::string& Port::owned_input() {
    if (in.kind == InputBuffer::Kind::Borrowed) in = InputBuffer::own(std::string(in.borrowed));
    return in.owned;
}

void Port::unread_char(std::int32_t c) {
    if (!has_input() || c < 0) return;
    char32_t ch = static_cast<char32_t>(c);
    std::string enc;
    if (encoding == Encoding::Latin1) enc += static_cast<char>(ch & 0xFF);
    else printer::append_utf8(enc, ch);
    std::size_t w = encoding == Encoding::Latin1 || ch < 0x80 ? 1 : enc.size();
    std::string_view buf = input();
    std::size_t at = std::min<std::size_t>(pos, buf.size());
    auto back = at >= w ? decode_char(encoding, buf.substr(at - w)) : std::nullopt;
    if (back && back->first == ch) {
        pos = at - w;
    } else {
        owned_input().insert(at, enc);
        pos = at;
    }
    if (ch == '\n') --line;
    if (column > 0) --column;
}

void Port::skip_spaces() {
    if (soft_reader || !has_input()) return;
    std::string_view buf = input();
    while (pos < buf.size()) {
        char c = buf[pos];
        if (c == ' ') ++column;
        else if (c == '\t') column = (column & ~std::int64_t{7}) + 8;
        else return;
        ++pos;
    }
}

std::string Port::rest() {
    if (soft_reader) {
        std::string out;
        for (std::int32_t c; (c = read_char()) >= 0;) printer::append_utf8(out, static_cast<char32_t>(c));
        return out;
    }
    if (!has_input()) return {};
    std::string_view buf = input();
    std::string_view tail = pos < buf.size() ? buf.substr(pos) : std::string_view{};
    std::string out = encoding == Encoding::Latin1 ? latin1_to_utf8(tail) : lossy_utf8(tail);
    pos = buf.size();
    return out;
}

std::string Port::drain() {
    if (!soft_reader) return rest();
    if (!has_input()) return {};
    std::string_view buf = input();
    std::string out = pos < buf.size() ? lossy_utf8(buf.substr(pos)) : std::string{};
    pos = buf.size();
    return out;
}

std::optional<std::string> read_line(Port& p) {
    if (p.peek_char() < 0) return std::nullopt;
    std::string out;
    // Plain runs are copied in one piece; everything else goes character by character.
    while (true) {
        if (!p.soft_reader && p.has_input()) {
            std::string_view buf = p.input();
            std::size_t i = p.pos;
            while (i < buf.size()) {
                unsigned char b = static_cast<unsigned char>(buf[i]);
                if (b < 0x20 || b >= 0x7F) break;
                ++i;
            }
            if (i > p.pos) {
                out.append(buf.substr(p.pos, i - p.pos));
                p.column += static_cast<std::int64_t>(i - p.pos);
                p.pos = i;
            }
        }
        std::int32_t c = p.read_char();
        if (c < 0 || c == '\n') return out;
        printer::append_utf8(out, static_cast<char32_t>(c));
    }
}

bool Port::write_str(std::string_view text) {
    if (encoding == Encoding::Latin1 && !prims::string::bytes_ascii(text)) {
        std::string bytes;
        bytes.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            auto d = decode_char(Encoding::Utf8, text.substr(i));
            bytes += d->first < 0x100 ? static_cast<char>(d->first) : '?';
            i += d->second;
        }
        return write_bytes(bytes);
    }
    return write_bytes(text);
}

bool Port::write_bytes(std::string_view bytes) {
    bool latin1 = encoding == Encoding::Latin1;
    const char* data = bytes.data();
    for (std::size_t i = 0, n = bytes.size(); i < n; ++i) {
        // Eight printable ASCII bytes at a time: each moves the column by one.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, data + i, 8);
            if ((((w - 0x2020202020202020ULL) | w) & 0x8080808080808080ULL) != 0) break;
            out_column += 8;
            i += 8;
        }
        if (i >= n) break;
        unsigned char b = static_cast<unsigned char>(data[i]);
        switch (b) {
        case 7: break;
        case 8: if (out_column > 0) --out_column; break;
        case 9: out_column = (out_column & ~std::int64_t{7}) + 8; break;
        case 10:
        case 13: out_column = 0; break;
        default:
            if (latin1 || b < 0x80 || b > 0xBF) ++out_column;
        }
    }
    std::optional<std::error_code> failure;
    switch (sink.kind) {
    case Sink::Kind::None: error::misc("write", "port is not open for output", {}); return false;
    case Sink::Kind::Stdout: failure = write_stream(stdout, bytes); break;
    case Sink::Kind::Stderr:
        std::fflush(stdout);
        failure = write_stream(stderr, bytes);
        break;
    case Sink::Kind::File:
    case Sink::Kind::Pipe: {
        ++output_busy;
        std::size_t free = Sink::BUFFER_SIZE - std::min(Sink::BUFFER_SIZE, sink.bytes.size());
        if (bytes.size() < free) {
            sink.bytes.append(bytes);
        } else {
            if (bytes.size() > free) {
                failure = write_fd(sink.fd, sink.bytes);
                sink.bytes.clear();
            }
            if (!failure) {
                if (bytes.size() < Sink::BUFFER_SIZE) sink.bytes.append(bytes);
                else failure = write_fd(sink.fd, bytes);
            }
        }
        --output_busy;
        break;
    }
    case Sink::Kind::Buffer: sink.bytes.append(bytes); break;
    case Sink::Kind::Void: break;
    case Sink::Kind::Soft: {
        Value text = Value::str(lossy_utf8(bytes));
        return !eval::apply(sink.procs[1], &text, 1).failed();
    }
    }
    if (failure) return write_failure(*failure), false;
    return true;
}

void Port::flush() {
    switch (sink.kind) {
    case Sink::Kind::Stdout: std::fflush(stdout); break;
    case Sink::Kind::Stderr: std::fflush(stderr); break;
    case Sink::Kind::File:
    case Sink::Kind::Pipe:
        if (!sink.bytes.empty()) {
            (void)write_fd(sink.fd, sink.bytes);
            sink.bytes.clear();
        }
        break;
    default: break;
    }
}

void Port::close() {
    flush();
    closed = true;
    if (sink.kind == Sink::Kind::File || sink.kind == Sink::Kind::Pipe) {
        if (!sink.bytes.empty()) (void)write_fd(sink.fd, sink.bytes);
        if (sink.fd >= 0) ::close(sink.fd);
        sink = Sink::of(Sink::Kind::Void);
        remove_file_port(self);
    }
}

std::uint64_t Port::position() const {
    if (has_input()) return pos;
    if (sink.kind == Sink::Kind::Buffer) return sink.bytes.size();
    return 0;
}

std::optional<std::string> Port::buffer_contents() const {
    if (sink.kind != Sink::Kind::Buffer) return std::nullopt;
    return encoding == Encoding::Latin1 ? latin1_to_utf8(sink.bytes) : lossy_utf8(sink.bytes);
}

void Port::scan_token_run(std::string* out, bool brackets, bool braces) {
    if (soft_reader || !has_input()) return;
    std::string_view buf = input();
    std::size_t i = pos;
    while (i < buf.size()) {
        char c = buf[i];
        if (c < 0x21 || c > 0x7E || c == '"' || c == '(' || c == ')' || c == ';') break;
        if ((brackets || braces) && (c == '[' || c == ']')) break;
        if (braces && (c == '{' || c == '}')) break;
        ++i;
    }
    if (out != nullptr) out->append(buf.substr(pos, i - pos));
    column += static_cast<std::int64_t>(i - pos);
    pos = i;
}

void Port::scan_string_run(std::string* out, char32_t terminator) {
    if (soft_reader || !has_input()) return;
    std::string_view buf = input();
    std::size_t i = pos;
    while (i < buf.size()) {
        char c = buf[i];
        if (c < 0x20 || c > 0x7E || c == '\\' || static_cast<char32_t>(c) == terminator) break;
        ++i;
    }
    if (out != nullptr) out->append(buf.substr(pos, i - pos));
    column += static_cast<std::int64_t>(i - pos);
    pos = i;
}

// ---- opening ----

std::string io_error_text(const std::error_code& e) {
    if (e == std::errc::no_such_file_or_directory) return "No such file or directory";
    if (e == std::errc::permission_denied) return "Permission denied";
    std::int32_t n = errno_value(e);
    if (n != 0) return std::string(std::strerror(n)) + " (os error " + std::to_string(n) + ")";
    return e.message();
}

namespace {

error::Thrown open_failure(std::string_view subr, const std::error_code& e, std::string_view path, bool with_path) {
    Value args = with_path ? Value::list({Value::str(io_error_text(e)), Value::str(path)})
                           : Value::list({Value::str(io_error_text(e))});
    return error::raise(KESTRUN_SYM("system-error"), subr, with_path ? "~A: ~S" : "~A", args,
                        Value::list({Value::fixnum(errno_value(e))}));
}

// The whole contents of the descriptor, which is closed in every case.
std::optional<std::string> slurp(int fd, std::error_code& ec) {
    std::string data;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ec = std::error_code(errno, std::generic_category());
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

} // namespace

Value open_input_string(std::string_view text, Value name) {
    return Port::into_value(InputBuffer::own(std::string(text)), Sink::none(), name);
}

Value open_output_string() { return Port::into_value(InputBuffer::none(), Sink::of(Sink::Kind::Buffer), kFalse); }

Value open_input_static(std::string_view text, Value file_name) {
    return Port::into_value(InputBuffer::borrow(text), Sink::none(), file_name);
}

Value open_input_file(std::string_view path) {
    std::string spath(path);
    int fd = ::open(spath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return open_failure("open-file", std::error_code(errno, std::generic_category()), path, true);
    std::error_code ec;
    auto data = slurp(fd, ec);
    if (!data) return open_failure("open-file", ec, path, true);
    return Port::into_value(InputBuffer::own(std::move(*data)), Sink::none(), Value::str(path));
}

Value open_output_file(std::string_view path, bool append) {
    std::string spath(path);
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int fd = ::open(spath.c_str(), flags, 0666);
    if (fd < 0) return open_failure("open-file", std::error_code(errno, std::generic_category()), path, true);
    return Port::into_value(InputBuffer::none(), Sink::writer(Sink::Kind::File, fd), Value::str(path));
}

Value open_with_flags(std::string_view path, std::int64_t f, std::int64_t mode) {
    std::int64_t access = f & 3;
    bool write = access != 0;
    bool creat = (f & O_CREAT) != 0, excl = (f & O_EXCL) != 0, trunc = (f & O_TRUNC) != 0, app = (f & O_APPEND) != 0;
    auto refuse = [&](const char* text) {
        return error::raise(KESTRUN_SYM("system-error"), "open-fdes", "~A", Value::list({Value::str(text)}),
                            Value::list({Value::fixnum(0)}));
    };
    if ((creat || excl || trunc) && !write && !app)
        return refuse("creating or truncating a file requires write or append access");
    if (app && trunc && !excl) return refuse("append and truncate cannot both be enabled");
    int flags = O_CLOEXEC;
    flags |= access == 1 ? O_WRONLY : access == 2 ? O_RDWR : O_RDONLY;
    if (creat) flags |= O_CREAT;
    if (excl) flags |= O_EXCL | O_CREAT;
    if (trunc && !excl) flags |= O_TRUNC;
    if (app) flags |= O_APPEND;
    std::string spath(path);
    int fd = ::open(spath.c_str(), flags, static_cast<mode_t>(mode));
    if (fd < 0) return open_failure("open-fdes", std::error_code(errno, std::generic_category()), path, false);
    if (write)
        return Port::into_value(InputBuffer::none(), Sink::writer(Sink::Kind::File, fd), Value::str(path));
    std::error_code ec;
    auto data = slurp(fd, ec);
    if (!data) return open_failure("open-fdes", ec, path, false);
    return Port::into_value(InputBuffer::own(std::move(*data)), Sink::none(), Value::str(path));
}

// ---- current ports ----

StandardPorts standard_ports() {
    Cells& c = cells();
    if (!c.std_made) {
        c.std_made = true;
        c.std.input = Port::into_value(InputBuffer::own({}), Sink::none(), Value::str("standard input"));
        c.std.output = Port::into_value(InputBuffer::none(), Sink::of(Sink::Kind::Stdout), Value::str("standard output"));
        c.std.error = Port::into_value(InputBuffer::none(), Sink::of(Sink::Kind::Stderr), Value::str("standard error"));
    }
    return c.std;
}

Value current_input_port() {
    StandardPorts s = standard_ports();
    Cells& c = cells();
    Value p = c.cur_in.failed() ? s.input : c.cur_in;
    if (p == s.input && !c.stdin_read) {
        c.stdin_read = true;
        std::string data;
        char buf[65536];
        while (true) {
            ssize_t n = ::read(0, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            data.append(buf, static_cast<std::size_t>(n));
        }
        Port* port = as_port(p);
        port->in = InputBuffer::own(std::move(data));
        port->pos = 0;
    }
    return p;
}

Value current_output_port() {
    StandardPorts s = standard_ports();
    return cells().cur_out.failed() ? s.output : cells().cur_out;
}

Value current_error_port() {
    StandardPorts s = standard_ports();
    return cells().cur_err.failed() ? s.error : cells().cur_err;
}

Value current_warning_port() { return standard_ports().error; }

Value set_current_input_port(Value p) {
    Cells& c = cells();
    Value old = c.cur_in.failed() ? standard_ports().input : c.cur_in;
    c.cur_in = p;
    return old;
}

Value set_current_output_port(Value p) {
    Value old = current_output_port();
    cells().cur_out = p;
    return old;
}

Value set_current_error_port(Value p) {
    Value old = current_error_port();
    cells().cur_err = p;
    return old;
}

Value output_port_arg(std::string_view subr, const Value* a, std::size_t n, std::size_t i) {
    Value v = n <= i || a[i] == kUndefined || a[i] == kTrue ? current_output_port() : a[i];
    Port* p = as_port(v);
    if (p == nullptr || !p->has_output())
        return error::wrong_type_expecting(subr, static_cast<std::int64_t>(i + 1), "output port", v);
    return v;
}

Value input_port_arg(std::string_view subr, const Value* a, std::size_t n, std::size_t i) {
    Value v = n <= i || a[i] == kUndefined ? current_input_port() : a[i];
    Port* p = as_port(v);
    if (p == nullptr || !p->has_input())
        return error::wrong_type_expecting(subr, static_cast<std::int64_t>(i + 1), "input port", v);
    return v;
}

void apply_encoding_keyword(Value port, const Value* a, std::size_t n) {
    Port* p = as_port(port);
    if (p == nullptr) return;
    for (std::size_t j = 1; j < n; ++j) {
        if (is_keyword(a[j - 1]) && symbol_name(keyword_symbol(a[j - 1])) == "encoding" && is_string(a[j]))
            p->encoding = encoding_from_name(string_view_of(a[j]));
    }
}

std::optional<std::string> capture_output(Value proc, Value arg) {
    Value port = open_output_string();
    Value old = set_current_output_port(port);
    Value r = eval::apply(proc, &arg, 1);
    set_current_output_port(old);
    if (r.failed()) return std::nullopt;
    return as_port(port)->buffer_contents().value_or(std::string{});
}

std::optional<std::string> print_with_printer(Value printer, Value v) { return capture_output(printer, v); }

void flush_std() {
    StandardPorts s = standard_ports();
    as_port(s.input)->flush();
    as_port(s.output)->flush();
    as_port(s.error)->flush();
}

void flush_all() {
    flush_std();
    std::vector<Value> list = cells().file_ports;
    for (Value v : list) {
        Port* p = as_port(v);
        if (p->output_busy == 0 && (p->sink.kind == Sink::Kind::File || p->sink.kind == Sink::Kind::Pipe)) p->flush();
    }
}

Value open_output_fd(int fd, Value file_name) {
    return Port::into_value(InputBuffer::none(), Sink::writer(Sink::Kind::Pipe, fd), file_name);
}

} // namespace kestrun_scheme::port

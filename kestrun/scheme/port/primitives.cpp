// The Scheme port primitives.

#include <algorithm>
#include <cmath>

#include "scheme/bytevector.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/system.hpp"
#include "scheme/prims.hpp"
#include "scheme/printer.hpp"
#include "scheme/reader.hpp"
#include "scheme/utf8.hpp"

namespace kestrun_scheme::port {

using namespace value;

namespace {

Value from_u64(std::uint64_t n) { return Value::integer(static_cast<std::int64_t>(n)); }

Value chr(std::int32_t c) { return c < 0 ? kEof : Value::character(static_cast<char32_t>(c)); }

// Raises a soft port's deferred read error, if any; else gives back v.
Value deferred_check(Port* p, Value v) {
    if (!p->deferred_error) return v;
    auto [key, args] = *p->deferred_error;
    p->deferred_error.reset();
    error::set_pending(key, args);
    return kThrown;
}

// An exact integer argument: a fixnum or an integral flonum below 9e18 in magnitude.
std::optional<std::int64_t> exact_int(Value v) {
    if (v.is_fixnum()) return v.fixnum_value();
    if (v.type_code() == REAL) {
        double d = v.as<Real>()->value;
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// ---- current ports ----

Value prim_current_input_port(const Value*, std::size_t) { return current_input_port(); }
Value prim_current_output_port(const Value*, std::size_t) { return current_output_port(); }
Value prim_current_error_port(const Value*, std::size_t) { return current_error_port(); }
Value prim_current_warning_port(const Value*, std::size_t) { return current_warning_port(); }
Value prim_set_current_input_port(const Value* a, std::size_t) { return set_current_input_port(a[0]); }
Value prim_set_current_output_port(const Value* a, std::size_t) { return set_current_output_port(a[0]); }
Value prim_set_current_error_port(const Value* a, std::size_t) { return set_current_error_port(a[0]); }

// Applies thunk with port installed by setter; the previous port comes back
// on both exits.
Value with_port(Value (*setter)(Value), Value port, Value thunk) {
    Value old = setter(port);
    Value r = eval::apply(thunk, nullptr, 0);
    setter(old);
    return r;
}

Value prim_with_output_to_port(const Value* a, std::size_t) { return with_port(set_current_output_port, a[0], a[1]); }
Value prim_with_error_to_port(const Value* a, std::size_t) { return with_port(set_current_error_port, a[0], a[1]); }
Value prim_with_input_from_port(const Value* a, std::size_t) { return with_port(set_current_input_port, a[0], a[1]); }

// ---- predicates ----

Value prim_portp(const Value* a, std::size_t) { return Value::boolean(as_port(a[0]) != nullptr); }
Value prim_input_portp(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    return Value::boolean(p != nullptr && p->has_input());
}
Value prim_output_portp(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    return Value::boolean(p != nullptr && p->has_output());
}
Value prim_port_closedp(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    return Value::boolean(p != nullptr && p->closed);
}
Value prim_file_portp(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    if (p == nullptr) return kFalse;
    using K = Sink::Kind;
    K k = p->sink.kind;
    if (k == K::Stdout || k == K::Stderr || k == K::File || k == K::Pipe) return kTrue;
    return Value::boolean(p->has_input() && p->file_name != kFalse);
}
Value prim_eof_objectp(const Value* a, std::size_t) { return Value::boolean(a[0] == kEof); }
Value prim_eof_object(const Value*, std::size_t) { return kEof; }
Value prim_char_readyp(const Value*, std::size_t) { return kTrue; }
Value prim_isattyp(const Value*, std::size_t) { return kFalse; }
Value prim_fileno(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    if (p == nullptr || !p->has_output()) return Value::fixnum(0);
    return Value::fixnum(p->sink.kind == Sink::Kind::Stderr ? 2 : 1);
}

// ---- attributes ----

Port* port_or_fail(const char* subr, Value v) {
    Port* p = as_port(v);
    if (p == nullptr) error::wrong_type(subr, 1, v);
    return p;
}

Value prim_port_filename(const Value* a, std::size_t) {
    Port* p = port_or_fail("port-filename", a[0]);
    return p == nullptr ? kThrown : p->file_name;
}
Value prim_set_port_filename(const Value* a, std::size_t) {
    Port* p = port_or_fail("set-port-filename!", a[0]);
    if (p == nullptr) return kThrown;
    p->file_name = a[1];
    return kUnspecified;
}
Value prim_port_encoding(const Value* a, std::size_t) {
    Port* p = port_or_fail("port-encoding", a[0]);
    return p == nullptr ? kThrown : Value::str(encoding_name(p->encoding));
}
Value prim_set_port_encoding(const Value* a, std::size_t) {
    Port* p = port_or_fail("set-port-encoding!", a[0]);
    if (p == nullptr) return kThrown;
    if (!is_string(a[1])) return error::wrong_type("set-port-encoding!", 2, a[1]);
    p->encoding = encoding_from_name(string_view_of(a[1]));
    return kUnspecified;
}
Value prim_ignore(const Value*, std::size_t) { return kUnspecified; }
Value prim_ftell(const Value* a, std::size_t) {
    Port* p = port_or_fail("ftell", a[0]);
    return p == nullptr ? kThrown : from_u64(p->position());
}
Value prim_seek(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    if (p == nullptr || !a[1].is_fixnum() || !a[2].is_fixnum()) return error::wrong_type("seek", 1, a[0]);
    std::int64_t whence = a[2].fixnum_value();
    std::int64_t len = p->has_input() ? static_cast<std::int64_t>(p->input().size()) : 0;
    std::int64_t base = whence == 0 ? 0 : whence == 1 ? static_cast<std::int64_t>(p->position()) : len;
    if (!p->has_input()) return from_u64(p->position());
    std::int64_t target = std::clamp<std::int64_t>(base + a[1].fixnum_value(), 0, len);
    p->pos = static_cast<std::uint64_t>(target);
    return Value::integer(target);
}
Value prim_port_line(const Value* a, std::size_t) {
    Port* p = port_or_fail("port-line", a[0]);
    return p == nullptr ? kThrown : Value::integer(p->line);
}
Value prim_port_column(const Value* a, std::size_t) {
    Port* p = port_or_fail("port-column", a[0]);
    return p == nullptr ? kThrown : Value::integer(p->has_input() ? p->column : p->out_column);
}
Value prim_set_port_line(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    if (p == nullptr || !a[1].is_fixnum()) return error::wrong_type("set-port-line!", 1, a[0]);
    p->line = a[1].fixnum_value();
    return kUnspecified;
}
Value prim_set_port_column(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    if (p == nullptr || !a[1].is_fixnum()) return error::wrong_type("set-port-column!", 1, a[0]);
    p->column = a[1].fixnum_value();
    return kUnspecified;
}

// ---- string ports ----

Value prim_open_input_string(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("open-input-string", 1, "string", a[0]);
    return open_input_string(string_view_of(a[0]));
}
Value prim_open_output_string(const Value*, std::size_t) { return open_output_string(); }
Value prim_get_output_string(const Value* a, std::size_t) {
    Port* p = as_port(a[0]);
    if (p == nullptr || p->sink.kind != Sink::Kind::Buffer)
        return error::wrong_type_expecting("get-output-string", 1, "string port", a[0]);
    return Value::str(*p->buffer_contents());
}
Value prim_with_output_to_string(const Value* a, std::size_t) {
    Value port = open_output_string();
    Value r = with_port(set_current_output_port, port, a[0]);
    if (r.failed()) return r;
    return Value::str(*as_port(port)->buffer_contents());
}
Value prim_call_with_output_string(const Value* a, std::size_t) {
    Value port = open_output_string();
    Value r = eval::apply(a[0], &port, 1);
    if (r.failed()) return r;
    return Value::str(*as_port(port)->buffer_contents());
}
Value prim_with_input_from_string(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("with-input-from-string", 1, "string", a[0]);
    return with_port(set_current_input_port, open_input_string(string_view_of(a[0])), a[1]);
}
Value prim_call_with_input_string(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("call-with-input-string", 1, "string", a[0]);
    Value port = open_input_string(string_view_of(a[0]));
    return eval::apply(a[1], &port, 1);
}

// ---- file ports ----

Value prim_open_input_file(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("open-input-file", 1, "string", a[0]);
    Value p = open_input_file(string_view_of(a[0]));
    if (!p.failed()) apply_encoding_keyword(p, a + 1, n - 1);
    return p;
}
Value prim_open_output_file(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("open-output-file", 1, "string", a[0]);
    Value p = open_output_file(string_view_of(a[0]), false);
    if (!p.failed()) apply_encoding_keyword(p, a + 1, n - 1);
    return p;
}
Value prim_open_file(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("open-file", 1, "string", a[0]);
    if (!is_string(a[1])) return error::wrong_type_expecting("open-file", 2, "string", a[1]);
    std::string_view mode = string_view_of(a[1]);
    char first = mode.empty() ? '\0' : mode[0];
    Value p = first == 'r' ? open_input_file(string_view_of(a[0]))
                           : open_output_file(string_view_of(a[0]), first == 'a');
    if (p.failed()) return p;
    if (mode.find('b') != std::string_view::npos) as_port(p)->encoding = Encoding::Latin1;
    apply_encoding_keyword(p, a + 2, n - 2);
    return p;
}
Value prim_open(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("open", 1, "string", a[0]);
    auto flags = exact_int(a[1]);
    if (!flags) return error::wrong_type_expecting("open", 2, "exact integer", a[1]);
    std::int64_t mode = 438;
    if (n > 2 && a[2] != kUndefined) {
        auto m = exact_int(a[2]);
        if (!m) return error::wrong_type_expecting("open", 3, "exact integer", a[2]);
        mode = *m;
    }
    // The flag words Scheme code sees are the interpreter's own values, not this system's.
    return open_with_flags(string_view_of(a[0]), prims::system::system_open_flags(*flags), mode);
}
Value prim_call_with_input_file(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("call-with-input-file", 1, "string", a[0]);
    Value p = open_input_file(string_view_of(a[0]));
    if (p.failed()) return p;
    apply_encoding_keyword(p, a + 2, n - 2);
    Value r = eval::apply(a[1], &p, 1);
    as_port(p)->close();
    return r;
}
Value prim_call_with_output_file(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("call-with-output-file", 1, "string", a[0]);
    Value p = open_output_file(string_view_of(a[0]), false);
    if (p.failed()) return p;
    apply_encoding_keyword(p, a + 2, n - 2);
    Value r = eval::apply(a[1], &p, 1);
    as_port(p)->close();
    return r;
}
Value prim_with_input_from_file(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("with-input-from-file", 1, "string", a[0]);
    Value p = open_input_file(string_view_of(a[0]));
    if (p.failed()) return p;
    return with_port(set_current_input_port, p, a[1]);
}
Value prim_with_output_to_file(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("with-output-to-file", 1, "string", a[0]);
    Value p = open_output_file(string_view_of(a[0]), false);
    if (p.failed()) return p;
    Value r = with_port(set_current_output_port, p, a[1]);
    as_port(p)->close();
    return r;
}

// ---- closing and flushing ----

Value prim_close_port(const Value* a, std::size_t) {
    if (Port* p = as_port(a[0])) p->close();
    return kTrue;
}
Value prim_close(const Value* a, std::size_t) {
    if (Port* p = as_port(a[0])) {
        p->close();
        return kTrue;
    }
    if (!exact_int(a[0])) return error::wrong_type_expecting("close", 1, "exact integer", a[0]);
    return kTrue;
}
Value prim_close_input_output_port(const Value* a, std::size_t) {
    if (Port* p = as_port(a[0])) p->close();
    return kUnspecified;
}
Value prim_force_output(const Value* a, std::size_t n) {
    Value p = output_port_arg("force-output", a, n, 0);
    if (p.failed()) return p;
    as_port(p)->flush();
    return kUnspecified;
}
Value prim_flush_all_ports(const Value*, std::size_t) {
    flush_all();
    return kUnspecified;
}

// ---- special ports ----

Value prim_make_soft_port(const Value* a, std::size_t) {
    if (!is_vector(a[0]) || a[0].as<value::Vector>()->len < 5) return error::wrong_type("make-soft-port", 1, a[0]);
    if (!is_string(a[1])) return error::wrong_type_expecting("make-soft-port", 2, "string", a[1]);
    std::string_view modes = string_view_of(a[1]);
    auto has = [&](char c) { return modes.find(c) != std::string_view::npos; };
    const Value* items = a[0].as<value::Vector>()->items;
    Sink sink;
    if (has('w') || has('a') || has('+')) {
        sink = Sink::of(Sink::Kind::Soft);
        for (int i = 0; i < 3; ++i) sink.procs[i] = items[i];
    }
    bool input = has('r') || has('+');
    Value v = Port::into_value(input ? InputBuffer::own({}) : InputBuffer::none(), std::move(sink), kFalse);
    if (input && items[3] != kFalse) as_port(v)->soft_reader = items[3];
    return v;
}
Value prim_make_void_port(const Value*, std::size_t) {
    return Port::into_value(InputBuffer::none(), Sink::of(Sink::Kind::Void), kFalse);
}
Value prim_open_bytevector_input_port(const Value* a, std::size_t) {
    auto* bv = bytevector::as_bytevector(a[0]);
    if (bv == nullptr) return error::wrong_type("open-bytevector-input-port", 1, a[0]);
    Value v = Port::into_value(InputBuffer::own(std::string(bv->bytes.begin(), bv->bytes.end())), Sink::none(), kFalse);
    as_port(v)->encoding = Encoding::Latin1;
    return v;
}
Value prim_open_bytevector_output_port(const Value*, std::size_t) {
    Value port = Port::into_value(InputBuffer::none(), Sink::of(Sink::Kind::Buffer), kFalse);
    as_port(port)->encoding = Encoding::Latin1;
    Value proc = prims::make_native("bytevector-output-port-contents", [port](const Value*, std::size_t) {
        Port* p = as_port(port);
        std::vector<std::uint8_t> bytes;
        if (p->sink.kind == Sink::Kind::Buffer) {
            bytes.assign(p->sink.bytes.begin(), p->sink.bytes.end());
            p->sink.bytes.clear();
        }
        return bytevector::make(std::move(bytes));
    });
    Value both[2] = {port, proc};
    return make_values(both, 2);
}

// ---- reading ----

Value prim_read_char(const Value* a, std::size_t n) {
    Value p = input_port_arg("read-char", a, n, 0);
    if (p.failed()) return p;
    Port* port = as_port(p);
    return deferred_check(port, chr(port->read_char()));
}
Value prim_peek_char(const Value* a, std::size_t n) {
    Value p = input_port_arg("peek-char", a, n, 0);
    if (p.failed()) return p;
    Port* port = as_port(p);
    return deferred_check(port, chr(port->peek_char()));
}
Value prim_unread_char(const Value* a, std::size_t n) {
    if (!a[0].is_char()) return error::wrong_type("unread-char", 1, a[0]);
    Value p = input_port_arg("unread-char", a, n, 1);
    if (p.failed()) return p;
    as_port(p)->unread_char(static_cast<std::int32_t>(a[0].char_value()));
    return a[0];
}
Value prim_unread_string(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("unread-string", 1, "string", a[0]);
    Value p = input_port_arg("unread-string", a, n, 1);
    if (p.failed()) return p;
    std::u32string chars = utf8::decode(string_view_of(a[0]));
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) as_port(p)->unread_char(static_cast<std::int32_t>(*it));
    return a[0];
}
Value prim_read_line(const Value* a, std::size_t n) {
    Value p = input_port_arg("read-line", a, n, 0);
    if (p.failed()) return p;
    auto line = read_line(*as_port(p));
    return line ? Value::str(*line) : kEof;
}
Value prim_get_line(const Value* a, std::size_t n) {
    Value p = input_port_arg("get-line", a, n, 0);
    if (p.failed()) return p;
    auto line = read_line(*as_port(p));
    return line ? Value::str(*line) : kEof;
}
Value prim_read_string(const Value* a, std::size_t n) {
    if (n > 0 && a[0].is_fixnum()) {
        Value p = input_port_arg("read-string", a, n, 1);
        if (p.failed()) return p;
        std::string out;
        for (std::int64_t k = a[0].fixnum_value(); k > 0; --k) {
            std::int32_t c = as_port(p)->read_char();
            if (c < 0) break;
            printer::append_utf8(out, static_cast<char32_t>(c));
        }
        return Value::str(out);
    }
    Value p = input_port_arg("read-string", a, n, 0);
    if (p.failed()) return p;
    return Value::str(as_port(p)->rest());
}
Value prim_get_string_all(const Value* a, std::size_t n) {
    Value p = input_port_arg("get-string-all", a, n, 0);
    if (p.failed()) return p;
    return Value::str(as_port(p)->rest());
}
Value prim_read_delimited(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("read-delimited", 1, "string", a[0]);
    Value p = input_port_arg("read-delimited", a, n, 1);
    if (p.failed()) return p;
    Port* port = as_port(p);
    if (port->peek_char() < 0) return kEof;
    std::u32string delims = utf8::decode(string_view_of(a[0]));
    std::string out;
    for (std::int32_t c; (c = port->read_char()) >= 0;) {
        if (delims.find(static_cast<char32_t>(c)) != std::u32string::npos) break;
        printer::append_utf8(out, static_cast<char32_t>(c));
    }
    return Value::str(out);
}
Value prim_read(const Value* a, std::size_t n) {
    Value p = input_port_arg("read", a, n, 0);
    if (p.failed()) return p;
    Value r = reader::read(p);
    if (r.failed()) return r;
    return deferred_check(as_port(p), r);
}
Value prim_drain_input(const Value* a, std::size_t n) {
    Value p = input_port_arg("drain-input", a, n, 0);
    if (p.failed()) return p;
    return Value::str(as_port(p)->drain());
}
Value prim_get_char(const Value* a, std::size_t n) {
    Value p = input_port_arg("get-char", a, n, 0);
    if (p.failed()) return p;
    return chr(as_port(p)->read_char());
}
Value prim_lookahead_char(const Value* a, std::size_t n) {
    Value p = input_port_arg("lookahead-char", a, n, 0);
    if (p.failed()) return p;
    return chr(as_port(p)->peek_char());
}
Value prim_get_string_n(const Value* a, std::size_t n) {
    Value p = input_port_arg("get-string-n", a, n, 0);
    if (p.failed()) return p;
    if (!a[1].is_fixnum() || a[1].fixnum_value() < 0) return error::wrong_type("get-string-n", 2, a[1]);
    std::int64_t k = a[1].fixnum_value();
    if (k == 0) return Value::str("");
    Port* port = as_port(p);
    if (port->peek_char() < 0) return kEof;
    std::string out;
    for (; k > 0; --k) {
        std::int32_t c = port->read_char();
        if (c < 0) break;
        printer::append_utf8(out, static_cast<char32_t>(c));
    }
    return Value::str(out);
}
Value prim_get_u8(const Value* a, std::size_t n) {
    Value p = input_port_arg("get-u8", a, n, 0);
    if (p.failed()) return p;
    Port* port = as_port(p);
    port->fill_soft();
    if (port->pos >= port->input().size()) return kEof;
    return Value::fixnum(static_cast<unsigned char>(port->input()[port->pos++]));
}
Value prim_lookahead_u8(const Value* a, std::size_t n) {
    Value p = input_port_arg("lookahead-u8", a, n, 0);
    if (p.failed()) return p;
    Port* port = as_port(p);
    port->fill_soft();
    if (port->pos >= port->input().size()) return kEof;
    return Value::fixnum(static_cast<unsigned char>(port->input()[port->pos]));
}
Value bytes_from(Port* port, std::size_t count) {
    std::string_view buf = port->input();
    std::size_t at = std::min<std::size_t>(port->pos, buf.size());
    count = std::min(count, buf.size() - at);
    port->pos = at + count;
    return bytevector::make(std::vector<std::uint8_t>(buf.begin() + static_cast<std::ptrdiff_t>(at),
                                                      buf.begin() + static_cast<std::ptrdiff_t>(at + count)));
}
Value prim_get_bytevector_all(const Value* a, std::size_t n) {
    Value p = input_port_arg("get-bytevector-all", a, n, 0);
    if (p.failed()) return p;
    Port* port = as_port(p);
    if (port->pos >= port->input().size()) return kEof;
    return bytes_from(port, port->input().size());
}
Value prim_get_bytevector_n(const Value* a, std::size_t n) {
    Value p = input_port_arg("get-bytevector-n", a, n, 0);
    if (p.failed()) return p;
    if (!a[1].is_fixnum() || a[1].fixnum_value() < 0) return error::wrong_type("get-bytevector-n", 2, a[1]);
    Port* port = as_port(p);
    if (a[1].fixnum_value() == 0) return bytevector::make({});
    if (port->pos >= port->input().size()) return kEof;
    return bytes_from(port, static_cast<std::size_t>(a[1].fixnum_value()));
}

// ---- writing ----

Value write_text(Value port, std::string_view text) {
    return as_port(port)->write_str(text) ? kUnspecified : kThrown;
}

Value prim_write_char(const Value* a, std::size_t n) {
    if (!a[0].is_char()) return error::wrong_type("write-char", 1, a[0]);
    Value p = output_port_arg("write-char", a, n, 1);
    if (p.failed()) return p;
    std::string s;
    printer::append_utf8(s, a[0].char_value());
    return write_text(p, s);
}
Value prim_put_char(const Value* a, std::size_t n) {
    if (!a[1].is_char()) return error::wrong_type("put-char", 2, a[1]);
    Value p = output_port_arg("put-char", a, n, 0);
    if (p.failed()) return p;
    std::string s;
    printer::append_utf8(s, a[1].char_value());
    return write_text(p, s);
}
Value prim_write_string(const Value* a, std::size_t n) {
    Value p = output_port_arg("write-string", a, n, 1);
    if (p.failed()) return p;
    if (!is_string(a[0])) return error::wrong_type_expecting("write-string", 1, "string", a[0]);
    return write_text(p, string_view_of(a[0]));
}
Value prim_put_string(const Value* a, std::size_t n) {
    Value p = output_port_arg("put-string", a, n, 0);
    if (p.failed()) return p;
    if (!is_string(a[1])) return error::wrong_type_expecting("put-string", 2, "string", a[1]);
    return write_text(p, string_view_of(a[1]));
}
Value prim_display(const Value* a, std::size_t n) {
    Value p = output_port_arg("display", a, n, 1);
    if (p.failed()) return p;
    if (is_string(a[0])) return write_text(p, string_view_of(a[0]));
    return write_text(p, printer::display_string(a[0]));
}
Value prim_write(const Value* a, std::size_t n) {
    Value p = output_port_arg("write", a, n, 1);
    if (p.failed()) return p;
    return write_text(p, printer::write_string(a[0]));
}
Value prim_newline(const Value* a, std::size_t n) {
    Value p = output_port_arg("newline", a, n, 0);
    if (p.failed()) return p;
    return write_text(p, "\n");
}
Value prim_write_line(const Value* a, std::size_t n) {
    Value p = output_port_arg("write-line", a, n, 1);
    if (p.failed()) return p;
    if (write_text(p, printer::display_string(a[0])).failed()) return kThrown;
    return write_text(p, "\n");
}
Value prim_put_u8(const Value* a, std::size_t n) {
    if (!a[1].is_fixnum() || a[1].fixnum_value() < 0 || a[1].fixnum_value() > 255)
        return error::wrong_type("put-u8", 2, a[1]);
    Value p = output_port_arg("put-u8", a, n, 0);
    if (p.failed()) return p;
    char b = static_cast<char>(a[1].fixnum_value());
    return as_port(p)->write_bytes(std::string_view(&b, 1)) ? kUnspecified : kThrown;
}
Value prim_put_bytevector(const Value* a, std::size_t n) {
    auto* bv = bytevector::as_bytevector(a[1]);
    if (bv == nullptr) return error::wrong_type("put-bytevector", 2, a[1]);
    std::int64_t len = static_cast<std::int64_t>(bv->bytes.size());
    std::int64_t start = n > 2 && a[2].is_fixnum() ? std::clamp<std::int64_t>(a[2].fixnum_value(), 0, len) : 0;
    std::int64_t count = n > 3 && a[3].is_fixnum() ? a[3].fixnum_value() : len - start;
    Value p = output_port_arg("put-bytevector", a, n, 0);
    if (p.failed()) return p;
    std::int64_t end = count <= 0 ? start : std::min(start + count, len);
    if (end <= start) return kUnspecified;
    std::string_view bytes(reinterpret_cast<const char*>(bv->bytes.data()) + start, static_cast<std::size_t>(end - start));
    return as_port(p)->write_bytes(bytes) ? kUnspecified : kThrown;
}

void define_variable(std::string_view name, Value v) {
    Value var = module::module_ensure_local_variable(module::core_module(), intern(name));
    var.as<value::Variable>()->value = v;
}

} // namespace

void register_primitives() {
    using module::defprim;
    defprim("current-input-port", 0, 0, false, prim_current_input_port);
    defprim("current-output-port", 0, 0, false, prim_current_output_port);
    defprim("current-error-port", 0, 0, false, prim_current_error_port);
    defprim("current-warning-port", 0, 0, false, prim_current_warning_port);
    defprim("set-current-input-port", 1, 0, false, prim_set_current_input_port);
    defprim("set-current-output-port", 1, 0, false, prim_set_current_output_port);
    defprim("set-current-error-port", 1, 0, false, prim_set_current_error_port);
    defprim("port?", 1, 0, false, prim_portp);
    defprim("input-port?", 1, 0, false, prim_input_portp);
    defprim("output-port?", 1, 0, false, prim_output_portp);
    defprim("port-closed?", 1, 0, false, prim_port_closedp);
    defprim("eof-object?", 1, 0, false, prim_eof_objectp);
    defprim("eof-object", 0, 0, false, prim_eof_object);
    defprim("open-input-string", 1, 0, false, prim_open_input_string);
    defprim("open-output-string", 0, 0, false, prim_open_output_string);
    defprim("get-output-string", 1, 0, false, prim_get_output_string);
    defprim("open-input-file", 1, 0, true, prim_open_input_file);
    defprim("open-output-file", 1, 0, true, prim_open_output_file);
    defprim("open-file", 2, 0, true, prim_open_file);
    defprim("open", 2, 1, false, prim_open);
    defprim("close-port", 1, 0, false, prim_close_port);
    defprim("close", 1, 0, false, prim_close);
    defprim("close-input-port", 1, 0, false, prim_close_input_output_port);
    defprim("close-output-port", 1, 0, false, prim_close_input_output_port);
    defprim("force-output", 0, 1, false, prim_force_output);
    defprim("flush-all-ports", 0, 0, false, prim_flush_all_ports);
    defprim("make-soft-port", 2, 0, false, prim_make_soft_port);
    defprim("%make-void-port", 1, 0, false, prim_make_void_port);
    defprim("read-char", 0, 1, false, prim_read_char);
    defprim("peek-char", 0, 1, false, prim_peek_char);
    defprim("unread-char", 1, 1, false, prim_unread_char);
    defprim("unread-string", 2, 0, false, prim_unread_string);
    defprim("char-ready?", 0, 1, false, prim_char_readyp);
    defprim("read-line", 0, 2, false, prim_read_line);
    defprim("read-string", 0, 2, false, prim_read_string);
    defprim("get-string-all", 1, 0, false, prim_get_string_all);
    defprim("read-delimited", 1, 2, false, prim_read_delimited);
    defprim("read", 0, 1, false, prim_read);
    defprim("get-char", 1, 0, false, prim_get_char);
    defprim("lookahead-char", 1, 0, false, prim_lookahead_char);
    defprim("get-line", 1, 0, false, prim_get_line);
    defprim("get-string-n", 2, 0, false, prim_get_string_n);
    defprim("put-char", 2, 0, false, prim_put_char);
    defprim("get-u8", 1, 0, false, prim_get_u8);
    defprim("lookahead-u8", 1, 0, false, prim_lookahead_u8);
    defprim("get-bytevector-all", 1, 0, false, prim_get_bytevector_all);
    defprim("get-bytevector-n", 2, 0, false, prim_get_bytevector_n);
    defprim("put-u8", 2, 0, false, prim_put_u8);
    defprim("put-bytevector", 2, 2, false, prim_put_bytevector);
    defprim("open-bytevector-input-port", 1, 1, false, prim_open_bytevector_input_port);
    defprim("open-bytevector-output-port", 0, 1, false, prim_open_bytevector_output_port);
    defprim("drain-input", 1, 0, false, prim_drain_input);
    defprim("file-port?", 1, 0, false, prim_file_portp);
    defprim("write-char", 1, 1, false, prim_write_char);
    defprim("write-string", 1, 1, false, prim_write_string);
    defprim("put-string", 2, 0, false, prim_put_string);
    defprim("display", 1, 1, false, prim_display);
    defprim("write", 1, 1, false, prim_write);
    defprim("newline", 0, 1, false, prim_newline);
    defprim("write-line", 1, 1, false, prim_write_line);
    defprim("port-line", 1, 0, false, prim_port_line);
    defprim("port-column", 1, 0, false, prim_port_column);
    defprim("set-port-line!", 2, 0, false, prim_set_port_line);
    defprim("set-port-column!", 2, 0, false, prim_set_port_column);
    defprim("port-filename", 1, 0, false, prim_port_filename);
    defprim("set-port-filename!", 2, 0, false, prim_set_port_filename);
    defprim("ftell", 1, 0, false, prim_ftell);
    defprim("seek", 3, 0, false, prim_seek);
    define_variable("SEEK_SET", Value::fixnum(0));
    define_variable("SEEK_CUR", Value::fixnum(1));
    define_variable("SEEK_END", Value::fixnum(2));
    defprim("set-port-encoding!", 2, 0, false, prim_set_port_encoding);
    defprim("set-port-conversion-strategy!", 2, 0, false, prim_ignore);
    defprim("port-encoding", 1, 0, false, prim_port_encoding);
    defprim("setvbuf", 2, 1, false, prim_ignore);
    defprim("isatty?", 1, 0, false, prim_isattyp);
    defprim("fileno", 1, 0, false, prim_fileno);
    defprim("with-output-to-string", 1, 0, false, prim_with_output_to_string);
    defprim("call-with-output-string", 1, 0, false, prim_call_with_output_string);
    defprim("with-input-from-string", 2, 0, false, prim_with_input_from_string);
    defprim("call-with-input-string", 2, 0, false, prim_call_with_input_string);
    defprim("with-output-to-port", 2, 0, false, prim_with_output_to_port);
    defprim("with-error-to-port", 2, 0, false, prim_with_error_to_port);
    defprim("with-input-from-port", 2, 0, false, prim_with_input_from_port);
    defprim("call-with-input-file", 2, 0, true, prim_call_with_input_file);
    defprim("call-with-output-file", 2, 0, true, prim_call_with_output_file);
    defprim("with-input-from-file", 2, 0, true, prim_with_input_from_file);
    defprim("with-output-to-file", 2, 0, true, prim_with_output_to_file);
}

} // namespace kestrun_scheme::port

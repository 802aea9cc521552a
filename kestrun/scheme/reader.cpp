#include "scheme/reader.hpp"

#include <string>
#include <unordered_map>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "scheme/bytevector.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/number/text.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/array.hpp"
#include "scheme/prims/charset.hpp"
#include "scheme/printer.hpp"
#include "scheme/stack.hpp"

namespace kestrun_scheme::reader {

using namespace value;
using port::Port;

namespace {

struct Cells {
    ReadOptions options;
    std::unordered_map<std::uint64_t, SourceLoc> locations;
    std::vector<std::pair<char32_t, Value>> hash_extensions;
};

Cells& cells() {
    thread_local Cells c;
    return c;
}

enum Bit { POSITIONS = 0, CASE = 2, KEYWORDS = 4, R6RS_HEX = 6, SQUARE = 8, HUNGRY = 10, CURLY = 12, R7RS = 14, BYTESTRINGS = 16 };

struct Opts {
    bool case_insensitive = false;
    int keywords = 0; // 0 none, 1 prefix, 2 postfix
    bool r6rs_hex = false;
    bool square = true;
    bool hungry = false;
    bool curly = false;
    bool r7rs = false;
    bool bytestrings = false;
};

struct Reader {
    Value port_value;
    Port* port;
    Value file;
    Opts o;
    int curly_depth = 0;
    bool positions = true;
};

struct Pos {
    std::int64_t line;
    std::int64_t column;
};

constexpr std::int32_t END = -1;
constexpr std::int32_t FAIL = -2;

Value sym_quote() { return KESTRUN_SYM("quote"); }

int field(std::uint32_t word, int bit) { return static_cast<int>((word >> bit) & 3); }

Opts effective(std::uint32_t word) {
    const ReadOptions& t = read_options();
    auto flag = [&](int bit, Value thread) {
        int f = field(word, bit);
        return f == 3 ? thread != kFalse : f == 1;
    };
    Opts o;
    o.case_insensitive = flag(CASE, t.case_insensitive);
    int kf = field(word, KEYWORDS);
    if (kf == 3) {
        if (t.keywords == KESTRUN_SYM("prefix")) o.keywords = 1;
        else if (t.keywords == KESTRUN_SYM("postfix")) o.keywords = 2;
        else o.keywords = 0;
    } else {
        o.keywords = kf;
    }
    o.r6rs_hex = flag(R6RS_HEX, t.r6rs_hex_escapes);
    o.square = flag(SQUARE, t.square_brackets);
    o.hungry = flag(HUNGRY, t.hungry_eol_escapes);
    o.curly = flag(CURLY, t.curly_infix);
    o.r7rs = flag(R7RS, t.r7rs_symbols);
    o.bytestrings = flag(BYTESTRINGS, t.bytestrings);
    return o;
}

void set_field(std::uint32_t& word, int bit, int v) {
    word = (word & ~(3u << bit)) | (static_cast<std::uint32_t>(v) << bit);
}

// ---- errors ----

Value read_error(Reader& r, std::string_view message, Value irritants) {
    std::string text;
    if (r.file != kFalse) printer::print(r.file, text, false);
    else text = "#<unknown port>";
    text += ":" + std::to_string(r.port->line + 1) + ":" + std::to_string(r.port->column + 1) + ": ";
    text += message;
    error::set_pending(KESTRUN_SYM("read-error"), Value::list({kFalse, Value::str(text), irritants, kFalse}));
    return kThrown;
}

Value read_error1(Reader& r, std::string_view message, Value irritant) {
    return read_error(r, message, Value::list({irritant}));
}

Value bytestring_error(std::string_view message, Value irritants) {
    error::set_pending(KESTRUN_SYM("bytestring-error"),
                       Value::list({kFalse, Value::str(message), irritants, kFalse}));
    return kThrown;
}

Value chr(std::int32_t c) { return Value::character(static_cast<char32_t>(c)); }

bool is_ws(std::int32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool is_delimiter(const Reader& r, std::int32_t c) {
    if (c < 0) return true;
    switch (c) {
    case '\t': case '\n': case '\f': case '\r': case ' ': case '"': case '(': case ')': case ';': return true;
    case '[': case ']': return r.o.square || r.o.curly;
    case '{': case '}': return r.o.curly;
    default: return false;
    }
}

bool is_closer(const Reader& r, std::int32_t c) {
    return c == ')' || ((c == ']') && (r.o.square || r.o.curly)) || (c == '}' && r.o.curly);
}

Value hash_extension(char32_t c) {
    for (auto& e : cells().hash_extensions)
        if (e.first == c) return e.second;
    return kFalse;
}

Value read_datum(Reader& r, std::int32_t c, Pos start);
std::int32_t skip(Reader& r, Pos& start);

// Reads one datum for an abbreviation or comment; END reported via eof_message.
Value read_next(Reader& r, std::string_view eof_message) {
    Pos start{};
    std::int32_t c = skip(r, start);
    if (c == FAIL) return kThrown;
    if (c == END) return read_error(r, eof_message, kNil);
    return read_datum(r, c, start);
}

bool directive_char(std::int32_t c) {
    if (c < 0) return false;
    if (c < 128) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    return prims::charset::is_letter(static_cast<char32_t>(c)) || prims::charset::is_digit(static_cast<char32_t>(c));
}

void apply_directive(Reader& r, std::string_view name, bool& known) {
    known = true;
    std::uint32_t& w = r.port->read_options;
    if (name == "r6rs") {
        set_field(w, CASE, 0);
        set_field(w, KEYWORDS, 0);
        set_field(w, R6RS_HEX, 1);
        set_field(w, SQUARE, 1);
        set_field(w, HUNGRY, 1);
    } else if (name == "fold-case") {
        set_field(w, CASE, 1);
    } else if (name == "no-fold-case") {
        set_field(w, CASE, 0);
    } else if (name == "curly-infix") {
        set_field(w, CURLY, 1);
    } else if (name == "curly-infix-and-bracket-lists") {
        set_field(w, CURLY, 1);
        set_field(w, SQUARE, 0);
    } else {
        known = false;
        return;
    }
    r.o = effective(w);
}

std::int32_t skip(Reader& r, Pos& start) {
    Port* p = r.port;
    while (true) {
        p->skip_spaces();
        start = {p->line, p->column};
        std::int32_t c = p->read_char();
        if (c < 0) return END;
        if (is_ws(c)) continue;
        if (c == ';') {
            while (true) {
                std::int32_t d = p->read_char();
                if (d < 0 || d == '\n') break;
            }
            continue;
        }
        if (c != '#') return c;
        std::int32_t k = p->peek_char();
        if (k == ';') {
            p->read_char();
            Value d = read_next(r, "unexpected end of input while reading #; comment");
            if (d.failed()) return FAIL;
            continue;
        }
        if (k == '|' && hash_extension('|') == kFalse) {
            p->read_char();
            int depth = 1;
            std::int32_t prev = 0;
            while (depth > 0) {
                std::int32_t d = p->read_char();
                if (d < 0) {
                    read_error(r, "unterminated `#| ... |#' comment", kNil);
                    return FAIL;
                }
                if (prev == '#' && d == '|') {
                    ++depth;
                    d = 0;
                } else if (prev == '|' && d == '#') {
                    --depth;
                    d = 0;
                }
                prev = d;
            }
            continue;
        }
        if (k == '!') {
            p->read_char();
            std::string name;
            while (directive_char(p->peek_char())) printer::append_utf8(name, static_cast<char32_t>(p->read_char()));
            bool known = false;
            if (!name.empty()) apply_directive(r, name, known);
            if (known) continue;
            std::int32_t prev = 0;
            while (true) {
                std::int32_t d = p->read_char();
                if (d < 0) {
                    read_error(r, "unterminated `#! ... !#' comment", kNil);
                    return FAIL;
                }
                if (prev == '!' && d == '#') break;
                prev = d;
            }
            continue;
        }
        return '#';
    }
}

std::string read_token(Reader& r, std::int32_t first) {
    std::string t;
    if (first >= 0) printer::append_utf8(t, static_cast<char32_t>(first));
    while (!is_delimiter(r, r.port->peek_char())) printer::append_utf8(t, static_cast<char32_t>(r.port->read_char()));
    return t;
}

// Each character replaced by its full Unicode lower-case mapping (which may
// be several characters).
std::string fold(std::string_view s) {
    bool ascii = true;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
    if (ascii) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, s.data(), static_cast<std::int32_t>(s.size()), &status);
    std::u16string wide(static_cast<std::size_t>(units), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(wide.data(), units, nullptr, s.data(), static_cast<std::int32_t>(s.size()), &status);
    status = U_ZERO_ERROR;
    std::int32_t lower_units = u_strToLower(nullptr, 0, wide.data(), units, "", &status);
    std::u16string lower(static_cast<std::size_t>(lower_units), u'\0');
    status = U_ZERO_ERROR;
    u_strToLower(lower.data(), lower_units, wide.data(), units, "", &status);
    status = U_ZERO_ERROR;
    std::int32_t bytes = 0;
    u_strToUTF8(nullptr, 0, &bytes, lower.data(), lower_units, &status);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), bytes, nullptr, lower.data(), lower_units, &status);
    return U_FAILURE(status) ? std::string(s) : out;
}

Value symbol_of_token(Reader& r, const std::string& token) {
    if (r.o.keywords == 2 && token.size() > 1 && token.back() == ':') {
        std::string name = token.substr(0, token.size() - 1);
        return keyword_str(r.o.case_insensitive ? fold(name) : name);
    }
    return intern(r.o.case_insensitive ? fold(token) : token);
}

int hex_value(std::int32_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The integer->char check; false with the error pending.
bool check_code(std::uint64_t code, bool too_big, char32_t& out) {
    if (too_big) {
        error::wrong_type_expecting("integer->char", 1, "small integer", Value::integer(static_cast<std::int64_t>(code)));
        return false;
    }
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        error::out_of_range("integer->char", 1, Value::integer(static_cast<std::int64_t>(code)));
        return false;
    }
    out = static_cast<char32_t>(code);
    return true;
}

// A hexadecimal escape after x, u or U; false with an error pending.
bool read_hex_escape(Reader& r, int fixed, char32_t& out) {
    std::uint64_t code = 0;
    bool too_big = false;
    if (fixed == 0) {
        int n = 0;
        while (true) {
            std::int32_t c = r.port->read_char();
            if (c < 0) {
                read_error(r, "unexpected end of input in character escape sequence", kNil);
                return false;
            }
            if (c == ';' && n > 0) break;
            int h = hex_value(c);
            if (h < 0) {
                read_error1(r, "invalid character in escape sequence: ~S", chr(c));
                return false;
            }
            if (code > (std::uint64_t{1} << 58)) too_big = true;
            code = code * 16 + static_cast<std::uint64_t>(h);
            ++n;
        }
    } else {
        for (int i = 0; i < fixed; ++i) {
            std::int32_t c = r.port->read_char();
            if (c < 0) {
                read_error(r, "unexpected end of input in character escape sequence", kNil);
                return false;
            }
            int h = hex_value(c);
            if (h < 0) {
                read_error1(r, "invalid character in escape sequence: ~S", chr(c));
                return false;
            }
            code = code * 16 + static_cast<std::uint64_t>(h);
        }
    }
    return check_code(code, too_big, out);
}

bool hungry_space(std::int32_t c) {
    return c == '\t' || c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Reads a string or |symbol| body up to close; false with an error pending.
bool read_string_body(Reader& r, std::int32_t close, std::string& out) {
    bool bar = close == '|';
    while (true) {
        std::int32_t c = r.port->read_char();
        if (c < 0) {
            read_error(r, "unexpected end of input while reading string", kNil);
            return false;
        }
        if (c == close) return true;
        if (c != '\\') {
            printer::append_utf8(out, static_cast<char32_t>(c));
            continue;
        }
        std::int32_t e = r.port->read_char();
        if (e < 0) {
            read_error(r, "unexpected end of input while reading string", kNil);
            return false;
        }
        char32_t ch = 0;
        if (e == close || e == '(' || e == '\\' || e == '|') ch = static_cast<char32_t>(e);
        else if (e == '0') ch = 0;
        else if (e == 'a') ch = 7;
        else if (e == 'b') ch = 8;
        else if (e == 'f') ch = 12;
        else if (e == 'n') ch = 10;
        else if (e == 'r') ch = 13;
        else if (e == 't') ch = 9;
        else if (e == 'v') ch = 11;
        else if (e == 'x') {
            if (!read_hex_escape(r, (r.o.r6rs_hex || bar) ? 0 : 2, ch)) return false;
        } else if (e == 'u') {
            if (!read_hex_escape(r, 4, ch)) return false;
        } else if (e == 'U') {
            if (!read_hex_escape(r, 6, ch)) return false;
        } else if (e == '\n') {
            if (r.o.hungry)
                while (hungry_space(r.port->peek_char())) r.port->read_char();
            continue;
        } else {
            read_error1(r, "invalid character in escape sequence: ~S", chr(e));
            return false;
        }
        printer::append_utf8(out, ch);
    }
}

Value read_list(Reader& r, std::int32_t close) {
    std::vector<Value> items;
    Value dot = intern(".");
    while (true) {
        Pos start{};
        std::int32_t c = skip(r, start);
        if (c == FAIL) return kThrown;
        if (c == END) return read_error1(r, "unexpected end of input while searching for: ~A", chr(close));
        if (c == close) return Value::list(items.data(), items.size());
        if (is_closer(r, c)) return read_error1(r, "mismatched close paren: ~A", chr(c));
        Value d = read_datum(r, c, start);
        if (d.failed()) return d;
        if (c == '.' && d == dot) {
            Value tail = read_next(r, "unexpected end of input while reading tail of improper list");
            if (tail.failed()) return tail;
            Pos s2{};
            std::int32_t c2 = skip(r, s2);
            if (c2 == FAIL) return kThrown;
            if (c2 != close) return read_error1(r, "missing close paren: ~A", c2 == END ? kEof : chr(c2));
            return Value::list_with_tail(items.data(), items.size(), tail);
        }
        items.push_back(d);
    }
}

Value curly_transform(Value list) {
    auto items = Value::list_to_vec(list);
    if (!items) return list.is_pair() ? cons(KESTRUN_SYM("$nfx$"), list) : list;
    if (items->empty()) return list;
    std::vector<Value>& v = *items;
    if (v.size() == 1) return v[0];
    if (v.size() == 2) return list;
    if (v.size() % 2 == 1) {
        bool same = true;
        for (std::size_t i = 3; i < v.size(); i += 2)
            if (!equal(v[i], v[1])) same = false;
        if (same) {
            std::vector<Value> out{v[1]};
            for (std::size_t i = 0; i < v.size(); i += 2) out.push_back(v[i]);
            return Value::list(out.data(), out.size());
        }
    }
    return cons(KESTRUN_SYM("$nfx$"), list);
}

Value read_curly(Reader& r) {
    ++r.curly_depth;
    Value l = read_list(r, '}');
    --r.curly_depth;
    if (l.failed()) return l;
    return curly_transform(l);
}

Value read_char_literal(Reader& r) {
    std::int32_t c = r.port->read_char();
    if (c < 0) return read_error(r, "unexpected end of input after #\\", kNil);
    if (is_delimiter(r, c)) return chr(c);
    std::string token = read_token(r, c);
    std::u32string cps;
    for (std::size_t i = 0; i < token.size();) {
        unsigned char b = static_cast<unsigned char>(token[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
        for (int k = 1; k < len && i + static_cast<std::size_t>(k) < token.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(token[i + static_cast<std::size_t>(k)]) & 0x3f);
        cps.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    if (cps.size() == 1) return Value::character(cps[0]);
    if (cps.size() == 2 && cps[1] == 0x25CC) return Value::character(cps[0]);
    if (cps[0] >= '0' && cps[0] <= '7') {
        std::uint64_t code = 0;
        bool ok = true;
        bool big = false;
        for (char32_t d : cps) {
            if (d < '0' || d > '7') {
                ok = false;
                break;
            }
            if (code > (std::uint64_t{1} << 58)) big = true;
            code = code * 8 + (d - '0');
        }
        if (ok) {
            char32_t out;
            if (!check_code(code, big, out)) return kThrown;
            return Value::character(out);
        }
    }
    if (cps[0] == 'x') {
        std::uint64_t code = 0;
        bool ok = true;
        bool big = false;
        for (std::size_t i = 1; i < cps.size(); ++i) {
            int h = hex_value(static_cast<std::int32_t>(cps[i]));
            if (h < 0) {
                ok = false;
                break;
            }
            if (code > (std::uint64_t{1} << 58)) big = true;
            code = code * 16 + static_cast<std::uint64_t>(h);
        }
        if (ok) {
            char32_t out;
            if (!check_code(code, big, out)) return kThrown;
            return Value::character(out);
        }
    }
    static const std::pair<const char*, char32_t> NAMES[] = {
        {"space", 32}, {"newline", 10}, {"nul", 0}, {"alarm", 7}, {"backspace", 8}, {"tab", 9},
        {"linefeed", 10}, {"vtab", 11}, {"page", 12}, {"return", 13}, {"esc", 27}, {"delete", 127},
        {"escape", 27}, {"soh", 1}, {"stx", 2}, {"etx", 3}, {"eot", 4}, {"enq", 5}, {"ack", 6},
        {"bel", 7}, {"bs", 8}, {"ht", 9}, {"lf", 10}, {"vt", 11}, {"ff", 12}, {"cr", 13}, {"so", 14},
        {"si", 15}, {"dle", 16}, {"dc1", 17}, {"dc2", 18}, {"dc3", 19}, {"dc4", 20}, {"nak", 21},
        {"syn", 22}, {"etb", 23}, {"can", 24}, {"em", 25}, {"sub", 26}, {"fs", 28}, {"gs", 29},
        {"rs", 30}, {"us", 31}, {"sp", 32}, {"del", 127}, {"null", 0}, {"nl", 10}, {"np", 12}};
    for (auto& [name, cp] : NAMES) {
        std::string_view n(name);
        if (n.size() != token.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < n.size(); ++i) {
            char a = token[i];
            if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
            if (a != n[i]) {
                same = false;
                break;
            }
        }
        if (same) return Value::character(cp);
    }
    return read_error1(r, "unknown character name ~a", Value::str(token));
}

Value bytevector_from(Value list, bool u8_spelling) {
    std::vector<std::uint8_t> bytes;
    for (Value l = list; l.is_pair(); l = cdr(l)) {
        Value e = car(l);
        if (!e.is_fixnum()) return error::wrong_type("bytevector-u8-set!", 3, e);
        std::int64_t n = e.fixnum_value();
        if (n < 0 || n > 255) return error::out_of_range_value("bytevector-u8-set!", e);
        bytes.push_back(static_cast<std::uint8_t>(n));
    }
    Value bv = bytevector::make(std::move(bytes));
    bytevector::as_bytevector(bv)->u8_spelling = u8_spelling;
    return bv;
}

Value read_array(Reader& r, std::int32_t first) {
    Port* p = r.port;
    const char* eof_msg = "unexpected end of input while reading array";
    std::uint64_t rank = 1;
    std::int32_t c = first;
    if (c >= '0' && c <= '9') {
        rank = 0;
        while (c >= '0' && c <= '9') {
            std::uint64_t d = static_cast<std::uint64_t>(c - '0');
            rank = rank > (UINT64_MAX - d) / 10 ? UINT64_MAX : rank * 10 + d;
            c = p->read_char();
        }
    }
    std::string type;
    while (c >= 0 && c != '(' && c != ':' && c != '@') {
        printer::append_utf8(type, static_cast<char32_t>(c));
        c = p->read_char();
    }
    if (c < 0) return read_error(r, eof_msg, kNil);
    std::vector<Value> shape;
    while (c == '@' || c == ':') {
        std::int64_t lower = 0;
        if (c == '@') {
            c = p->read_char();
            bool neg = false;
            if (c == '-') {
                neg = true;
                c = p->read_char();
            }
            while (c >= '0' && c <= '9') {
                lower = lower * 10 + (c - '0');
                c = p->read_char();
            }
            if (neg) lower = -lower;
        }
        if (c == ':') {
            c = p->read_char();
            bool neg = false;
            if (c == '-') {
                neg = true;
                c = p->read_char();
            }
            std::int64_t len = 0;
            while (c >= '0' && c <= '9') {
                len = len * 10 + (c - '0');
                c = p->read_char();
            }
            if (neg) return read_error(r, "array length must be non-negative", kNil);
            shape.push_back(Value::list({Value::integer(lower), Value::integer(lower + len - 1)}));
        } else {
            shape.push_back(Value::integer(lower));
        }
        if (c < 0) return read_error(r, eof_msg, kNil);
    }
    if (c != '(') return read_error(r, "missing '(' in vector or array literal", kNil);
    Value elements = read_list(r, ')');
    if (elements.failed()) return elements;
    if (!Value::is_list(elements)) return error::raise(KESTRUN_SYM("wrong-type-arg"), "map", "Not a list: ~S",
                                                       Value::list({elements}), kFalse);
    if (shape.empty() && rank == 0) {
        auto n = Value::list_len(elements).second;
        if (n < 1) return read_error(r, "too few elements in array literal, need 1", kNil);
        if (n > 1) return read_error(r, "too many elements in array literal, need 1", kNil);
        // A rank-0 array holds its one element itself, not the list around it.
        Value rest = cdr_checked(elements);
        if (rest.failed()) return rest;
        Value element = car_checked(elements);
        if (element.failed()) return element;
        return prims::array::list_to_typed_array(type.empty() ? kTrue : intern(type), Value::fixnum(0), element);
    }
    if (!shape.empty() && shape.size() != rank)
        return read_error(r, "the number of shape specifications must match the array rank", kNil);
    if ((type == "u8" || type == "vu8") && rank == 1 && shape.empty()) return bytevector_from(elements, type == "u8");
    if (type.empty() && rank == 1 && shape.empty()) {
        auto v = Value::list_to_vec(elements);
        return Value::vector(std::move(*v));
    }
    Value shape_value = shape.empty() ? Value::integer(static_cast<std::int64_t>(rank))
                                      : Value::list(shape.data(), shape.size());
    return prims::array::list_to_typed_array(type.empty() ? kTrue : intern(type), shape_value, elements);
}

constexpr int SEMICOLON = 16;

// One position of a \x escape: a digit value, SEMICOLON, or false with an error pending.
bool read_bytestring_hex_digit(Port* p, std::string_view position, int& out) {
    std::int32_t c = p->read_char();
    if (c == ';') {
        out = SEMICOLON;
        return true;
    }
    if (c < 0) {
        bytestring_error("end of input at " + std::string(position) + " bytestring hex escape char", kNil);
        return false;
    }
    out = hex_value(c);
    if (out >= 0) return true;
    bytestring_error("non-hex " + std::string(position) + " character in bytestring hex escape", Value::list({chr(c)}));
    return false;
}

Value read_bytestring(Reader& r) {
    Port* p = r.port;
    std::vector<std::uint8_t> bytes;
    while (true) {
        std::int32_t c = p->read_char();
        if (c < 0) return bytestring_error("unexpected end of input while reading bytestring", kNil);
        if (c == '"') break;
        if (c != '\\') {
            if (c < 20 || c > 127)
                return bytestring_error("bytestring char not in valid ASCII range", Value::list({chr(c)}));
            bytes.push_back(static_cast<std::uint8_t>(c));
            continue;
        }
        std::int32_t e = p->read_char();
        if (e < 0) return bytestring_error("unexpected end of input within escape sequence", kNil);
        switch (e) {
        case '"': case '\\': case '|': bytes.push_back(static_cast<std::uint8_t>(e)); continue;
        case 'a': bytes.push_back(7); continue;
        case 'b': bytes.push_back(8); continue;
        case 'n': bytes.push_back(10); continue;
        case 'r': bytes.push_back(13); continue;
        case 't': bytes.push_back(9); continue;
        default: break;
        }
        if (e == 'x') {
            // Leading zeros go, except one directly before the semicolon.
            while (p->peek_char() == '0') {
                p->read_char();
                if (p->peek_char() == ';') {
                    p->unread_char('0');
                    break;
                }
            }
            int h1 = 0;
            int h2 = 0;
            if (!read_bytestring_hex_digit(p, "first", h1) || !read_bytestring_hex_digit(p, "second", h2))
                return kThrown;
            if (h1 == SEMICOLON)
                return bytestring_error("non-hex first character in bytestring hex escape", Value::list({chr(';')}));
            if (h2 == SEMICOLON) {
                bytes.push_back(static_cast<std::uint8_t>(h1));
                continue;
            }
            std::int32_t d3 = p->read_char();
            if (d3 != ';')
                return bytestring_error("not bytestring hex escape semicolon", Value::list({d3 < 0 ? kEof : chr(d3)}));
            bytes.push_back(static_cast<std::uint8_t>(h1 * 16 + h2));
            continue;
        }
        if (e == '\n' || u_isUWhiteSpace(static_cast<UChar32>(e))) {
            std::int32_t d = e;
            if (e != '\n') {
                while (p->peek_char() >= 0 && p->peek_char() != '\n' &&
                       u_isUWhiteSpace(static_cast<UChar32>(p->peek_char())))
                    p->read_char();
                d = p->read_char();
            }
            if (d != '\n')
                return bytestring_error("expected newline after backslash and optional spaces",
                                        Value::list({chr(e)}));
            while (p->peek_char() >= 0 && p->peek_char() != '\n' &&
                   u_isUWhiteSpace(static_cast<UChar32>(p->peek_char())))
                p->read_char();
            continue;
        }
        return bytestring_error("unexpected character after bytesstring backslash", Value::list({chr(e)}));
    }
    return bytevector::make(std::move(bytes));
}

// Consumes the rest of a word like "rue" when all its letters follow.
void consume_word(Port* p, std::string_view rest) {
    std::vector<std::int32_t> taken;
    for (char want : rest) {
        std::int32_t c = p->peek_char();
        if (c < 0 || (c != want && c != want - 32)) break;
        taken.push_back(p->read_char());
    }
    if (taken.size() == rest.size()) return;
    for (auto it = taken.rbegin(); it != taken.rend(); ++it) p->unread_char(*it);
}

Value read_hash(Reader& r) {
    Port* p = r.port;
    std::int32_t k = p->read_char();
    if (k < 0) return read_error(r, "unexpected end of input after #", kNil);
    Value ext = hash_extension(static_cast<char32_t>(k));
    if (ext != kFalse) {
        Value args[2] = {chr(k), r.port_value};
        return eval::apply(ext, args, 2);
    }
    switch (k) {
    case '(': {
        Value l = read_list(r, ')');
        if (l.failed()) return l;
        auto v = Value::list_to_vec(l);
        if (!v) return error::raise(KESTRUN_SYM("wrong-type-arg"), "map", "Not a list: ~S", Value::list({l}), kFalse);
        return Value::vector(std::move(*v));
    }
    case '\'': {
        Value d = read_next(r, "unexpected end of input while reading syntax expression");
        return d.failed() ? d : Value::list({KESTRUN_SYM("syntax"), d});
    }
    case '`': {
        Value d = read_next(r, "unexpected end of input while reading quasisyntax expression");
        return d.failed() ? d : Value::list({KESTRUN_SYM("quasisyntax"), d});
    }
    case ',': {
        if (p->peek_char() == '@') {
            p->read_char();
            Value d = read_next(r, "unexpected end of input while reading unsyntax-splicing expression");
            return d.failed() ? d : Value::list({KESTRUN_SYM("unsyntax-splicing"), d});
        }
        Value d = read_next(r, "unexpected end of input while reading unsyntax expression");
        return d.failed() ? d : Value::list({KESTRUN_SYM("unsyntax"), d});
    }
    case 't':
    case 'T': consume_word(p, "rue"); return kTrue;
    case 'F': consume_word(p, "alse"); return kFalse;
    case 'f': {
        std::int32_t n = p->peek_char();
        if (n == '3' || n == '6') return read_array(r, 'f');
        consume_word(p, "alse");
        return kFalse;
    }
    case ':': {
        Value d = read_next(r, "unexpected end of input while reading keyword");
        if (d.failed()) return d;
        if (!is_symbol(d)) return read_error1(r, "keyword prefix #: not followed by a symbol: ~a", d);
        return intern_keyword(d);
    }
    case '\\': return read_char_literal(r);
    case 'b': case 'B': case 'd': case 'D': case 'e': case 'E': case 'i': case 'I':
    case 'o': case 'O': case 'x': case 'X': {
        std::string text = "#" + read_token(r, k);
        auto res = number::text::read_number(text, 10);
        if (res.kind == number::text::ReadResult::Error) return kThrown;
        if (res.kind == number::text::ReadResult::NotNumber)
            return read_error1(r, "unknown # object: ~S", Value::str(text));
        return res.value;
    }
    case '@': case 'c': case 's': return read_array(r, k);
    case 'u': {
        if (r.o.bytestrings && p->peek_char() == '8') {
            p->read_char();
            if (p->peek_char() == '"') {
                p->read_char();
                return read_bytestring(r);
            }
            p->unread_char('8');
        }
        return read_array(r, k);
    }
    case 'v': {
        const char want[] = {'u', '8', '('};
        for (char w : want) {
            std::int32_t c = p->read_char();
            if (c != w) return read_error1(r, "invalid bytevector prefix: ~A", chr(w));
        }
        Value l = read_list(r, ')');
        if (l.failed()) return l;
        if (!Value::is_list(l))
            return error::raise(KESTRUN_SYM("wrong-type-arg"), "map", "Not a list: ~S", Value::list({l}), kFalse);
        return bytevector_from(l, false);
    }
    case '*': {
        std::vector<Value> bits;
        while (p->peek_char() == '0' || p->peek_char() == '1') bits.push_back(Value::boolean(p->read_char() == '1'));
        return prims::array::list_to_typed_array(KESTRUN_SYM("b"), Value::fixnum(1),
                                                 Value::list(bits.data(), bits.size()));
    }
    case '{': {
        std::string name;
        while (true) {
            std::int32_t c = p->read_char();
            if (c < 0) return read_error(r, "end of input while reading symbol", kNil);
            if (c == '}' && p->peek_char() == '#') {
                p->read_char();
                break;
            }
            if (c == '\\') {
                std::int32_t e = p->read_char();
                if (e < 0) return read_error(r, "end of input while reading symbol", kNil);
                if (e == 'x') {
                    char32_t ch;
                    if (!read_hex_escape(r, 0, ch)) return kThrown;
                    printer::append_utf8(name, ch);
                    continue;
                }
                printer::append_utf8(name, static_cast<char32_t>(e));
                continue;
            }
            printer::append_utf8(name, static_cast<char32_t>(c));
        }
        return intern(name);
    }
    case 'n': {
        Value d = symbol_of_token(r, read_token(r, k));
        if (d == KESTRUN_SYM("nil")) return kFalse;
        return read_error1(r, "unexpected input while reading #nil: ~a", d);
    }
    default:
        if (k >= '0' && k <= '9') return read_array(r, k);
        std::string s = "#";
        printer::append_utf8(s, static_cast<char32_t>(k));
        return read_error1(r, "Unknown # object: ~S", Value::str(s));
    }
}

Value read_datum(Reader& r, std::int32_t c, Pos start) {
    if (stack::host_stack_low()) return eval::raise_stack_overflow();
    Value d = kThrown;
    switch (c) {
    case '(': d = read_list(r, ')'); break;
    case '[':
        if (r.o.square) d = read_list(r, ']');
        else if (r.o.curly) {
            d = read_list(r, ']');
            if (!d.failed()) d = cons(KESTRUN_SYM("$bracket-list$"), d);
        } else {
            d = symbol_of_token(r, read_token(r, c));
        }
        break;
    case '{':
        if (r.o.curly) d = read_curly(r);
        else d = symbol_of_token(r, read_token(r, c));
        break;
    case ')': return read_error(r, "unexpected \")\"", kNil);
    case '\'':
    case '`':
    case ',': {
        const char* what = c == '\'' ? "quoted expression" : c == '`' ? "quasiquoted expression" : "unquoted expression";
        Value head = c == '\'' ? sym_quote() : c == '`' ? KESTRUN_SYM("quasiquote") : KESTRUN_SYM("unquote");
        if (c == ',' && r.port->peek_char() == '@') {
            r.port->read_char();
            what = "subexpression of ,@";
            head = KESTRUN_SYM("unquote-splicing");
        }
        Value x = read_next(r, std::string("unexpected end of input while reading ") + what);
        if (x.failed()) return x;
        d = Value::list({head, x});
        break;
    }
    case '"': {
        std::string s;
        if (!read_string_body(r, '"', s)) return kThrown;
        d = Value::str(s);
        break;
    }
    case '#': d = read_hash(r); break;
    default:
        if (c == ']' && r.o.square) return read_error(r, "unexpected \"]\"", kNil);
        if (c == '}' && r.o.curly) return read_error(r, "unexpected \"}\"", kNil);
        if (c == '|' && r.o.r7rs) {
            std::string s;
            if (!read_string_body(r, '|', s)) return kThrown;
            d = intern(s);
            break;
        }
        if (c == ':' && r.o.keywords == 1) {
            Value x = read_next(r, "unexpected end of input while reading :keyword");
            if (x.failed()) return x;
            if (!is_symbol(x))
                return error::raise(KESTRUN_SYM("wrong-type-arg"), "symbol->keyword",
                                    "Wrong type argument in position 1 (expecting symbol): ~S", Value::list({x}),
                                    Value::list({x}));
            d = intern_keyword(x);
            break;
        }
        if (c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
            std::string t = read_token(r, c);
            auto res = number::text::read_number(t, 10);
            if (res.kind == number::text::ReadResult::Error) return kThrown;
            // Not a number: a plain symbol (no postfix keyword), so 1: stays a symbol.
            d = res.kind == number::text::ReadResult::Number ? res.value
                                                             : intern(r.o.case_insensitive ? fold(t) : t);
            break;
        }
        d = symbol_of_token(r, read_token(r, c));
        break;
    }
    if (d.failed()) return d;
    while (r.curly_depth > 0) {
        std::int32_t n = r.port->peek_char();
        if (n == '(') {
            r.port->read_char();
            Value args = read_list(r, ')');
            if (args.failed()) return args;
            d = cons(d, args);
        } else if (n == '[') {
            r.port->read_char();
            Value args = read_list(r, ']');
            if (args.failed()) return args;
            d = cons(KESTRUN_SYM("$bracket-apply$"), cons(d, args));
        } else if (n == '{') {
            r.port->read_char();
            Value x = read_curly(r);
            if (x.failed()) return x;
            d = x == kNil ? Value::list({d}) : Value::list({d, x});
        } else {
            break;
        }
    }
    if (r.positions && can_have_location(d)) set_source_location(d, {r.file, start.line, start.column});
    return d;
}

} // namespace

ReadOptions& read_options() { return cells().options; }

Value read(Value port_value) {
    Reader r;
    r.port_value = port_value;
    r.port = port::as_port(port_value);
    r.file = r.port->file_name;
    r.o = effective(r.port->read_options);
    r.positions = read_options().positions != kFalse;
    Pos start{};
    std::int32_t c = skip(r, start);
    if (c == FAIL) return kThrown;
    if (c == END) return kEof;
    return read_datum(r, c, start);
}

bool can_have_location(Value v) {
    if (v.is_pair()) return true;
    std::uint8_t code = v.type_code();
    return code != 0 && code != SYMBOL && code != KEYWORD;
}

std::optional<SourceLoc> source_location(Value v) {
    if (!can_have_location(v)) return std::nullopt;
    auto& t = cells().locations;
    auto it = t.find(v.bits);
    if (it == t.end()) return std::nullopt;
    return it->second;
}

void set_source_location(Value v, const SourceLoc& loc) {
    if (!can_have_location(v)) return;
    cells().locations[v.bits] = loc;
}

Value car_checked(Value v) { return v.is_pair() ? car(v) : Value(error::wrong_type("car", 1, v)); }
Value cdr_checked(Value v) { return v.is_pair() ? cdr(v) : Value(error::wrong_type("cdr", 1, v)); }

bool keyword_style_option() { return read_options().keywords != kFalse; }
bool r6rs_hex_escapes_option() { return read_options().r6rs_hex_escapes != kFalse; }

void update_hash_extension(char32_t c, Value procedure) {
    auto& t = cells().hash_extensions;
    std::erase_if(t, [c](const auto& e) { return e.first == c; });
    if (procedure != kFalse) t.emplace_back(c, procedure);
}

namespace {

struct OptionInfo {
    const char* name;
    Value ReadOptions::*field;
    const char* doc;
};

const OptionInfo OPTION_TABLE[] = {
    {"positions", &ReadOptions::positions, "Record positions of source code expressions."},
    {"case-insensitive", &ReadOptions::case_insensitive, "Convert symbols to lower case."},
    {"keywords", &ReadOptions::keywords, "Style of keyword recognition: #f, 'prefix or 'postfix."},
    {"r6rs-hex-escapes", &ReadOptions::r6rs_hex_escapes, "Use R6RS variable-length character and string hex escapes."},
    {"square-brackets", &ReadOptions::square_brackets, "Treat `[' and `]' as parentheses, for R6RS compatibility."},
    {"hungry-eol-escapes", &ReadOptions::hungry_eol_escapes, "In strings, consume leading whitespace after an escaped end-of-line."},
    {"curly-infix", &ReadOptions::curly_infix, "Support SRFI-105 curly infix expressions."},
    {"r7rs-symbols", &ReadOptions::r7rs_symbols, "Support R7RS |...| symbol notation."},
    {"bytestrings", &ReadOptions::bytestrings, "Read bytestrings (SRFI 207), e.g. #u8\"\\xe2;\\x88;\\x9e; Improbability\"."},
};

Value current_option_list() {
    const ReadOptions& o = read_options();
    std::vector<Value> out;
    const int order[] = {8, 7, 6, 5, 4, 3};
    for (int i : order)
        if (o.*(OPTION_TABLE[i].field) != kFalse) out.push_back(intern(OPTION_TABLE[i].name));
    out.push_back(intern("keywords"));
    out.push_back(o.keywords);
    if (o.case_insensitive != kFalse) out.push_back(intern("case-insensitive"));
    if (o.positions != kFalse) out.push_back(intern("positions"));
    return Value::list(out.data(), out.size());
}

Value prim_read_options_interface(const Value* a, std::size_t n) {
    ReadOptions& o = read_options();
    if (n == 0 || a[0] == kUndefined) return current_option_list();
    if (a[0] == kTrue) {
        std::vector<Value> rows;
        for (const auto& info : OPTION_TABLE)
            rows.push_back(Value::list({intern(info.name), o.*(info.field), Value::str(info.doc)}));
        return Value::list(rows.data(), rows.size());
    }
    if (!Value::is_list(a[0])) return error::wrong_type("read-options-interface", 1, a[0]);
    Value old = current_option_list();
    ReadOptions next;
    next.positions = kFalse;
    next.square_brackets = kFalse;
    next.keywords = o.keywords;
    for (Value l = a[0]; l.is_pair(); l = cdr(l)) {
        Value e = car(l);
        std::string_view name = is_symbol(e) ? symbol_name(e) : std::string_view{};
        if (name == "keywords") {
            if (!cdr(l).is_pair()) return error::wrong_type("car", 1, cdr(l));
            l = cdr(l);
            next.keywords = car(l);
            continue;
        }
        bool found = false;
        for (const auto& info : OPTION_TABLE) {
            if (name == info.name && name != "keywords") {
                next.*(info.field) = kTrue;
                found = true;
            }
        }
        if (!found) return error::misc("read-options-interface", "Unknown option name: ~S", {e});
    }
    o = next;
    return old;
}

} // namespace

void register_primitives() { module::defprim("read-options-interface", 0, 1, false, prim_read_options_interface); }

} // namespace kestrun_scheme::reader

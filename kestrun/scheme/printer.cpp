#include "scheme/printer.hpp"
#include "scheme/utf8.hpp"

#include <cstdio>
#include <cstring>

#include <unicode/uchar.h>

#include "scheme/compile.hpp"
#include "scheme/error.hpp"
#include "scheme/number/text.hpp"
#include "scheme/prims/charset.hpp"
#include "scheme/prims/control.hpp"
#include "scheme/reader.hpp"
#include "scheme/stack.hpp"
#include "scheme/syntax.hpp"

namespace kestrun_scheme::printer {

using namespace value;

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

namespace {

const char* const CHAR_NAMES[33] = {
    "nul", "soh", "stx", "etx", "eot", "enq", "ack", "alarm", "backspace", "tab", "newline",
    "vtab", "page", "return", "so", "si", "dle", "dc1", "dc2", "dc3", "dc4", "nak", "syn",
    "etb", "can", "em", "sub", "esc", "fs", "gs", "rs", "us", "space"};

const char PUNCT[] = "!\"#%&'*,./:;?@\\-_+<=>|~$^`";

bool is_punct(char32_t c) { return c < 128 && c != 0 && std::strchr(PUNCT, static_cast<int>(c)) != nullptr; }
bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

using utf8::decode;

bool non_ascii_ok(char32_t c) { return c >= 0xA0 && !u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool symbol_plain(std::string_view name) {
    if (name.empty()) return false;
    std::u32string s = decode(name);
    char32_t c = s[0];
    bool keywords = reader::keyword_style_option();
    if (c == '"' || c == '#' || c == '\'' || c == ',' || c == ';' || c == '`') return false;
    if (c == '.' && s.size() == 1) return false;
    if (c == '+' || c == '-' || c == '.') {
        auto r = number::text::read_number(name, 10);
        if (r.kind != number::text::ReadResult::NotNumber) return false;
    } else if (c == ':') {
        return !keywords;
    } else if (is_ascii_digit(c)) {
        return false;
    } else if (c < 128) {
        if (!is_ascii_alpha(c) && !is_punct(c)) return false;
    } else if (!non_ascii_ok(c)) {
        return false;
    }
    if (s.back() == ':') return !keywords;
    for (char32_t ch : s) {
        if (ch < 128) {
            if (is_ascii_alpha(ch) || is_ascii_digit(ch)) continue;
            if (!is_punct(ch) || ch == '"' || ch == '#' || ch == ';') return false;
        } else if (!non_ascii_ok(ch)) {
            return false;
        }
    }
    return true;
}

void hex(std::string& out, std::uint32_t v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*x", width, v);
    out += buf;
}

void print_symbol(std::string_view name, std::string& out) {
    if (symbol_plain(name)) {
        out += name;
        return;
    }
    out += "#{";
    for (char32_t c : decode(name)) {
        bool keep = (c < 128 && (is_ascii_alpha(c) || is_ascii_digit(c) || is_punct(c) || c == ' ')) || c >= 0xA0;
        if (keep) {
            append_utf8(out, c);
        } else {
            out += "\\x";
            hex(out, c, 0);
            out += ";";
        }
    }
    out += "}#";
}

void print_char(char32_t c, std::string& out) {
    out += "#\\";
    if (c <= 32) {
        out += CHAR_NAMES[c];
    } else if (c == 127) {
        out += "delete";
    } else if (c < 127) {
        out += static_cast<char>(c);
    } else if (prims::charset::is_graphic(c)) {
        if (u_getCombiningClass(static_cast<UChar32>(c)) != 0) append_utf8(out, 0x25CC);
        append_utf8(out, c);
    } else {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%o", static_cast<unsigned>(c));
        out += buf;
    }
}

void print_string(std::string_view text, std::string& out) {
    out += '"';
    bool r6rs = reader::r6rs_hex_escapes_option();
    for (char32_t c : decode(text)) {
        if (c == '\n') out += "\\n";
        else if (c == ' ') out += ' ';
        else if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c >= 33 && c <= 126) out += static_cast<char>(c);
        else if (c > 127 && prims::charset::is_graphic(c)) append_utf8(out, c);
        else {
            out += '\\';
            switch (c) {
            case 7: out += 'a'; break;
            case 8: out += 'b'; break;
            case 9: out += 't'; break;
            case 11: out += 'v'; break;
            case 12: out += 'f'; break;
            case 13: out += 'r'; break;
            default:
                if (r6rs) {
                    out += 'x';
                    hex(out, c, 0);
                    out += ';';
                } else if (c <= 0xFF) {
                    out += 'x';
                    hex(out, c, 2);
                } else if (c <= 0xFFFF) {
                    out += 'u';
                    hex(out, c, 4);
                } else {
                    out += 'U';
                    hex(out, c, 6);
                }
            }
        }
    }
    out += '"';
}

void address(std::string& out, const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(p)));
    out += buf;
}

} // namespace

void print(Value v, std::string& out, bool write) {
    View w = view(v);
    // Structure nested deeper than the host stack allows is elided.
    if ((w.kind == View::PairK || w.kind == View::VectorK) && stack::host_stack_low()) {
        out += "...";
        return;
    }
    switch (w.kind) {
    case View::Fixnum: out += std::to_string(w.fixnum); return;
    case View::Bool: out += w.boolean ? "#t" : "#f"; return;
    case View::Null: out += "()"; return;
    case View::Unspecified: out += "#<unspecified>"; return;
    case View::Undefined: out += "#<undefined>"; return;
    case View::Eof: out += "#<eof>"; return;
    case View::Char:
        if (write) print_char(w.ch, out);
        else append_utf8(out, w.ch);
        return;
    case View::PairK: {
        out += "(";
        print(car(v), out, write);
        Value rest = cdr(v);
        std::uint64_t printed = 0;
        while (rest.is_pair()) {
            if (printed == 10000000) {
                out += " ...)";
                return;
            }
            out += " ";
            print(car(rest), out, write);
            rest = cdr(rest);
            ++printed;
        }
        if (rest != kNil) {
            out += " . ";
            print(rest, out, write);
        }
        out += ")";
        return;
    }
    case View::SymbolK: print_symbol(symbol_name(v), out); return;
    case View::KeywordK:
        out += "#:";
        print_symbol(symbol_name(keyword_symbol(v)), out);
        return;
    case View::StringK:
        if (write) print_string(string_view_of(v), out);
        else out += string_view_of(v);
        return;
    case View::RealK:
    case View::Big:
    case View::RatioK:
    case View::ComplexK: out += *number::text::to_string_radix(v, 10); return;
    case View::VectorK: {
        Vector* vec = v.as<Vector>();
        out += "#(";
        for (std::uint64_t i = 0; i < vec->len; ++i) {
            if (i) out += " ";
            print(vec->items[i], out, write);
        }
        out += ")";
        return;
    }
    case View::ClosureK: {
        out += "#<procedure ";
        Value name = prims::control::procedure_name(v);
        if (name != kFalse) print(name, out, false);
        else address(out, v.as<void>());
        out += " ";
        print(syntax::strip_syntax(v.as<Closure>()->lambda->formals), out, true);
        out += ">";
        return;
    }
    case View::PrimitiveK: {
        Primitive* p = v.as<Primitive>();
        out += "#<procedure ";
        out += p->name_text();
        out += " (";
        bool any = false;
        for (int i = 0; i < p->required; ++i) {
            if (any) out += " ";
            out += "_";
            any = true;
        }
        if (p->optional > 0) {
            if (any) out += " ";
            out += "#:optional";
            for (int i = 0; i < p->optional; ++i) out += " _";
            any = true;
        }
        if (p->rest) out += any ? " . _" : ". _";
        out += ")>";
        return;
    }
    case View::VariableK:
        out += "#<variable ";
        address(out, v.as<void>());
        out += " value: ";
        print(v.as<Variable>()->value, out, true);
        out += ">";
        return;
    case View::ValuesK: {
        Values* vs = v.as<Values>();
        out += "#<values (";
        for (std::uint64_t i = 0; i < vs->count; ++i) {
            if (i) out += " ";
            print(vs->items[i], out, true);
        }
        out += ")>";
        return;
    }
    case View::ForeignK: w.object->print(out, write); return;
    }
}

Ranges range_difference(const Ranges& a, const Ranges& b) {
    Ranges out;
    std::size_t j = 0;
    for (auto [lo, hi] : a) {
        while (j < b.size() && b[j].second < lo) ++j;
        std::uint64_t start = lo;
        bool done = false;
        for (std::size_t k = j; k < b.size() && b[k].first <= hi; ++k) {
            if (start < b[k].first) out.emplace_back(static_cast<char32_t>(start), b[k].first - 1);
            start = static_cast<std::uint64_t>(b[k].second) + 1;
            if (b[k].second >= hi) {
                done = true;
                break;
            }
        }
        if (!done && start <= hi) out.emplace_back(static_cast<char32_t>(start), hi);
    }
    return out;
}

std::optional<Ranges> char_list_ranges(std::string_view subr, Value list) {
    Ranges out;
    Value l = list;
    for (; l.is_pair(); l = cdr(l)) {
        Value c = car(l);
        if (!c.is_char()) {
            error::set_pending(KESTRUN_SYM("wrong-type-arg"),
                               Value::list({error::subr_value(subr), Value::str("Wrong type: ~S"), Value::list({c}), Value::list({c})}));
            return std::nullopt;
        }
        out.emplace_back(c.char_value(), c.char_value());
    }
    if (l != kNil) {
        error::wrong_type(subr, 1, list);
        return std::nullopt;
    }
    return out;
}

std::string write_string(Value v) {
    std::string s;
    print(v, s, true);
    return s;
}

std::string display_string(Value v) {
    std::string s;
    print(v, s, false);
    return s;
}

} // namespace kestrun_scheme::printer

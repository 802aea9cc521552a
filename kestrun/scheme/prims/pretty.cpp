#include "scheme/prims/pretty.hpp"

#include <string_view>
#include <vector>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/keywords.hpp"
#include "scheme/printer.hpp"
#include "scheme/stack.hpp"

namespace kestrun_scheme::prims::pretty {

using namespace value;

namespace {

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";

std::int64_t char_count(std::string_view s) {
    std::int64_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// A list that ends in () after finitely many pairs.
bool is_proper_list(Value x) {
    Value slow = x;
    Value fast = x;
    while (true) {
        if (fast == kNil) return true;
        if (!fast.is_pair()) return false;
        fast = cdr(fast);
        if (fast == kNil) return true;
        if (!fast.is_pair()) return false;
        fast = cdr(fast);
        slow = cdr(slow);
        if (fast == slow) return false;
    }
}

// A chain of pairs that ends (in () or another tail) rather than looping.
bool is_finite_chain(Value x) {
    Value slow = x;
    Value fast = x;
    while (fast.is_pair() && cdr(fast).is_pair()) {
        fast = cdr(cdr(fast));
        slow = cdr(slow);
        if (fast == slow) return false;
    }
    return true;
}

std::string atom_text(Value v, bool display) {
    std::string s;
    printer::print(v, s, !display);
    return s;
}

// One attempt at printing a value on one line, stopping at the first overflow.
struct FlatText {
    std::string text;
    std::int64_t count = 0;
    std::int64_t limit = -1; // -1: no limit
    bool display = false;
    bool overflow = false;

    void append(std::string_view piece) {
        if (overflow) return;
        if (piece.find('\n') != std::string_view::npos) {
            overflow = true;
            return;
        }
        count += char_count(piece);
        text.append(piece);
        if (limit >= 0 && count > limit) overflow = true;
    }

    void render(Value x) {
        if (overflow) return;
        if (stack::host_stack_low()) {
            append(atom_text(x, display));
            return;
        }
        if (auto abbrev = keywords::quote_abbreviation(x)) {
            append(abbrev->first);
            render(abbrev->second);
            return;
        }
        if (x.is_pair() && is_proper_list(x)) {
            append("(");
            bool first = true;
            for (Value l = x; l.is_pair() && !overflow; l = cdr(l)) {
                if (!first) append(" ");
                first = false;
                render(car(l));
            }
            append(")");
            return;
        }
        append(atom_text(x, display));
    }
};

std::string flat_text(Value x, bool display) {
    FlatText f;
    f.display = display;
    f.render(x);
    return f.text;
}

struct HeaderRule {
    std::size_t count;
    bool plain[2];
};

std::size_t element_count(Value x, std::size_t cap) {
    std::size_t n = 0;
    for (; x.is_pair() && n < cap; x = cdr(x)) ++n;
    return n;
}

// The header layout of a special form, or none for an ordinary call.
std::optional<HeaderRule> header_rule(std::string_view op, Value form) {
    std::size_t n = element_count(form, 4);
    if (op == "do") return n >= 3 ? std::optional<HeaderRule>({2, {true, true}}) : std::nullopt;
    if (op == "let") {
        if (n >= 4 && is_symbol(car(cdr(form)))) return HeaderRule{2, {false, true}};
        return n >= 3 ? std::optional<HeaderRule>({1, {true, false}}) : std::nullopt;
    }
    for (std::string_view w : {"let*", "letrec", "letrec*", "lambda", "lambda*", "letrec-syntax", "define-public",
                               "define", "define*", "define-syntax", "let-syntax"})
        if (op == w) return n >= 3 ? std::optional<HeaderRule>({1, {true, false}}) : std::nullopt;
    if (op == "syntax-case") return n >= 3 ? std::optional<HeaderRule>({2, {false, true}}) : std::nullopt;
    if (op == "case") return n >= 2 ? std::optional<HeaderRule>({1, {false, false}}) : std::nullopt;
    if (op == "syntax-rules") return n >= 2 ? std::optional<HeaderRule>({1, {true, false}}) : std::nullopt;
    if (op == "cond" || op == "begin") return HeaderRule{0, {false, false}};
    return std::nullopt;
}

struct PrettyPrinter {
    std::string out;
    std::string prefix;
    std::int64_t prefix_width = 0;
    std::int64_t column = 0;
    std::int64_t width = 79;
    bool display = false;

    void emit(std::string_view text) {
        out.append(text);
        for (char ch : text) {
            auto c = static_cast<unsigned char>(ch);
            if ((c & 0xC0) == 0x80) continue;
            switch (c) {
            case 7: break;
            case 8: if (column > 0) --column; break;
            case '\t': column = (column & ~std::int64_t{7}) + 8; break;
            case '\n': case '\r': column = 0; break;
            default: ++column;
            }
        }
    }

    void goto_column(std::int64_t c) {
        if (column > c) {
            emit("\n");
            emit(prefix);
            if (c > prefix_width) emit(std::string(static_cast<std::size_t>(c - prefix_width), ' '));
        } else if (c > column) {
            emit(std::string(static_cast<std::size_t>(c - column), ' '));
        }
    }

    void print_body(Value list, std::int64_t c) {
        Value l = list;
        for (; l.is_pair(); l = cdr(l)) {
            goto_column(c);
            print_form(car(l), false);
        }
        if (l != kNil) {
            goto_column(c);
            emit(".");
            goto_column(c);
            print_form(l, false);
        }
        emit(")");
    }

    void print_header_form(Value x, const HeaderRule& rule) {
        std::int64_t b = column;
        emit("(");
        emit(flat_text(car(x), display));
        Value rest = cdr(x);
        for (std::size_t i = 0; i < rule.count; ++i) {
            emit(" ");
            if (rest.is_pair()) {
                print_form(car(rest), rule.plain[i]);
                rest = cdr(rest);
            }
        }
        print_body(rest, b + 2);
    }

    void print_if(Value x) {
        emit("(");
        emit(flat_text(car(x), display));
        emit(" ");
        std::int64_t b = column;
        print_form(car(cdr(x)), false);
        print_body(cdr(cdr(x)), b);
    }

    void print_form(Value x, bool plain) {
        while (auto abbrev = keywords::quote_abbreviation(x)) {
            emit(abbrev->first);
            x = abbrev->second;
        }
        if (stack::host_stack_low() || (x.is_pair() && !is_finite_chain(x))) {
            emit(atom_text(x, display));
            return;
        }
        if (x.is_pair()) {
            FlatText f;
            f.display = display;
            std::int64_t room = width - prefix_width - column;
            f.limit = room > 0 ? room : 0;
            f.render(x);
            if (!f.overflow) {
                emit(f.text);
                return;
            }
            Value head = car(x);
            if (plain || !is_symbol(head)) {
                emit("(");
                print_body(x, column);
                return;
            }
            std::string_view op = symbol_name(head);
            if (op == "if") {
                std::size_t n = element_count(x, 5);
                if (is_proper_list(x) && (n == 3 || n == 4)) return print_if(x);
            } else if (auto rule = header_rule(op, x)) {
                return print_header_form(x, *rule);
            }
            if (char_count(op) > 5) {
                emit("(");
                print_body(x, column);
                return;
            }
            emit("(");
            emit(flat_text(head, display));
            print_body(cdr(x), column + 1);
            return;
        }
        if (is_vector(x)) {
            emit("#");
            Vector* v = x.as<Vector>();
            print_form(Value::list(v->items, v->len), plain);
            return;
        }
        emit(atom_text(x, display));
    }
};

// ---- truncated printing ----

struct Truncated {
    bool display = false;
    bool breadth_first = false;

    bool fail_width(std::int64_t w) {
        error::set_pending(KESTRUN_SYM("misc-error"), Value::list({kFalse, Value::str("expected a positive width ~S"),
                                                                   Value::list({Value::integer(w)}), kFalse}));
        return false;
    }

    // Appends x cut to width w; false with an error pending.
    bool print(Value x, std::int64_t w, std::string& out) {
        if (w <= 0) return fail_width(w);
        if (stack::host_stack_low()) {
            eval::raise_stack_overflow();
            return false;
        }
        if (auto items = Value::list_to_vec(x); items && x.is_pair()) {
            if (w < 3) {
                out += "#";
                return true;
            }
            out += "(";
            if (!sequence(*items, w - 2, out)) return false;
            out += ")";
            return true;
        }
        if (x.is_pair()) {
            if (w <= 4) {
                out += "#";
                return true;
            }
            out += "(";
            if (!tree(x, w - 2, out)) return false;
            out += ")";
            return true;
        }
        if (is_vector(x)) {
            if (w < 4) {
                out += "#";
                return true;
            }
            out += "#(";
            if (!sequence(x.as<Vector>()->to_vec(), w - 3, out)) return false;
            out += ")";
            return true;
        }
        std::string text = atom_text(x, display);
        std::int64_t k = char_count(text);
        if (k <= w) {
            if (text.find('\n') != std::string::npos) {
                error::set_pending(KESTRUN_SYM("misc-error"),
                                   Value::list({kFalse, Value::str("precondition failed"), kNil, kFalse}));
                return false;
            }
            out += text;
            return true;
        }
        const char* close = nullptr;
        if (text.starts_with("#<") && w >= 4) close = ">";
        else if (text.starts_with("#(") && w >= 4) close = ")";
        else if (text.starts_with("(") && w >= 3) close = ")";
        else if (text.starts_with("\"") && w >= 3) close = "\"";
        if (close == nullptr) {
            out += "#";
            return true;
        }
        std::int64_t keep = w - 2;
        std::size_t at = 0;
        for (std::int64_t i = 0; i < keep && at < text.size(); ++i) {
            ++at;
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        }
        out.append(text, 0, at);
        out += ELLIPSIS;
        out += close;
        return true;
    }

    std::int64_t element_width(std::int64_t w, std::size_t len, std::size_t i) const {
        if (!breadth_first) return w - 2;
        std::int64_t share = w / static_cast<std::int64_t>(len - i) - 1;
        return share < 1 ? 1 : share;
    }

    bool sequence(const std::vector<Value>& items, std::int64_t w, std::string& out) {
        std::size_t len = items.size();
        if (len == 0) return true;
        if (len == 1) return print(items[0], w, out);
        if (w <= 2) {
            out += ELLIPSIS;
            return true;
        }
        std::string first;
        if (!print(items[0], element_width(w, len, 0), first)) return false;
        out += first;
        w -= 1 + char_count(first);
        for (std::size_t i = 1; i < len; ++i) {
            out += " ";
            if (i + 1 == len) {
                if (w < 2) {
                    out += ELLIPSIS;
                    return true;
                }
                return print(items[i], w - 1, out);
            }
            if (w < 3) {
                out += ELLIPSIS;
                return true;
            }
            std::string piece;
            if (!print(items[i], element_width(w, len, i), piece)) return false;
            out += piece;
            w -= 1 + char_count(piece);
        }
        return true;
    }

    bool tree(Value x, std::int64_t q, std::string& out) {
        while (q >= 5 && x.is_pair()) {
            std::string head;
            if (!print(car(x), breadth_first ? (q - 3) / 2 : q - 4, head)) return false;
            out += head;
            out += " ";
            q -= 1 + char_count(head);
            x = cdr(x);
        }
        out += ". ";
        return print(x, q - 2, out);
    }
};

struct Options {
    Value port = kFalse;
    std::int64_t width = 79;
    bool display = false;
    bool breadth_first = false;
    std::string prefix;
};

// The value, an optional positional port, then keywords; none with an error pending.
std::optional<Options> parse_options(std::string_view subr, const Value* a, std::size_t n,
                                     const std::vector<std::string>& allowed) {
    Options o;
    std::size_t from = 1;
    if (n > 1 && !is_keyword(a[1])) {
        o.port = a[1];
        from = 2;
    }
    auto opts = keywords::parse_keyword_options(subr, a + from, n - from, allowed);
    if (!opts) return std::nullopt;
    for (const auto& [name, v] : *opts) {
        if (name == "port") {
            o.port = v;
        } else if (name == "width") {
            if (!v.is_fixnum()) {
                error::wrong_type_expecting(subr, 2, "exact integer", v);
                return std::nullopt;
            }
            o.width = v.fixnum_value();
        } else if (name == "display?") {
            o.display = v.truthy();
        } else if (name == "breadth-first?") {
            o.breadth_first = v.truthy();
        } else if (name == "per-line-prefix") {
            if (!is_string(v)) {
                error::wrong_type_expecting(subr, 2, "string", v);
                return std::nullopt;
            }
            o.prefix = std::string(string_view_of(v));
        }
    }
    if (o.port == kFalse || o.port == kUndefined) o.port = port::current_output_port();
    port::Port* p = port::as_port(o.port);
    if (p == nullptr || !p->has_output()) {
        error::wrong_type_expecting(subr, 2, "output port", o.port);
        return std::nullopt;
    }
    return o;
}

Value p_pretty_print(const Value* a, std::size_t n) {
    auto o = parse_options("pretty-print", a, n, {"port", "width", "max-expr-width", "display?", "per-line-prefix"});
    if (!o) return kThrown;
    port::Port* p = port::as_port(o->port);
    PrettyPrinter pp;
    pp.column = p->column < 0 ? 0 : p->column;
    pp.width = o->width;
    pp.prefix = o->prefix;
    pp.prefix_width = char_count(o->prefix);
    pp.display = o->display;
    pp.emit(pp.prefix);
    pp.print_form(a[0], false);
    pp.emit("\n");
    p->write(pp.out);
    return kUnspecified;
}

Value p_truncated_print(const Value* a, std::size_t n) {
    auto o = parse_options("truncated-print", a, n, {"port", "width", "display?", "breadth-first?"});
    if (!o) return kThrown;
    Truncated t{o->display, o->breadth_first};
    std::string text;
    if (!t.print(a[0], o->width, text)) return kThrown;
    port::as_port(o->port)->write(text);
    return kUnspecified;
}

} // namespace

std::string pretty_print_string(Value v, std::int64_t column, std::int64_t width) {
    PrettyPrinter pp;
    pp.column = column;
    pp.width = width;
    pp.print_form(v, false);
    pp.emit("\n");
    return pp.out;
}

std::optional<std::string> truncated_print_string(Value v, std::int64_t width) {
    Truncated t;
    std::string text;
    if (!t.print(v, width, text)) return std::nullopt;
    return text;
}

void register_primitives() {
    module::defprim("pretty-print", 1, 0, true, p_pretty_print);
    module::defprim("truncated-print", 1, 0, true, p_truncated_print);
}

} // namespace kestrun_scheme::prims::pretty

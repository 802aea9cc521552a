#include "scheme/format.hpp"

#include <cstring>

#include <unicode/uchar.h>

#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/number/text.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/charset.hpp"
#include "scheme/prims/pretty.hpp"
#include "scheme/prims/string.hpp"
#include "scheme/printer.hpp"
#include "scheme/utf8.hpp"

namespace kestrun_scheme::format {

using namespace value;

namespace {

std::string utf8_of(std::u32string_view chars) {
    std::string out;
    for (char32_t c : chars) printer::append_utf8(out, c);
    return out;
}

std::int64_t char_count(std::string_view s) {
    std::int64_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

using prims::string::char_upcase;
bool is_digit_char(char32_t c) { return (c >= '0' && c <= '9') || (c >= 0x80 && prims::charset::is_digit(c)); }
bool is_space_char(char32_t c) {
    return (c >= 9 && c <= 13) || c == ' ' || (c >= 0x80 && u_isUWhiteSpace(static_cast<UChar32>(c)));
}

} // namespace

std::string convert_case(CaseMode mode, std::string_view text) {
    std::string out;
    switch (mode) {
    case CaseMode::None:
    case CaseMode::Copy: return std::string(text);
    case CaseMode::Downcase: prims::string::downcase_into(text, out); break;
    case CaseMode::Upcase: prims::string::upcase_into(text, out); break;
    case CaseMode::CapitalizeWords: {
        bool inside_word = false;
        prims::string::titlecase_into(text, out, inside_word);
        break;
    }
    case CaseMode::CapitalizeFirst: {
        bool first_done = false;
        prims::string::capitalize_first_into(text, out, first_done);
        break;
    }
    }
    return out;
}

// ---- output ----

namespace {

bool emit(FormatState& s, std::string_view bytes) {
    if (s.port != nullptr) return s.port->write_str(bytes);
    s.text.append(bytes);
    return true;
}

} // namespace

bool out_str(FormatState& s, std::string_view text) {
    bool ok = s.case_mode == CaseMode::None ? emit(s, text) : emit(s, convert_case(s.case_mode, text));
    if (!ok) return false;
    s.column += char_count(text);
    return true;
}

bool out_char(FormatState& s, char32_t c) {
    std::string b;
    printer::append_utf8(b, c);
    if (s.case_mode != CaseMode::None) b = convert_case(s.case_mode, b);
    if (!emit(s, b)) return false;
    s.column = c == '\n' ? 0 : s.column + 1;
    return true;
}

bool out_chars(FormatState& s, std::u32string_view chars) { return out_str(s, utf8_of(chars)); }

bool out_fill(FormatState& s, std::int64_t count, char32_t c) {
    if (count <= 0) return true;
    // A width from user text must not make us build gigabytes of padding.
    constexpr std::int64_t MAX_FILL = std::int64_t{1} << 24;
    if (count > MAX_FILL) {
        format_error(s, "padding of ~a characters is too large", {Value::integer(count)});
        return false;
    }
    std::string b;
    printer::append_utf8(b, c);
    std::string all;
    all.reserve(b.size() * static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) all += b;
    return out_str(s, all);
}

// ---- simple-format ----

std::optional<std::string> simple_format(std::string_view message, const std::vector<Value>& args) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < message.size(); ++i) {
        char c = message[i];
        if (c != '~') {
            out += c;
            continue;
        }
        if (i + 1 >= message.size()) return std::nullopt;
        char d = message[++i];
        switch (d) {
        case 'A':
        case 'a':
        case 'S':
        case 's':
            if (next >= args.size()) return std::nullopt;
            printer::print(args[next++], out, d == 'S' || d == 's');
            break;
        case '%': out += '\n'; break;
        case '~': out += '~'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

bool simple_format_write(std::string* text, port::Port* port, std::string_view t, const Value* args, std::size_t n) {
    auto put = [&](std::string_view b) { return port != nullptr ? port->write_str(b) : (text->append(b), true); };
    std::size_t next = 0;
    std::size_t i = 0;
    while (true) {
        std::size_t k = t.find('~', i);
        if (k == std::string_view::npos || k + 1 >= t.size()) {
            if (!put(t.substr(i))) return false;
            break;
        }
        std::string_view before = t.substr(i, k - i);
        char d = t[k + 1];
        switch (d) {
        case '%':
            if (!put(before) || !put("\n")) return false;
            break;
        case '~':
            if (!put(t.substr(i, k + 1 - i))) return false;
            break;
        case 'A':
        case 'a':
        case 'S':
        case 's': {
            if (next >= n) {
                error::misc("simple-format", "FORMAT: Missing argument for ~~~A", {Value::character(static_cast<char32_t>(d))});
                return false;
            }
            bool w = d == 'S' || d == 's';
            if (!put(before)) return false;
            std::string shown;
            printer::print(args[next++], shown, w);
            if (!put(shown)) return false;
            break;
        }
        default: {
            char32_t c = utf8::decode(t.substr(k + 1, 4))[0];
            error::misc("simple-format", "FORMAT: Unsupported format option ~~~A - use (kscheme format) instead",
                        {Value::character(c)});
            return false;
        }
        }
        i = k + 2;
    }
    if (next < n) {
        error::misc("simple-format", "FORMAT: ~A superfluous arguments", {Value::integer(static_cast<std::int64_t>(n - next))});
        return false;
    }
    return true;
}

std::optional<std::string> simple_format_string(std::string_view message, const Value* args, std::size_t n) {
    std::string out;
    out.reserve(message.size());
    if (!simple_format_write(&out, nullptr, message, args, n)) return std::nullopt;
    return out;
}

// ---- errors ----

namespace {

Value list_of(const std::vector<Value>& v, std::size_t from, std::size_t to) {
    from = std::min(from, v.size());
    to = std::min(std::max(to, from), v.size());
    return Value::list(v.data() + from, to - from);
}

// Writes the report; true when it reached its own "error in format".
bool report_error(FormatState& s, std::string_view message, const std::vector<Value>& args) {
    Value err = port::current_error_port();
    if (s.error_arg_pos > 0) --s.error_arg_pos;
    std::size_t at = std::min(s.pos, s.control.size());
    static const char HEAD[] = "~%FORMAT: error with call: (format ~a \"~a<===~a\" ~{~a ~}===>~{~a ~})~%        ";
    Value head_args[5] = {s.destination, Value::str(utf8_of(std::u32string_view(s.control).substr(0, at))),
                          Value::str(utf8_of(std::u32string_view(s.control).substr(at))),
                          list_of(s.args, 0, s.error_arg_pos), list_of(s.args, s.error_arg_pos, s.args.size())};
    if (format_to(err, Value::str(HEAD), head_args, 5).failed()) return false;
    if (format_to(err, Value::str(message), args.data(), args.size()).failed()) return false;
    port::Port* p = port::as_port(err);
    if (p != nullptr) {
        if (!p->write_str("\n")) return false;
        error::misc("", "error in format", {});
    } else {
        error::wrong_type("newline", 1, err);
    }
    return true;
}

} // namespace

Value format_error(FormatState& s, std::string_view message, const std::vector<Value>& args) {
    if (report_error(s, message, args)) return kThrown;
    Value out = port::current_output_port();
    if (port::Port* p = port::as_port(out)) {
        auto saved = error::pending();
        std::string dump = "FORMAT: INTERNAL ERROR IN FORMAT-ERROR!\n        destination: ";
        dump += printer::write_string(s.destination);
        dump += "\n        format string: " + printer::write_string(Value::str(utf8_of(s.control)));
        dump += "\n        format args: " + printer::write_string(list_of(s.args, 0, s.args.size()));
        dump += "\n        error args:  " + printer::write_string(saved.second) + "\n";
        p->write_str(dump);
        error::set_pending(saved.first, saved.second);
    }
    return kThrown;
}

// ---- parameters ----

std::optional<std::int64_t> param_to_int(Value v) {
    if (v.is_fixnum()) return v.fixnum_value();
    error::wrong_type_no_subr("exact integer", v);
    return std::nullopt;
}

std::optional<char32_t> param_to_char(Value v) {
    if (!v.is_fixnum()) {
        error::wrong_type_expecting("integer->char", 1, "small integer", v);
        return std::nullopt;
    }
    std::int64_t n = v.fixnum_value();
    if (n < 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) {
        error::out_of_range("integer->char", 1, v);
        return std::nullopt;
    }
    return static_cast<char32_t>(n);
}

std::optional<Value> param(FormatState& s, const std::vector<Value>& params, std::size_t i, Value dflt,
                           const char* name) {
    if (i >= params.size() || params[i] == kFalse) return dflt;
    if (name != nullptr) {
        number::Order o = number::compare("<", params[i], Value::fixnum(0));
        if (o == number::Order::Failed) return std::nullopt;
        if (o == number::Order::Less) {
            format_error(s, "~s parameter must be a positive integer", {Value::str(name)});
            return std::nullopt;
        }
    }
    return params[i];
}

// ---- the engine ----

namespace {

enum class Step { Continue, Stop, Error };
enum class CondType { IfTrue, TrueFalse, Numeric };

struct Work {
    std::vector<Value> params;
    Modifier modifier = Modifier::None;
    bool found = false;
    // conditionals
    std::int64_t cond_depth = 0;
    std::size_t clause_start = 0;
    std::vector<std::u32string> clauses;
    enum class Default { None, Pending, Text } default_state = Default::None;
    std::u32string default_clause;
    CondType cond_type = CondType::Numeric;
    Value selector = kFalse;
    // iterations
    std::int64_t iter_depth = 0;
    std::size_t body_start = 0;
    Modifier iter_type = Modifier::None;
    Value maximum = kFalse;

    const std::u32string* text = nullptr;
    const std::vector<Value>* args = nullptr;
    std::size_t arg_pos = 0;
};

std::optional<std::size_t> format_work(FormatState& s, const std::u32string& text, const std::vector<Value>& args);

std::optional<Value> next_arg(FormatState& s, Work& w) {
    if (w.arg_pos < w.args->size()) {
        ++w.arg_pos;
        s.error_arg_pos = w.arg_pos;
        return (*w.args)[w.arg_pos - 1];
    }
    s.error_arg_pos = w.args->size() + 1;
    format_error(s, "missing argument(s)", {});
    return std::nullopt;
}

std::optional<Value> prev_arg(FormatState& s, Work& w) {
    if (w.arg_pos == 0) {
        format_error(s, "missing backward argument(s)", {});
        return std::nullopt;
    }
    --w.arg_pos;
    s.error_arg_pos = w.arg_pos;
    if (w.arg_pos >= w.args->size()) {
        error::out_of_range("list-ref", 2, Value::integer(static_cast<std::int64_t>(w.arg_pos)));
        return std::nullopt;
    }
    return (*w.args)[w.arg_pos];
}

// No parameter: kFalse... encoded as: nullopt = error; a value = the parameter; kUndefined = none given.
std::optional<Value> one_positive_integer(FormatState& s, Work& w) {
    if (w.params.empty()) return kUndefined;
    Value p = w.params[0];
    bool ok = w.params.size() == 1 && number::is_integer(p);
    if (ok) {
        number::Order o = number::compare("<", p, Value::fixnum(0));
        if (o == number::Order::Failed) return std::nullopt;
        ok = o != number::Order::Less;
    }
    if (!ok) {
        format_error(s, "one positive integer parameter expected", {});
        return std::nullopt;
    }
    return p;
}

std::optional<std::vector<Value>> rest_args(Work& w) {
    if (w.arg_pos > w.args->size()) {
        error::wrong_type_expecting("cdr", 1, "pair", kNil);
        return std::nullopt;
    }
    return std::vector<Value>(w.args->begin() + static_cast<std::ptrdiff_t>(w.arg_pos), w.args->end());
}

std::optional<std::u32string> control_substring(Work& w, std::size_t start, std::size_t end, std::size_t len) {
    std::int64_t e = static_cast<std::int64_t>(end) - static_cast<std::int64_t>(len);
    if (e < static_cast<std::int64_t>(start)) {
        error::value_out_of_range(Value::integer(static_cast<std::int64_t>(start)),
                                  Value::integer(static_cast<std::int64_t>(w.text->size())), Value::integer(e));
        return std::nullopt;
    }
    return w.text->substr(start, static_cast<std::size_t>(e) - start);
}

std::string object_text(bool read_proof, Value v, bool write) {
    std::string text;
    printer::print(v, text, write);
    if (read_proof && text.size() >= 2 && text[0] == '#' && text[1] == '<') return printer::write_string(Value::str(text));
    return text;
}

std::optional<std::vector<Value>> proper_list(Value v) {
    if (!Value::is_list(v)) return std::nullopt;
    return Value::list_to_vec(v);
}

// ---- plain directives ----

Step object_directive(FormatState& s, Work& w, bool write) {
    s.read_proof = has_colon(w.modifier);
    auto arg = next_arg(s, w);
    if (!arg) return Step::Error;
    std::string text = object_text(s.read_proof, *arg, write);
    if (w.params.empty()) return out_str(s, text) ? Step::Continue : Step::Error;
    auto mincol_v = param(s, w.params, 0, Value::fixnum(0), "mincol");
    if (!mincol_v) return Step::Error;
    auto mincol = param_to_int(*mincol_v);
    if (!mincol) return Step::Error;
    auto colinc_v = param(s, w.params, 1, Value::fixnum(1), "colinc");
    if (!colinc_v) return Step::Error;
    auto colinc = param_to_int(*colinc_v);
    if (!colinc) return Step::Error;
    auto minpad_v = param(s, w.params, 2, Value::fixnum(0), "minpad");
    if (!minpad_v) return Step::Error;
    auto minpad = param_to_int(*minpad_v);
    if (!minpad) return Step::Error;
    Value padv = w.params.size() > 3 && w.params[3] != kFalse ? w.params[3] : Value::fixnum(32);
    auto pad = param_to_char(padv);
    if (!pad) return Step::Error;
    std::int64_t len = char_count(text);
    std::int64_t count = *minpad;
    if (*colinc > 0) {
        while (len + count < *mincol) count += *colinc;
    } else if (len + count < *mincol) {
        count = *mincol - len; // a zero increment would never get there: pad to mincol
    }
    if (has_at(w.modifier)) {
        if (!out_fill(s, count, *pad)) return Step::Error;
        return out_str(s, text) ? Step::Continue : Step::Error;
    }
    if (!out_str(s, text)) return Step::Error;
    return out_fill(s, count, *pad) ? Step::Continue : Step::Error;
}

Step char_directive(FormatState& s, Work& w) {
    Value v;
    if (!w.params.empty()) {
        auto p = one_positive_integer(s, w);
        if (!p) return Step::Error;
        auto c = param_to_char(*p);
        if (!c) return Step::Error;
        v = Value::character(*c);
    } else {
        auto a = next_arg(s, w);
        if (!a) return Step::Error;
        v = *a;
    }
    if (!v.is_char()) return format_error(s, "~~c expects a character", {}), Step::Error;
    char32_t c = v.char_value();
    bool ok = true;
    switch (w.modifier) {
    case Modifier::None:
    case Modifier::ColonAt: ok = out_char(s, c); break;
    case Modifier::At: ok = out_str(s, printer::write_string(v)); break;
    case Modifier::Colon:
        if (c < 0x20) {
            std::string t = "^";
            t += static_cast<char>(c + 0x40);
            ok = out_str(s, t);
        } else if (c < 0x7F) {
            ok = out_char(s, c);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "#\\%o", static_cast<unsigned>(c));
            ok = out_str(s, buf);
        }
        break;
    }
    return ok ? Step::Continue : Step::Error;
}

Step plural_directive(FormatState& s, Work& w) {
    if (has_colon(w.modifier) && !prev_arg(s, w)) return Step::Error;
    auto a = next_arg(s, w);
    if (!a) return Step::Error;
    if (!number::is_number(*a)) return format_error(s, "~~p expects a number argument", {}), Step::Error;
    number::Eq one = number::num_eq(*a, Value::fixnum(1));
    if (one == number::Eq::Failed) return Step::Error;
    bool at = has_at(w.modifier);
    std::string_view t = one == number::Eq::True ? (at ? "y" : "") : (at ? "ies" : "s");
    return out_str(s, t) ? Step::Continue : Step::Error;
}

Step repeat_directive(FormatState& s, Work& w, char32_t c, bool reset_column) {
    auto p = one_positive_integer(s, w);
    if (!p) return Step::Error;
    bool ok;
    if (*p == kUndefined) {
        ok = out_char(s, c);
    } else {
        auto n = param_to_int(*p);
        if (!n) return Step::Error;
        ok = out_fill(s, *n, c);
    }
    if (!ok) return Step::Error;
    if (reset_column) s.column = 0;
    return Step::Continue;
}

Step fresh_line(FormatState& s, Work& w) {
    auto p = one_positive_integer(s, w);
    if (!p) return Step::Error;
    if (*p == kUndefined) {
        if (s.column > 0 && !out_char(s, '\n')) return Step::Error;
        return Step::Continue;
    }
    auto n = param_to_int(*p);
    if (!n) return Step::Error;
    if (*n > 0) {
        std::int64_t count = s.column <= 0 ? *n - 1 : *n;
        if (!out_fill(s, count, '\n')) return Step::Error;
    }
    s.column = 0;
    return Step::Continue;
}

Step continuation(FormatState& s, Work& w) {
    if (has_at(w.modifier) && !out_char(s, '\n')) return Step::Error;
    const std::u32string& t = *w.text;
    while (s.pos + 1 < t.size() && is_space_char(t[s.pos])) {
        if (w.modifier == Modifier::Colon && !out_char(s, t[s.pos])) return Step::Error;
        ++s.pos;
    }
    return Step::Continue;
}

Step tabulate(FormatState& s, Work& w) {
    auto colnum_v = param(s, w.params, 0, Value::fixnum(1), "colnum");
    if (!colnum_v) return Step::Error;
    auto colnum = param_to_int(*colnum_v);
    if (!colnum) return Step::Error;
    auto colinc_v = param(s, w.params, 1, Value::fixnum(1), "colinc");
    if (!colinc_v) return Step::Error;
    auto colinc = param_to_int(*colinc_v);
    if (!colinc) return Step::Error;
    Value padv = w.params.size() > 2 && w.params[2] != kFalse ? w.params[2] : Value::fixnum(32);
    auto pad = param_to_char(padv);
    if (!pad) return Step::Error;
    if (has_colon(w.modifier)) return format_error(s, "unsupported modifier for ~~t", {}), Step::Error;
    std::int64_t c = s.column;
    std::int64_t n = 0;
    if (w.modifier == Modifier::None) {
        if (c < *colnum) n = *colnum - c;
        else if (*colinc == 0) n = 0;
        else {
            std::int64_t k = (c - *colnum + *colinc - 1) / *colinc;
            n = *colnum + k * *colinc - c;
        }
    } else {
        if (*colinc == 0) n = *colnum;
        else {
            std::int64_t target = c + *colnum;
            std::int64_t m = ((target + *colinc - 1) / *colinc) * *colinc;
            n = m - c;
        }
    }
    return out_fill(s, n, *pad) ? Step::Continue : Step::Error;
}

// Three lines that name the engine and its version.
const char BANNER[] =
    "Kestrun Scheme format directive engine, version 3.0.\n"
    "Directives of the Common Lisp format language.\n"
    "Report problems to the maintainer.\n";
static_assert(sizeof(BANNER) - 1 == 135);

// The column at which text ends: characters after its last line break, with
// tabs to the next multiple of eight and backspaces going back.
std::int64_t text_end_column(std::string_view text) {
    std::size_t brk = text.find_last_of("\n\r");
    std::string_view tail = brk == std::string_view::npos ? text : text.substr(brk + 1);
    std::int64_t col = 0;
    for (char32_t c : utf8::decode(tail)) {
        if (c == 7) continue;
        if (c == 8) col = std::max<std::int64_t>(col - 1, 0);
        else if (c == 9) col = (col / 8 + 1) * 8;
        else ++col;
    }
    return col;
}

Step pretty_directive(FormatState& s, Work& w) {
    std::int64_t width = 79;
    if (!w.params.empty()) {
        auto p = one_positive_integer(s, w);
        if (!p) return Step::Error;
        auto n = param_to_int(*p);
        if (!n) return Step::Error;
        width = *n;
    }
    if (w.modifier == Modifier::Colon) return format_error(s, "unsupported modifier for ~~y", {}), Step::Error;
    auto a = next_arg(s, w);
    if (!a) return Step::Error;
    if (w.modifier == Modifier::None) {
        std::int64_t start = s.port != nullptr ? std::max<std::int64_t>(s.column, 0) : text_end_column(s.text);
        if (!emit(s, prims::pretty::pretty_print_string(*a, start, width))) return Step::Error;
        s.column = 0;
        return Step::Continue;
    }
    if (w.modifier == Modifier::ColonAt) {
        width -= s.column;
        if (width < 2) width = 1;
    }
    auto text = prims::pretty::truncated_print_string(*a, width);
    if (!text) return Step::Error;
    return out_str(s, *text) ? Step::Continue : Step::Error;
}

// ---- control directives ----

Step jump_directive(FormatState& s, Work& w) {
    auto p = one_positive_integer(s, w);
    if (!p) return Step::Error;
    std::int64_t n = 1;
    if (*p != kUndefined) {
        auto k = param_to_int(*p);
        if (!k) return Step::Error;
        n = *k;
    }
    switch (w.modifier) {
    case Modifier::None:
        for (std::int64_t i = 0; i < n; ++i)
            if (!next_arg(s, w)) return Step::Error;
        break;
    case Modifier::Colon:
        for (std::int64_t i = 0; i < n; ++i)
            if (!prev_arg(s, w)) return Step::Error;
        break;
    case Modifier::At: w.arg_pos = *p == kUndefined ? 0 : static_cast<std::size_t>(n); break;
    case Modifier::ColonAt:
        format_error(s, "illegal modifier `:@' in ~~* directive", {});
        return Step::Error;
    }
    return Step::Continue;
}

std::optional<std::size_t> apply_indirect(FormatState& s, Value control, Value list) {
    if (!is_string(control)) {
        error::wrong_type_expecting("string-length", 1, "string", control);
        return std::nullopt;
    }
    auto items = proper_list(list);
    if (!items) {
        error::wrong_type("length", 1, list);
        return std::nullopt;
    }
    std::u32string text = utf8::decode(string_view_of(control));
    return format_work(s, text, *items);
}

Step indirect_directive(FormatState& s, Work& w) {
    if (has_colon(w.modifier)) return format_error(s, "illegal modifier in ~~?", {}), Step::Error;
    auto control = next_arg(s, w);
    if (!control) return Step::Error;
    if (w.modifier == Modifier::None) {
        auto list = next_arg(s, w);
        if (!list) return Step::Error;
        return apply_indirect(s, *control, *list) ? Step::Continue : Step::Error;
    }
    auto rest = rest_args(w);
    if (!rest) return Step::Error;
    if (!is_string(*control)) return error::wrong_type_expecting("string-length", 1, "string", *control), Step::Error;
    std::u32string text = utf8::decode(string_view_of(*control));
    auto used = format_work(s, text, *rest);
    if (!used) return Step::Error;
    w.arg_pos += *used;
    s.error_arg_pos = w.arg_pos;
    return Step::Continue;
}

std::optional<std::size_t> run_body(FormatState& s, const std::u32string& body, const std::vector<Value>& args) {
    return format_work(s, body, args);
}

Step run_conditional(FormatState& s, Work& w) {
    auto last = control_substring(w, w.clause_start, s.pos, 2);
    if (!last) return Step::Error;
    if (w.default_state == Work::Default::Pending) {
        w.default_clause = *last;
        w.default_state = Work::Default::Text;
    } else {
        w.clauses.push_back(*last);
    }
    const std::u32string* chosen = nullptr;
    switch (w.cond_type) {
    case CondType::IfTrue: {
        if (w.selector == kFalse) return Step::Continue;
        return run_body(s, w.clauses[0], {w.selector}) ? Step::Continue : Step::Error;
    }
    case CondType::TrueFalse: {
        std::size_t i = w.selector == kFalse ? 0 : 1;
        if (i >= w.clauses.size()) return error::wrong_type_expecting("car", 1, "pair", kNil), Step::Error;
        chosen = &w.clauses[i];
        break;
    }
    case CondType::Numeric: {
        Value sel = w.selector;
        bool ok = number::is_integer(sel);
        if (ok) {
            number::Order o = number::compare("<", sel, Value::fixnum(0));
            if (o == number::Order::Failed) return Step::Error;
            ok = o != number::Order::Less;
        }
        if (!ok) return format_error(s, "argument not a positive integer", {}), Step::Error;
        number::Order below = number::compare("<", sel, Value::integer(static_cast<std::int64_t>(w.clauses.size())));
        if (below == number::Order::Failed) return Step::Error;
        if (below == number::Order::Less) {
            if (!sel.is_fixnum()) return error::wrong_type_no_subr("exact integer", sel), Step::Error;
            chosen = &w.clauses[static_cast<std::size_t>(sel.fixnum_value())];
        } else if (w.default_state == Work::Default::Text) {
            chosen = &w.default_clause;
        } else {
            return Step::Continue;
        }
        break;
    }
    }
    auto rest = rest_args(w);
    if (!rest) return Step::Error;
    std::u32string body = *chosen;
    auto used = run_body(s, body, *rest);
    if (!used) return Step::Error;
    w.arg_pos += *used;
    return Step::Continue;
}

// True when the maximum number of repetitions has been reached; none on error.
std::optional<bool> at_maximum(Work& w, std::int64_t done) {
    if (w.maximum == kFalse) return false;
    number::Order o = number::compare("<", Value::integer(done), w.maximum);
    if (o == number::Order::Failed) return std::nullopt;
    return o != number::Order::Less;
}

Step run_iteration(FormatState& s, Work& w, std::size_t directive_len) {
    auto body_text = control_substring(w, w.body_start, s.pos, directive_len);
    if (!body_text) return Step::Error;
    std::u32string body = *body_text;
    Value body_arg = kFalse;
    if (body.empty()) {
        auto b = next_arg(s, w);
        if (!b) return Step::Error;
        body_arg = *b;
    }
    bool body_ready = !body.empty();
    auto prepare = [&]() -> bool {
        if (body_ready) return true;
        if (!is_string(body_arg)) return error::wrong_type_expecting("string-length", 1, "string", body_arg), false;
        body = utf8::decode(string_view_of(body_arg));
        body_ready = true;
        return true;
    };
    std::int64_t done = 0;
    switch (w.iter_type) {
    case Modifier::None:
    case Modifier::At: {
        std::vector<Value> items;
        if (w.iter_type == Modifier::None) {
            auto a = next_arg(s, w);
            if (!a) return Step::Error;
            auto l = proper_list(*a);
            if (!l) return format_error(s, "expected a list argument", {}), Step::Error;
            items = std::move(*l);
        } else {
            auto r = rest_args(w);
            if (!r) return Step::Error;
            items = std::move(*r);
        }
        std::size_t p = 0;
        while (p < items.size()) {
            auto stop = at_maximum(w, done);
            if (!stop) return Step::Error;
            if (*stop) break;
            if (!prepare()) return Step::Error;
            std::vector<Value> part(items.begin() + static_cast<std::ptrdiff_t>(p), items.end());
            auto used = run_body(s, body, part);
            if (!used) return Step::Error;
            ++done;
            if (*used == 0) break; // a body that takes nothing would repeat for ever
            p += *used;
        }
        if (w.iter_type == Modifier::At) w.arg_pos += p;
        break;
    }
    case Modifier::Colon: {
        auto a = next_arg(s, w);
        if (!a) return Step::Error;
        auto l = proper_list(*a);
        if (!l) return format_error(s, "expected a list argument", {}), Step::Error;
        for (Value e : *l) {
            auto stop = at_maximum(w, done);
            if (!stop) return Step::Error;
            if (*stop) break;
            auto sub = proper_list(e);
            if (!sub) return format_error(s, "expected a list of lists argument", {}), Step::Error;
            if (!prepare()) return Step::Error;
            if (!run_body(s, body, *sub)) return Step::Error;
            ++done;
        }
        break;
    }
    case Modifier::ColonAt: {
        std::size_t used_args = 0;
        while (w.arg_pos + used_args < w.args->size()) {
            auto stop = at_maximum(w, done);
            if (!stop) return Step::Error;
            if (*stop) break;
            auto sub = proper_list((*w.args)[w.arg_pos + used_args]);
            if (!sub) return format_error(s, "expected list arguments", {}), Step::Error;
            if (!prepare()) return Step::Error;
            if (!run_body(s, body, *sub)) return Step::Error;
            ++used_args;
            ++done;
        }
        w.arg_pos += used_args;
        break;
    }
    }
    return Step::Continue;
}

Step escape_directive(FormatState& s, Work& w) {
    auto& p = w.params;
    if (p.size() > 3) return format_error(s, "too much parameters", {}), Step::Error;
    auto eq = [](Value a, Value b) -> std::optional<bool> {
        number::Eq e = number::num_eq(a, b);
        if (e == number::Eq::Failed) return std::nullopt;
        return e == number::Eq::True;
    };
    auto le = [](Value a, Value b) -> std::optional<bool> {
        number::Order o = number::compare("<=", a, b);
        if (o == number::Order::Failed) return std::nullopt;
        return o == number::Order::Less || o == number::Order::Equal;
    };
    std::optional<bool> stop;
    if (p.size() == 1) stop = eq(p[0], Value::fixnum(0));
    else if (p.size() == 2) stop = eq(p[0], p[1]);
    else if (p.size() == 3) {
        auto a = le(p[0], p[1]);
        if (!a) return Step::Error;
        if (!*a) stop = false;
        else stop = le(p[1], p[2]);
    } else {
        if (s.case_mode != CaseMode::None) {
            s.case_mode = CaseMode::Copy;
            return Step::Continue;
        }
        if (w.iter_depth == 1 || w.cond_depth == 1) return Step::Continue;
        stop = w.arg_pos >= w.args->size();
    }
    if (!stop) return Step::Error;
    return *stop ? Step::Stop : Step::Continue;
}

// ---- number directives ----

Step integer_directive(FormatState& s, Work& w, std::int64_t radix) {
    auto a = next_arg(s, w);
    if (!a) return Step::Error;
    return padded_integer(s, w.modifier, *a, w.params, Value::fixnum(radix)) ? Step::Continue : Step::Error;
}

Step radix_directive(FormatState& s, Work& w) {
    auto a = next_arg(s, w);
    if (!a) return Step::Error;
    if (!w.params.empty()) {
        std::vector<Value> rest(w.params.begin() + 1, w.params.end());
        Value radix = w.params[0] == kFalse ? Value::fixnum(10) : w.params[0];
        return padded_integer(s, w.modifier, *a, rest, radix) ? Step::Continue : Step::Error;
    }
    std::optional<std::string> text;
    switch (w.modifier) {
    case Modifier::None: text = english_number(s, *a, false); break;
    case Modifier::Colon: text = english_number(s, *a, true); break;
    case Modifier::At: text = roman_numeral(s, *a, false); break;
    case Modifier::ColonAt: text = roman_numeral(s, *a, true); break;
    }
    if (!text) return Step::Error;
    return out_str(s, *text) ? Step::Continue : Step::Error;
}

Step float_directive(FormatState& s, Work& w, bool (*fn)(FormatState&, Modifier, Value, const std::vector<Value>&)) {
    auto a = next_arg(s, w);
    if (!a) return Step::Error;
    return fn(s, w.modifier, *a, w.params) ? Step::Continue : Step::Error;
}

Step localized_directive(FormatState& s, Work& w) {
    auto a = next_arg(s, w);
    if (!a) return Step::Error;
    Value locale = kFalse;
    if (w.modifier == Modifier::Colon) {
        auto l = next_arg(s, w);
        if (!l) return Step::Error;
        locale = *l;
    }
    return localized_number(s, w.modifier, *a, locale, w.params) ? Step::Continue : Step::Error;
}

Step dispatch_directive(FormatState& s, Work& w, char32_t c, char32_t written) {
    switch (c) {
    case 'A': return object_directive(s, w, false);
    case 'S': return object_directive(s, w, true);
    case 'C': return char_directive(s, w);
    case 'P': return plural_directive(s, w);
    case '%': return repeat_directive(s, w, '\n', true);
    case '_': return repeat_directive(s, w, ' ', false);
    case '/': return repeat_directive(s, w, '\t', false);
    case '|': return repeat_directive(s, w, '\f', true);
    case '~': return repeat_directive(s, w, '~', false);
    case '&': return fresh_line(s, w);
    case '\n': return continuation(s, w);
    case 'T': return tabulate(s, w);
    case '!': s.flush = true; return Step::Continue;
    case 'Q': return out_str(s, w.modifier == Modifier::Colon ? "3.0" : BANNER) ? Step::Continue : Step::Error;
    case 'Y': return pretty_directive(s, w);
    case 'D': return integer_directive(s, w, 10);
    case 'B': return integer_directive(s, w, 2);
    case 'O': return integer_directive(s, w, 8);
    case 'X': return integer_directive(s, w, 16);
    case 'R': return radix_directive(s, w);
    case 'F': return float_directive(s, w, fixed_float);
    case 'E': return float_directive(s, w, exponential_float);
    case 'G': return float_directive(s, w, general_float);
    case '$': return float_directive(s, w, dollar_float);
    case 'I': return float_directive(s, w, complex_float);
    case 'H': return localized_directive(s, w);
    case '*': return jump_directive(s, w);
    case '?':
    case 'K': return indirect_directive(s, w);
    case '(':
        switch (w.modifier) {
        case Modifier::None: s.case_mode = CaseMode::Downcase; break;
        case Modifier::Colon: s.case_mode = CaseMode::CapitalizeWords; break;
        case Modifier::At: s.case_mode = CaseMode::CapitalizeFirst; break;
        case Modifier::ColonAt: s.case_mode = CaseMode::Upcase; break;
        }
        return Step::Continue;
    case ')':
        if (s.case_mode == CaseMode::None) return format_error(s, "missing ~~(", {}), Step::Error;
        s.case_mode = CaseMode::None;
        return Step::Continue;
    case '[': {
        if (w.cond_depth++ > 0) return Step::Continue;
        w.clause_start = s.pos;
        w.default_state = Work::Default::None;
        w.clauses.clear();
        switch (w.modifier) {
        case Modifier::At: w.cond_type = CondType::IfTrue; break;
        case Modifier::Colon: w.cond_type = CondType::TrueFalse; break;
        case Modifier::None: w.cond_type = CondType::Numeric; break;
        case Modifier::ColonAt: return format_error(s, "illegal modifier in ~~[", {}), Step::Error;
        }
        auto p = one_positive_integer(s, w);
        if (!p) return Step::Error;
        if (*p != kUndefined) {
            w.selector = *p;
        } else {
            auto a = next_arg(s, w);
            if (!a) return Step::Error;
            w.selector = *a;
        }
        return Step::Continue;
    }
    case ';': {
        if (w.cond_depth == 0) return format_error(s, "~~; not in ~~[~~] conditional", {}), Step::Error;
        if (!w.params.empty()) return format_error(s, "no parameter allowed in ~~;", {}), Step::Error;
        if (w.cond_depth > 1) return Step::Continue;
        if (has_at(w.modifier)) return format_error(s, "illegal modifier in ~~;", {}), Step::Error;
        bool colon = w.modifier == Modifier::Colon;
        auto clause = control_substring(w, w.clause_start, s.pos, colon ? 3 : 2);
        if (!clause) return Step::Error;
        w.clauses.push_back(*clause);
        if (colon) w.default_state = Work::Default::Pending;
        w.clause_start = s.pos;
        return Step::Continue;
    }
    case ']': {
        if (w.cond_depth == 0) return format_error(s, "missing ~~[", {}), Step::Error;
        --w.cond_depth;
        if (w.modifier != Modifier::None) return format_error(s, "no modifier allowed in ~~]", {}), Step::Error;
        if (!w.params.empty()) return format_error(s, "no parameter allowed in ~~]", {}), Step::Error;
        if (w.cond_depth > 0) return Step::Continue;
        return run_conditional(s, w);
    }
    case '{': {
        if (w.iter_depth++ > 0) return Step::Continue;
        w.body_start = s.pos;
        w.iter_type = w.modifier;
        auto p = one_positive_integer(s, w);
        if (!p) return Step::Error;
        w.maximum = *p == kUndefined ? kFalse : *p;
        return Step::Continue;
    }
    case '}': {
        if (w.iter_depth == 0) return format_error(s, "missing ~~{", {}), Step::Error;
        --w.iter_depth;
        if (has_at(w.modifier)) return format_error(s, "illegal modifier", {}), Step::Error;
        if (w.modifier == Modifier::Colon && w.maximum == kFalse) w.maximum = Value::fixnum(1);
        if (!w.params.empty()) return format_error(s, "no parameters allowed in ~~}", {}), Step::Error;
        if (w.iter_depth > 0) return Step::Continue;
        return run_iteration(s, w, w.modifier == Modifier::Colon ? 3 : 2);
    }
    case '^': return escape_directive(s, w);
    default: break;
    }
    format_error(s, "unknown control character `~c'", {Value::character(written)});
    return Step::Error;
}

bool in_set(char32_t c, const char* set) { return c < 0x80 && c != 0 && std::strchr(set, static_cast<int>(c)) != nullptr; }

std::optional<std::size_t> format_work(FormatState& s, const std::u32string& text, const std::vector<Value>& args) {
    std::size_t saved = s.pos;
    s.pos = 0;
    s.error_arg_pos = 0;
    Work w;
    w.text = &text;
    w.args = &args;
    auto finish = [&]() -> std::optional<std::size_t> {
        s.pos = saved;
        return w.arg_pos;
    };
    auto fail = [&]() -> std::optional<std::size_t> {
        s.pos = saved;
        return std::nullopt;
    };
    while (s.pos < text.size()) {
        char32_t c = text[s.pos++];
        if (c != '~') {
            if (w.cond_depth != 0 || w.iter_depth != 0) continue;
            if (s.case_mode != CaseMode::None) {
                if (!out_char(s, c)) return fail();
                continue;
            }
            std::size_t start = s.pos - 1;
            std::size_t end = text.find(U'~', start);
            if (end == std::u32string::npos) end = text.size();
            std::u32string_view run(text.data() + start, end - start);
            if (!emit(s, utf8_of(run))) return fail();
            std::size_t nl = run.rfind(U'\n');
            if (nl == std::u32string_view::npos) s.column += static_cast<std::int64_t>(run.size());
            else s.column = static_cast<std::int64_t>(run.size() - nl - 1);
            s.pos = end;
            continue;
        }
        w.params.clear();
        w.modifier = Modifier::None;
        w.found = false;
        while (true) {
            if (s.pos >= text.size()) {
                if (!out_str(s, "~")) return fail();
                return finish();
            }
            char32_t raw = text[s.pos];
            if (w.cond_depth > 0 && !in_set(raw, "[];:@^0123456789-+v#'")) break;
            if (w.iter_depth > 0 && !in_set(raw, "{}:@^0123456789-+v#'")) break;
            ++s.pos;
            char32_t d = char_upcase(raw);
            if (d == '#') {
                if (w.found) return format_error(s, "misplaced '#'", {}), fail();
                if (w.modifier != Modifier::None) return format_error(s, "misplaced modifier", {}), fail();
                w.params.push_back(Value::integer(static_cast<std::int64_t>(args.size()) - static_cast<std::int64_t>(w.arg_pos)));
                w.found = true;
            } else if (d == '\'') {
                if (w.modifier != Modifier::None) return format_error(s, "misplaced modifier", {}), fail();
                if (s.pos >= text.size()) return format_error(s, "illegal format string", {}), fail();
                w.params.push_back(Value::integer(static_cast<std::int64_t>(text[s.pos++])));
                w.found = true;
            } else if (d == '+' || d == '-' || (d >= '0' && d <= '9')) {
                if (w.modifier != Modifier::None) return format_error(s, "misplaced modifier", {}), fail();
                std::size_t start = s.pos - 1;
                while (s.pos < text.size() && is_digit_char(text[s.pos])) ++s.pos;
                if (s.pos >= text.size()) return format_error(s, "illegal format string", {}), fail();
                std::string digits = utf8_of(std::u32string_view(text).substr(start, s.pos - start));
                auto r = number::text::read_number(digits, 10);
                if (r.kind == number::text::ReadResult::Error) return fail();
                w.params.push_back(r.kind == number::text::ReadResult::Number ? r.value : kFalse);
                w.found = true;
            } else if (d == ',') {
                if (w.modifier != Modifier::None) return format_error(s, "misplaced modifier", {}), fail();
                if (!w.found) w.params.push_back(kFalse);
                w.found = false;
            } else if (d == ':') {
                if (has_colon(w.modifier)) return format_error(s, "double `:' modifier", {}), fail();
                w.modifier = w.modifier == Modifier::At ? Modifier::ColonAt : Modifier::Colon;
            } else if (d == '@') {
                if (has_at(w.modifier)) return format_error(s, "double `@' modifier", {}), fail();
                w.modifier = w.modifier == Modifier::Colon ? Modifier::ColonAt : Modifier::At;
            } else if (d == 'V') {
                if (w.modifier != Modifier::None) return format_error(s, "misplaced modifier", {}), fail();
                auto a = next_arg(s, w);
                if (!a) return fail();
                w.params.push_back(*a);
                w.found = true;
            } else {
                Step st = dispatch_directive(s, w, d, raw);
                if (st == Step::Error) return fail();
                if (st == Step::Stop) return finish();
                break;
            }
        }
    }
    return finish();
}

} // namespace

Value format_to(Value destination, Value control, const Value* args, std::size_t n) {
    if (!is_string(control)) return error::misc("", "format: expected a string for format string ~S", {control});
    Value out = destination == kFalse ? kFalse : destination == kTrue ? port::current_output_port() : destination;
    port::Port* p = nullptr;
    if (destination != kFalse) {
        p = port::as_port(out);
        if (p == nullptr || !p->has_output()) {
            std::string text = "format: bad destination `";
            printer::print(destination, text, false);
            text += "'";
            return error::misc("", "~A", {Value::str(text)});
        }
    }
    FormatState s;
    s.control = utf8::decode(string_view_of(control));
    s.args.assign(args, args + n);
    s.port = p;
    s.destination = destination;
    s.column = p == nullptr ? 0 : (p->has_input() ? p->column : p->out_column);
    auto used = format_work(s, s.control, s.args);
    if (!used) return kThrown;
    if (*used > n) {
        s.error_arg_pos = n + 1;
        if (port::Port* cur = port::as_port(port::current_output_port()))
            cur->write_str(std::to_string(n + 1));
        return format_error(s, "~a missing argument~:p", {Value::integer(static_cast<std::int64_t>(*used - n))});
    }
    if (p != nullptr) {
        if (s.flush) p->flush();
        return kTrue;
    }
    return Value::str(s.text);
}

// ---- primitives ----

namespace {

Value prim_simple_format(const Value* a, std::size_t n) {
    port::Port* p = nullptr;
    if (a[0] != kFalse) {
        Value out = a[0] == kTrue ? port::current_output_port() : a[0];
        p = port::as_port(out);
        if (p == nullptr || !p->has_output()) return error::wrong_type("simple-format", 1, a[0]);
    }
    if (!is_string(a[1])) return error::wrong_type_expecting("simple-format", 2, "string", a[1]);
    std::string_view control = string_view_of(a[1]);
    if (p != nullptr) return simple_format_write(nullptr, p, control, a + 2, n - 2) ? kUnspecified : kThrown;
    std::string text;
    text.reserve(control.size());
    if (!simple_format_write(&text, nullptr, control, a + 2, n - 2)) return kThrown;
    return Value::str(text);
}

Value prim_format(const Value* a, std::size_t n) { return format_to(a[0], a[1], a + 2, n - 2); }

} // namespace

void register_primitives() {
    module::defprim("simple-format", 2, 0, true, prim_simple_format);
    module::defprim("format", 2, 0, true, prim_format);
}

} // namespace kestrun_scheme::format

namespace kestrun_scheme::port {
void register_format_primitives() { format::register_primitives(); }
} // namespace kestrun_scheme::port

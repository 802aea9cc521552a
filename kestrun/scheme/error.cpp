#include "scheme/error.hpp"

#include <cstring>

#include "scheme/format.hpp"
#include "scheme/printer.hpp"
#include "scheme/reader.hpp"
#include "scheme/syntax.hpp"

namespace kestrun_scheme::error {

using namespace value;

thread_local Pending PENDING;

std::pair<Value, Value> pending() { return {PENDING.key, PENDING.args}; }

void set_pending(Value key, Value args) {
    PENDING.key = key;
    PENDING.args = args;
}

Value subr_value(std::string_view subr) { return subr.empty() ? kFalse : Value::str(subr); }

Value position_value(std::int64_t pos) { return Value::integer(pos); }

namespace {
Thrown store(Value key, Value args) {
    set_pending(key, args);
    return {};
}
Thrown standard(Value key, std::string_view subr, std::string_view message, Value fargs, Value rest) {
    return store(key, Value::list({subr_value(subr), Value::str(message), fargs, rest}));
}
} // namespace

Thrown wrong_type(std::string_view subr, std::int64_t pos, Value v) {
    return standard(KESTRUN_SYM("wrong-type-arg"), subr, "Wrong type argument in position ~A: ~S",
                    Value::list({position_value(pos), v}), Value::list({v}));
}

Thrown wrong_type_expecting(std::string_view subr, std::int64_t pos, std::string_view expected, Value v) {
    return standard(KESTRUN_SYM("wrong-type-arg"), subr, "Wrong type argument in position ~A (expecting ~A): ~S",
                    Value::list({position_value(pos), Value::str(expected), v}), Value::list({v}));
}

Thrown wrong_type_no_subr(std::string_view expected, Value v) {
    return standard(KESTRUN_SYM("wrong-type-arg"), "", "Wrong type (expecting ~A): ~S",
                    Value::list({Value::str(expected), v}), Value::list({v}));
}

Thrown wrong_type_to_apply(Value v) {
    return standard(KESTRUN_SYM("wrong-type-arg"), "", "Wrong type to apply: ~S", Value::list({v}),
                    Value::list({v}));
}

Thrown out_of_range(std::string_view subr, std::int64_t pos, Value v) {
    return standard(KESTRUN_SYM("out-of-range"), subr, "Argument ~A out of range: ~S",
                    Value::list({position_value(pos), v}), Value::list({v}));
}

Thrown out_of_range_value(std::string_view subr, Value v) {
    return standard(KESTRUN_SYM("out-of-range"), subr, "Value out of range: ~S", Value::list({v}),
                    Value::list({v}));
}

Thrown value_out_of_range(Value low, Value high, Value v) {
    return standard(KESTRUN_SYM("out-of-range"), "", "Value out of range ~S to< ~S: ~S",
                    Value::list({low, high, v}), Value::list({v}));
}

Thrown wrong_num_args(Value procedure) {
    return standard(KESTRUN_SYM("wrong-number-of-args"), "", "Wrong number of arguments to ~A",
                    Value::list({procedure}), kFalse);
}

Thrown unbound_variable(Value symbol) {
    return standard(KESTRUN_SYM("unbound-variable"), "", "Unbound variable: ~S", Value::list({symbol}), kFalse);
}

Thrown numerical_overflow(std::string_view subr) {
    return standard(KESTRUN_SYM("numerical-overflow"), subr, "Numerical overflow", kFalse, kFalse);
}

Thrown misc(std::string_view subr, std::string_view message, const std::vector<Value>& args) {
    return standard(KESTRUN_SYM("misc-error"), subr, message, Value::list(args.data(), args.size()), kFalse);
}

Thrown system(std::string_view subr, const std::error_code& err) {
    return standard(KESTRUN_SYM("system-error"), subr, "~A", Value::list({Value::str(err.message())}),
                    Value::list({Value::fixnum(err.category() == std::system_category() ||
                                                       err.category() == std::generic_category()
                                                   ? err.value()
                                                   : 0)}));
}

Thrown system_with_path(std::string_view subr, const std::error_code& err, std::string_view path) {
    std::string text;
    if (err == std::errc::no_such_file_or_directory) text = "No such file or directory";
    else if (err == std::errc::permission_denied) text = "Permission denied";
    else if (err == std::errc::file_exists) text = "File exists";
    else text = err.message();
    return standard(KESTRUN_SYM("system-error"), subr, "~A: ~S",
                    Value::list({Value::str(text), Value::str(path)}),
                    Value::list({Value::fixnum(err.category() == std::system_category() ||
                                                       err.category() == std::generic_category()
                                                   ? err.value()
                                                   : 0)}));
}

Thrown raise(Value key, std::string_view subr, std::string_view message, Value format_args, Value rest) {
    return standard(key, subr, message, format_args, rest);
}

Thrown syntax_violation(Value who, std::string_view message, Value form, Value subform) {
    thread_local SymbolCache filename_cache;
    thread_local SymbolCache line_cache;
    thread_local SymbolCache column_cache;
    thread_local SymbolCache key_cache;
    Value props = kFalse;
    std::optional<reader::SourceLoc> loc;
    if (subform != kFalse) loc = reader::source_location(subform);
    if (!loc && form != kFalse) loc = reader::source_location(form);
    if (loc) {
        props = Value::list({cons(cached(filename_cache, "filename"), loc->file),
                             cons(cached(line_cache, "line"), Value::integer(loc->line)),
                             cons(cached(column_cache, "column"), Value::integer(loc->column))});
    }
    Value f = form == kFalse ? kFalse : syntax::strip_syntax(form);
    Value s = subform == kFalse ? kFalse : syntax::strip_syntax(subform);
    return store(cached(key_cache, "syntax-error"), Value::list({who, Value::str(message), props, f, s}));
}

namespace {

Value assq_named(Value alist, std::string_view name) {
    for (; alist.is_pair(); alist = cdr(alist)) {
        Value e = car(alist);
        if (e.is_pair() && is_symbol(car(e)) && symbol_name(car(e)) == name) return e;
    }
    return kFalse;
}

bool is_standard_key(std::string_view k) {
    static const char* const keys[] = {
        "no-data", "kos-error", "no-recovery", "null-pointer-error", "misc-error", "read-error",
        "out-of-range", "system-error", "out-of-memory", "program-error", "host-not-found",
        "stack-overflow", "wrong-type-arg", "signal", "regular-expression-syntax",
        "wrong-number-of-args", "unbound-variable", "try-again", "numerical-overflow"};
    for (const char* s : keys)
        if (k == s) return true;
    return false;
}

} // namespace

std::string describe(Value key, Value args) {
    std::vector<Value> a;
    if (auto v = Value::list_to_vec(args)) a = std::move(*v);
    std::size_t n = a.size();
    std::string_view kname = is_symbol(key) ? symbol_name(key) : std::string_view{};
    bool key_is_symbol = is_symbol(key);

    if (key_is_symbol && kname == "syntax-error" && n >= 5 && is_string(a[1])) {
        std::string loc = "unknown location";
        if (a[2] != kFalse) {
            Value f = assq_named(a[2], "filename");
            Value l = assq_named(a[2], "line");
            Value c = assq_named(a[2], "column");
            if (f != kFalse && l != kFalse && c != kFalse) {
                loc.clear();
                if (cdr(f) == kFalse) loc += "unknown file";
                else printer::print(cdr(f), loc, false);
                loc += ":";
                if (cdr(l).is_fixnum()) loc += std::to_string(cdr(l).fixnum_value() + 1);
                else loc += "1";
                loc += ":";
                printer::print(cdr(c), loc, false);
            }
        }
        std::string out = "Syntax error:\n" + loc + ": ";
        if (a[0] != kFalse) {
            printer::print(a[0], out, false);
            out += ": ";
        }
        out += string_view_of(a[1]);
        if (a[4] != kFalse) {
            out += " in subform ";
            printer::print(a[4], out, true);
            out += " of ";
            printer::print(a[3], out, true);
        } else if (a[3] != kFalse) {
            out += " in form ";
            printer::print(a[3], out, true);
        }
        return out;
    }
    if (key_is_symbol && kname == "keyword-argument-error" && n >= 4 && a[3].is_pair()) {
        std::string out;
        printer::print(a[1], out, false);
        out += ": ";
        printer::print(car(a[3]), out, true);
        return out;
    }
    if (key_is_symbol && n >= 3 && is_string(a[1]) && is_standard_key(kname)) {
        std::vector<Value> fargs;
        if (auto v = Value::list_to_vec(a[2])) fargs = std::move(*v);
        std::string text;
        if (auto t = format::simple_format(string_view_of(a[1]), fargs)) text = std::move(*t);
        else text = std::string(string_view_of(a[1]));
        if (a[0] == kFalse) return text;
        std::string out = "In procedure ";
        printer::print(a[0], out, false);
        out += ": ";
        out += text;
        return out;
    }
    std::string out = "Throw to key `";
    printer::print(key, out, false);
    out += "' with args `";
    printer::print(args, out, true);
    out += "'.";
    return out;
}

} // namespace kestrun_scheme::error

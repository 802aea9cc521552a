// String procedures that call Scheme procedures per character. They walk a
// private copy of the range, so the called code may change the string.

#include <string>
#include <vector>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/prims/charset.hpp"
#include "scheme/prims/string.hpp"
#include "scheme/prims/string_prims.hpp"

namespace kestrun_scheme::prims::string {

using namespace value;

namespace {

bool proc_arg(const char* subr, std::int64_t pos, Value v) {
    if (Value::is_procedure(v)) return true;
    error::wrong_type_expecting(subr, pos, "procedure", v);
    return false;
}

std::vector<char32_t> snapshot(const Range& r) {
    const Text& t = r.string.as<String>()->text;
    std::vector<char32_t> out;
    out.reserve(r.end - r.start);
    for (std::size_t i = r.start; i < r.end; ++i) out.push_back(t.at(i));
    return out;
}

Value call1(Value proc, Value arg) { return eval::apply(proc, &arg, 1); }

// The mapped characters of the range as UTF-8; none on error.
std::optional<std::string> mapped(const char* subr, Value proc, const Range& r) {
    std::string out;
    for (char32_t c : snapshot(r)) {
        Value v = call1(proc, Value::character(c));
        if (v.failed()) return std::nullopt;
        if (!v.is_char()) {
            error::misc(subr, "procedure ~S returned non-char", {proc});
            return std::nullopt;
        }
        append_utf8(out, v.char_value());
    }
    return out;
}

Value quantify(const char* subr, bool any, const Value* a, std::size_t n) {
    auto r = string_range_arg(subr, a, n, 1, 2);
    if (!r) return error::Thrown{};
    auto m = matcher_arg(subr, 1, a[0]);
    if (!m) return error::Thrown{};
    if (m->kind != CharMatcher::Kind::Pred) {
        std::string_view b = r->bytes();
        for (std::size_t i = 0; i < b.size();) {
            std::size_t len = 0;
            bool yes = matches(*m, decode_at(b, i, &len)) == 1;
            if (any && yes) return kTrue;
            if (!any && !yes) return kFalse;
            i += len;
        }
        return Value::boolean(!any);
    }
    Value last = kTrue;
    for (char32_t c : snapshot(*r)) {
        Value v = call1(a[0], Value::character(c));
        if (v.failed()) return v;
        if (any && v.truthy()) return v;
        if (!any && !v.truthy()) return kFalse;
        last = v;
    }
    return any ? kFalse : last;
}

Value select(const char* subr, bool keep, const Value* a, std::size_t n) {
    auto r = string_range_arg(subr, a, n, 1, 2);
    if (!r) return error::Thrown{};
    auto m = matcher_arg(subr, 1, a[0]);
    if (!m) return error::Thrown{};
    std::string copy(r->bytes());
    std::string out;
    for (std::size_t i = 0; i < copy.size();) {
        std::size_t len = 0;
        int yes = matches(*m, decode_at(copy, i, &len));
        if (yes < 0) return error::Thrown{};
        if ((yes == 1) == keep) out.append(copy, i, len);
        i += len;
    }
    return Value::str(out);
}

Value fold(const char* subr, bool right, const Value* a, std::size_t n) {
    if (!proc_arg(subr, 1, a[0])) return error::Thrown{};
    auto r = string_range_arg(subr, a, n, 2, 3);
    if (!r) return error::Thrown{};
    std::vector<char32_t> chars = snapshot(*r);
    Value acc = a[1];
    for (std::size_t k = 0; k < chars.size(); ++k) {
        char32_t c = chars[right ? chars.size() - 1 - k : k];
        Value args[2] = {Value::character(c), acc};
        acc = eval::apply(a[0], args, 2);
        if (acc.failed()) return acc;
    }
    return acc;
}

Value unfold(const char* subr, bool right, const Value* a, std::size_t n) {
    for (int i = 0; i < 3; ++i)
        if (!proc_arg(subr, i + 1, a[i])) return error::Thrown{};
    Value seed = a[3];
    std::vector<char32_t> chars;
    while (true) {
        Value stop = call1(a[0], seed);
        if (stop.failed()) return stop;
        if (stop.truthy()) break;
        Value c = call1(a[1], seed);
        if (c.failed()) return c;
        if (!c.is_char()) return error::misc(subr, "procedure ~S returned non-char", {a[1]});
        chars.push_back(c.char_value());
        seed = call1(a[2], seed);
        if (seed.failed()) return seed;
    }
    std::string base;
    if (!absent(a, n, 4)) {
        if (!is_string(a[4])) return error::wrong_type_expecting(subr, 5, "string", a[4]);
        base = std::string(string_view_of(a[4]));
    }
    std::string final_text;
    if (!absent(a, n, 5)) {
        Value f = call1(a[5], seed);
        if (f.failed()) return f;
        if (!is_string(f)) return error::wrong_type_expecting(subr, 6, "string", f);
        final_text = std::string(string_view_of(f));
    }
    std::string out;
    if (right) {
        out = final_text;
        for (std::size_t i = chars.size(); i > 0; --i) append_utf8(out, chars[i - 1]);
        out += base;
    } else {
        out = base;
        for (char32_t c : chars) append_utf8(out, c);
        out += final_text;
    }
    return Value::str(out);
}

} // namespace

Value p_string_for_each(const Value* a, std::size_t n) {
    if (!proc_arg("string-for-each", 1, a[0])) return error::Thrown{};
    auto r = string_range_arg("string-for-each", a, n, 1, 2);
    if (!r) return error::Thrown{};
    for (char32_t c : snapshot(*r)) {
        Value v = call1(a[0], Value::character(c));
        if (v.failed()) return v;
    }
    return kUnspecified;
}

Value p_string_for_each_index(const Value* a, std::size_t n) {
    if (!proc_arg("string-for-each-index", 1, a[0])) return error::Thrown{};
    auto r = string_range_arg("string-for-each-index", a, n, 1, 2);
    if (!r) return error::Thrown{};
    for (std::size_t i = r->start; i < r->end; ++i) {
        Value v = call1(a[0], Value::integer(static_cast<std::int64_t>(i)));
        if (v.failed()) return v;
    }
    return kUnspecified;
}

Value p_string_fold(const Value* a, std::size_t n) { return fold("string-fold", false, a, n); }
Value p_string_fold_right(const Value* a, std::size_t n) { return fold("string-fold-right", true, a, n); }

Value p_string_map(const Value* a, std::size_t n) {
    if (!proc_arg("string-map", 1, a[0])) return error::Thrown{};
    auto r = string_range_arg("string-map", a, n, 1, 2);
    if (!r) return error::Thrown{};
    auto out = mapped("string-map", a[0], *r);
    if (!out) return error::Thrown{};
    return Value::str(*out);
}

Value p_string_map_x(const Value* a, std::size_t n) {
    if (!proc_arg("string-map!", 1, a[0])) return error::Thrown{};
    auto r = string_range_arg("string-map!", a, n, 1, 2);
    if (!r) return error::Thrown{};
    auto out = mapped("string-map!", a[0], *r);
    if (!out) return error::Thrown{};
    replace_chars(a[1], r->start, r->end, *out);
    return kUnspecified;
}

Value p_string_any(const Value* a, std::size_t n) { return quantify("string-any", true, a, n); }
Value p_string_every(const Value* a, std::size_t n) { return quantify("string-every", false, a, n); }
Value p_string_filter(const Value* a, std::size_t n) { return select("string-filter", true, a, n); }
Value p_string_delete(const Value* a, std::size_t n) { return select("string-delete", false, a, n); }

Value p_string_tabulate(const Value* a, std::size_t) {
    if (!proc_arg("string-tabulate", 1, a[0])) return error::Thrown{};
    if (!a[1].is_fixnum() || a[1].fixnum_value() < 0) return error::out_of_range("string-tabulate", 2, a[1]);
    std::string out;
    for (std::int64_t i = 0; i < a[1].fixnum_value(); ++i) {
        Value c = call1(a[0], Value::integer(i));
        if (c.failed()) return c;
        if (!c.is_char()) return error::misc("string-tabulate", "procedure ~S returned non-char", {a[0]});
        append_utf8(out, c.char_value());
    }
    return Value::str(out);
}

Value p_string_unfold(const Value* a, std::size_t n) { return unfold("string-unfold", false, a, n); }
Value p_string_unfold_right(const Value* a, std::size_t n) { return unfold("string-unfold-right", true, a, n); }

} // namespace kestrun_scheme::prims::string

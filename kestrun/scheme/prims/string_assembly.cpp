// String assembly: append, concatenate, join, replace, pad and xsubstring.

#include <cmath>
#include <string>
#include <vector>

#include "scheme/error.hpp"
#include "scheme/prims/string.hpp"
#include "scheme/prims/string_prims.hpp"

namespace kestrun_scheme::prims::string {

using namespace value;

Value p_string_append(const Value* a, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        if (!push_string_arg(out, a[i])) return error::Thrown{};
    return Value::str(out);
}

namespace {

Value concatenate(const char* subr, bool reverse, const Value* a, std::size_t n) {
    auto items = Value::list_to_vec(a[0]);
    if (!items) return error::wrong_type(subr, 1, a[0]);
    std::string out;
    if (reverse) {
        for (std::size_t i = items->size(); i > 0; --i)
            if (!push_string_arg(out, (*items)[i - 1])) return error::Thrown{};
    } else {
        for (Value v : *items)
            if (!push_string_arg(out, v)) return error::Thrown{};
    }
    if (reverse && !absent(a, n, 1)) {
        String* final = expect_string(subr, 2, a[1]);
        if (final == nullptr) return error::Thrown{};
        const Text& f = final->text;
        std::size_t end = f.length();
        if (!absent(a, n, 2)) {
            auto e = index_arg(a[2], 0, f.length());
            if (!e) return error::Thrown{};
            end = *e;
        }
        f.append_utf8_range(0, end, out);
    }
    return Value::str(out);
}

// An exact integer given as a fixnum or an integral flonum below 9e18.
std::optional<std::int64_t> xsub_int(Value v, std::int64_t pos) {
    if (v.is_fixnum()) return v.fixnum_value();
    if (v.type_code() == REAL) {
        double d = v.as<Real>()->value;
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e18) return static_cast<std::int64_t>(d);
    }
    error::wrong_type_expecting("xsubstring", pos, "exact integer", v);
    return std::nullopt;
}

Value pad(const char* subr, bool left, const Value* a, std::size_t n) {
    auto r = string_range_arg(subr, a, n, 0, 3);
    if (!r) return error::Thrown{};
    auto k = index_arg(a[1], 0, 9223372036854775807ULL);
    if (!k) return error::Thrown{};
    char32_t fill = ' ';
    if (!absent(a, n, 2)) {
        if (!a[2].is_char()) return error::wrong_type_expecting(subr, 3, "character", a[2]);
        fill = a[2].char_value();
    }
    std::string_view b = r->bytes();
    std::size_t count = r->end - r->start;
    if (count >= *k) {
        if (left) return Value::str(b.substr(nth_offset(b, count - *k, r->ascii)));
        return Value::str(b.substr(0, nth_offset(b, *k, r->ascii)));
    }
    std::string fills;
    std::string one;
    append_utf8(one, fill);
    for (std::size_t i = count; i < *k; ++i) fills += one;
    return Value::str(left ? fills + std::string(b) : std::string(b) + fills);
}

} // namespace

Value p_string_concatenate(const Value* a, std::size_t n) { return concatenate("string-concatenate", false, a, n); }
Value p_string_concatenate_shared(const Value* a, std::size_t n) {
    return concatenate("string-concatenate/shared", false, a, n);
}
Value p_string_concatenate_reverse(const Value* a, std::size_t n) {
    return concatenate("string-concatenate-reverse", true, a, n);
}
Value p_string_concatenate_reverse_shared(const Value* a, std::size_t n) {
    return concatenate("string-concatenate-reverse/shared", true, a, n);
}

Value p_string_join(const Value* a, std::size_t n) {
    auto items = Value::list_to_vec(a[0]);
    if (!items) return error::wrong_type("string-join", 1, a[0]);
    std::string delim = " ";
    if (!absent(a, n, 1)) {
        if (expect_string("string-join", 2, a[1]) == nullptr) return error::Thrown{};
        delim = std::string(string_view_of(a[1]));
    }
    enum { Infix, Strict, Prefix, Suffix } grammar = Infix;
    if (!absent(a, n, 2)) {
        std::string_view g = is_symbol(a[2]) ? symbol_name(a[2]) : std::string_view();
        if (g == "infix") grammar = Infix;
        else if (g == "strict-infix") grammar = Strict;
        else if (g == "prefix") grammar = Prefix;
        else if (g == "suffix") grammar = Suffix;
        else return error::wrong_type("string-join", 3, a[2]);
    }
    if (grammar == Strict && items->empty())
        return error::misc("string-join", "strict-infix grammar requires non-empty list", {});
    std::string out;
    for (std::size_t i = 0; i < items->size(); ++i) {
        if (grammar == Prefix || (i > 0 && grammar != Suffix)) out += delim;
        if (!push_string_arg(out, (*items)[i])) return error::Thrown{};
        if (grammar == Suffix) out += delim;
    }
    return Value::str(out);
}

Value p_string_replace(const Value* a, std::size_t n) {
    String* s1 = expect_string("string-replace", 1, a[0]);
    if (s1 == nullptr) return error::Thrown{};
    String* s2 = expect_string("string-replace", 2, a[1]);
    if (s2 == nullptr) return error::Thrown{};
    Range r1, r2;
    r1.string = a[0];
    r2.string = a[1];
    if (!range_args(s1->text, a, n, 2, r1)) return error::Thrown{};
    if (!range_args(s2->text, a, n, 4, r2)) return error::Thrown{};
    std::string out;
    s1->text.append_utf8_range(0, r1.start, out);
    out += r2.bytes();
    s1->text.append_utf8_range(r1.end, s1->text.length(), out);
    return Value::str(out);
}

Value p_string_pad(const Value* a, std::size_t n) { return pad("string-pad", true, a, n); }
Value p_string_pad_right(const Value* a, std::size_t n) { return pad("string-pad-right", false, a, n); }

Value p_xsubstring(const Value* a, std::size_t n) {
    auto r = string_range_arg("xsubstring", a, n, 0, 3);
    if (!r) return error::Thrown{};
    auto from = xsub_int(a[1], 2);
    if (!from) return error::Thrown{};
    std::int64_t len = static_cast<std::int64_t>(r->end - r->start);
    std::int64_t to = *from + len;
    if (!absent(a, n, 2)) {
        auto t = xsub_int(a[2], 3);
        if (!t) return error::Thrown{};
        to = *t;
    }
    if (len == 0 && *from != to) return error::misc("xsubstring", "start and end indices must not be equal", {});
    if (to < *from) return error::numerical_overflow("xsubstring");
    std::string_view b = r->bytes();
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < b.size();) {
        std::size_t l = lead_len(static_cast<unsigned char>(b[i]));
        chars.push_back(b.substr(i, l));
        i += l;
    }
    std::string out;
    for (std::int64_t i = *from; i < to; ++i) {
        std::int64_t m = i % len;
        if (m < 0) m += len;
        out += chars[static_cast<std::size_t>(m)];
    }
    return Value::str(out);
}

} // namespace kestrun_scheme::prims::string

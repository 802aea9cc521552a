#include "scheme/prims/string.hpp"

#include <algorithm>
#include <cstring>

#include "scheme/error.hpp"
#include "scheme/heap.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"
#include "scheme/prims/charset.hpp"
#include "scheme/prims/string_prims.hpp"

namespace kestrun_scheme::prims::string {

using namespace value;

// ---- UTF-8 ----

char32_t decode_at(std::string_view s, std::size_t i, std::size_t* len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = lead_len(c);
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    if (len != nullptr) *len = n;
    return cp;
}

char32_t decode_before(std::string_view s, std::size_t i, std::size_t* start) {
    std::size_t j = i - 1;
    while (j > 0 && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) --j;
    *start = j;
    return decode_at(s, j);
}

void append_utf8(std::string& out, char32_t c) { printer::append_utf8(out, c); }

bool bytes_ascii(std::string_view s) {
    const char* p = s.data();
    std::size_t n = s.size();
    std::size_t i = 0;
    // Eight bytes at a time: any high bit marks a non-ASCII byte.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

std::size_t char_len(std::string_view s) {
    if (bytes_ascii(s)) return s.size();
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::size_t nth_offset(std::string_view s, std::size_t n, bool ascii) {
    if (ascii) return n < s.size() ? n : s.size();
    std::size_t i = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (i >= s.size()) return s.size();
        i += lead_len(static_cast<unsigned char>(s[i]));
    }
    return i < s.size() ? i : s.size();
}

std::size_t char_offset(std::string_view s, std::size_t n) { return nth_offset(s, n, bytes_ascii(s)); }

std::size_t char_count(std::string_view text, bool ascii) { return ascii ? text.size() : char_len(text); }

// ---- argument rules ----

String* expect_string(std::string_view subr, std::int64_t pos, Value v) {
    if (is_string(v)) return v.as<String>();
    error::wrong_type_expecting(subr, pos, "string", v);
    return nullptr;
}

std::optional<std::size_t> index_arg(Value v, std::uint64_t low, std::uint64_t high) {
    auto bounds = [&]() -> std::optional<std::size_t> {
        error::value_out_of_range(Value::integer(static_cast<std::int64_t>(low)),
                                  Value::integer(static_cast<std::int64_t>(high)), v);
        return std::nullopt;
    };
    if (v.is_fixnum()) {
        std::int64_t k = v.fixnum_value();
        if (k < 0 || static_cast<std::uint64_t>(k) < low || static_cast<std::uint64_t>(k) > high) return bounds();
        return static_cast<std::size_t>(k);
    }
    if (v.type_code() == BIGNUM) return bounds();
    error::wrong_type_no_subr("exact integer", v);
    return std::nullopt;
}

std::string_view Range::bytes() const {
    const Text& t = string.as<String>()->text;
    if (t.is_ascii()) return {end == start ? "" : t.bytes() + start, end - start};
    if (!has_rendered) {
        rendered.clear();
        t.append_utf8_range(start, end, rendered);
        has_rendered = true;
    }
    return rendered;
}

bool range_args(const Text& text, const Value* a, std::size_t n, std::size_t k, Range& r) {
    std::size_t len = text.length();
    r.ascii = text.is_ascii();
    r.has_rendered = false;
    r.start = 0;
    r.end = len;
    if (!absent(a, n, k)) {
        auto s = index_arg(a[k], 0, len);
        if (!s) return false;
        r.start = *s;
    }
    if (!absent(a, n, k + 1)) {
        auto e = index_arg(a[k + 1], r.start, len);
        if (!e) return false;
        r.end = *e;
    }
    return true;
}

std::optional<Range> string_range_arg(std::string_view subr, const Value* a, std::size_t n, std::size_t i,
                                      std::size_t k) {
    String* s = expect_string(subr, static_cast<std::int64_t>(i + 1), a[i]);
    if (s == nullptr) return std::nullopt;
    Range r;
    r.string = a[i];
    if (!range_args(s->text, a, n, k, r)) return std::nullopt;
    return r;
}

bool push_char_arg(std::string& buf, std::string_view subr, Value v) {
    if (!v.is_char()) {
        error::raise(KESTRUN_SYM("wrong-type-arg"), subr, "Wrong type (expecting ~A): ~S",
                     Value::list({Value::str("character"), v}), Value::list({v}));
        return false;
    }
    append_utf8(buf, v.char_value());
    return true;
}

bool push_string_arg(std::string& buf, Value v) {
    if (!is_string(v)) {
        error::raise(KESTRUN_SYM("wrong-type-arg"), "string-append", "Wrong type (expecting ~A): ~S",
                     Value::list({Value::str("string"), v}), Value::list({v}));
        return false;
    }
    const Text& t = v.as<String>()->text;
    t.append_utf8_range(0, t.length(), buf);
    return true;
}

bool circular(Value v) {
    Value slow = v;
    Value fast = v;
    while (fast.is_pair() && cdr(fast).is_pair()) {
        fast = cdr(cdr(fast));
        slow = cdr(slow);
        if (fast == slow) return true;
    }
    return false;
}

void replace_chars(Value string, std::size_t first, std::size_t end, const Text& with) {
    Text& t = string.as<String>()->text;
    if (end > t.length()) end = t.length();
    if (first > end) first = end;
    t.replace(first, end, with);
}

void replace_chars(Value string, std::size_t first, std::size_t end, std::string_view bytes) {
    replace_chars(string, first, end, Text::from_utf8(bytes));
}

namespace {

Value new_string(std::string_view bytes) { return Value::str(bytes); }

// A string of the characters [from, to) of the source: a shared slice of its
// storage from 1024 bytes on, a copy below.
Value slice_of(Value source, std::size_t from, std::size_t to) {
    Text& t = source.as<String>()->text;
    std::size_t bytes = (to - from) * (t.wide ? 4 : 1);
    return Value::string_of(bytes < 1024 ? t.copy(from, to) : t.share(from, to));
}

} // namespace

// ---- inspecting ----

Value p_stringp(const Value* a, std::size_t) { return Value::boolean(is_string(a[0])); }

Value p_string_null(const Value* a, std::size_t) {
    String* s = expect_string("string-null?", 1, a[0]);
    if (s == nullptr) return error::Thrown{};
    return Value::boolean(s->text.length() == 0);
}

Value p_string_length(const Value* a, std::size_t) {
    String* s = expect_string("string-length", 1, a[0]);
    if (s == nullptr) return error::Thrown{};
    return Value::integer(static_cast<std::int64_t>(s->text.length()));
}

Value p_bytes_per_char(const Value* a, std::size_t) {
    String* s = expect_string("string-bytes-per-char", 1, a[0]);
    if (s == nullptr) return error::Thrown{};
    const Text& t = s->text;
    if (t.is_ascii()) return Value::fixnum(1);
    for (std::size_t i = 0; i < t.length(); ++i)
        if (t.chars()[i] > 0xFF) return Value::fixnum(4);
    return Value::fixnum(1);
}

// ---- construction, access and slicing ----

Value p_string(const Value* a, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        if (!push_char_arg(out, "string", a[i])) return error::Thrown{};
    return new_string(out);
}

Value p_list_to_string(const Value* a, std::size_t) {
    // A chain of pairs that never ends would never end the text either.
    if (circular(a[0])) return error::wrong_type("list->string", 1, a[0]);
    std::string out;
    for (Value l = a[0]; l.is_pair(); l = cdr(l))
        if (!push_char_arg(out, "string", car(l))) return error::Thrown{};
    return new_string(out);
}

Value p_reverse_list_to_string(const Value* a, std::size_t) {
    auto items = Value::list_to_vec(a[0]);
    if (!items) return error::wrong_type("reverse-list->string", 1, a[0]);
    std::string out;
    for (std::size_t i = items->size(); i > 0; --i)
        if (!push_char_arg(out, "reverse-list->string", (*items)[i - 1])) return error::Thrown{};
    return new_string(out);
}

Value p_make_string(const Value* a, std::size_t n) {
    auto k = index_arg(a[0], 0, 9223372036854775807ULL);
    if (!k) return error::Thrown{};
    char32_t fill = 0;
    if (!absent(a, n, 1)) {
        if (!a[1].is_char()) return error::wrong_type_expecting("make-string", 2, "character", a[1]);
        fill = a[1].char_value();
    }
    return Value::string_of(Text::filled(*k, fill));
}

Value p_string_ref(const Value* a, std::size_t) {
    String* s = expect_string("string-ref", 1, a[0]);
    if (s == nullptr) return error::Thrown{};
    if (!a[1].is_fixnum()) return error::wrong_type("string-ref", 2, a[1]);
    std::int64_t k = a[1].fixnum_value();
    std::size_t n = s->text.length();
    if (k < 0 || static_cast<std::size_t>(k) >= n)
        return error::value_out_of_range(Value::fixnum(0), Value::integer(n == 0 ? 0 : static_cast<std::int64_t>(n) - 1),
                                         a[1]);
    return Value::character(s->text.at(static_cast<std::size_t>(k)));
}

Value p_string_set(const Value* a, std::size_t) {
    String* s = expect_string("string-set!", 1, a[0]);
    if (s == nullptr) return error::Thrown{};
    if (!a[2].is_char()) return error::wrong_type_expecting("string-set!", 3, "character", a[2]);
    std::size_t n = s->text.length();
    if (n == 0) return error::value_out_of_range(Value::fixnum(0), Value::fixnum(0), a[1]);
    auto k = index_arg(a[1], 0, n - 1);
    if (!k) return error::Thrown{};
    s->text.set(*k, a[2].char_value());
    return kUnspecified;
}

template <const char* Name> Value p_substring(const Value* a, std::size_t n) {
    auto r = string_range_arg(Name, a, n, 0, 1);
    if (!r) return error::Thrown{};
    return slice_of(a[0], r->start, r->end);
}

constexpr char STRING_COPY[] = "string-copy";
constexpr char SUBSTRING[] = "substring";
constexpr char SUBSTRING_SHARED[] = "substring/shared";
constexpr char SUBSTRING_COPY[] = "substring/copy";
constexpr char SUBSTRING_READ_ONLY[] = "substring/read-only";

Value p_string_to_list(const Value* a, std::size_t n) {
    auto r = string_range_arg("string->list", a, n, 0, 1);
    if (!r) return error::Thrown{};
    const Text& t = a[0].as<String>()->text;
    Value out = kNil;
    for (std::size_t i = r->end; i > r->start; --i) out = cons(Value::character(t.at(i - 1)), out);
    return out;
}

template <bool Take, bool Right> Value take_drop(const Value* a, std::size_t) {
    const char* subr = Take ? (Right ? "string-take-right" : "string-take") : (Right ? "string-drop-right" : "string-drop");
    String* s = expect_string(subr, 1, a[0]);
    if (s == nullptr) return error::Thrown{};
    std::size_t n = s->text.length();
    auto k = index_arg(a[1], 0, n);
    if (!k) return error::Thrown{};
    std::size_t split = Right ? n - *k : *k;
    bool before = Take != Right; // string-take and string-drop-right keep the front
    return Value::string_of(before ? s->text.copy(0, split) : s->text.copy(split, n));
}

Value p_string_fill(const Value* a, std::size_t n) {
    if (!a[1].is_char()) return error::wrong_type_expecting("string-fill!", 2, "character", a[1]);
    auto r = string_range_arg("string-fill!", a, n, 0, 2);
    if (!r) return error::Thrown{};
    replace_chars(a[0], r->start, r->end, Text::filled(r->end - r->start, a[1].char_value()));
    return kUnspecified;
}

Value p_string_copy_x(const Value* a, std::size_t n) {
    String* to = expect_string("string-copy!", 1, a[0]);
    if (to == nullptr) return error::Thrown{};
    auto r = string_range_arg("string-copy!", a, n, 2, 3);
    if (!r) return error::Thrown{};
    Text buf = a[2].as<String>()->text.copy(r->start, r->end);
    std::size_t len = to->text.length();
    auto at = index_arg(a[1], 0, len);
    if (!at) return error::Thrown{};
    std::size_t count = r->end - r->start;
    if (*at + count > len) return error::out_of_range("string-copy!", 3, a[2]);
    replace_chars(a[0], *at, *at + count, buf);
    return kUnspecified;
}

// The characters [from, to) of t in reverse order.
Text reversed(const Text& t, std::size_t from, std::size_t to) {
    Text out = t.copy(from, to);
    if (out.length() < 2) return out;
    if (out.wide) {
        char32_t* c = static_cast<char32_t*>(out.data);
        std::reverse(c, c + out.length());
    } else {
        char* c = static_cast<char*>(out.data);
        std::reverse(c, c + out.length());
    }
    return out;
}

Value p_string_reverse(const Value* a, std::size_t n) {
    auto r = string_range_arg("string-reverse", a, n, 0, 1);
    if (!r) return error::Thrown{};
    const Text& t = a[0].as<String>()->text;
    Text out = t.copy(0, t.length());
    out.replace(r->start, r->end, reversed(t, r->start, r->end));
    return Value::string_of(out);
}

Value p_string_reverse_x(const Value* a, std::size_t n) {
    auto r = string_range_arg("string-reverse!", a, n, 0, 1);
    if (!r) return error::Thrown{};
    replace_chars(a[0], r->start, r->end, reversed(a[0].as<String>()->text, r->start, r->end));
    return kUnspecified;
}

// ---- registration ----

void register_primitives() {
    charset::standard();
    struct Entry {
        const char* name;
        std::uint16_t req;
        std::uint16_t opt;
        bool rest;
        PrimFn fn;
    };
    static const Entry TABLE[] = {
        {"char->formal-name", 1, 0, false, p_char_to_formal_name},
        {"formal-name->char", 1, 0, false, p_formal_name_to_char},
        {"string?", 1, 0, false, p_stringp},
        {"symbol?", 1, 0, false, p_symbolp},
        {"char?", 1, 0, false, p_charp},
        {"keyword?", 1, 0, false, p_keywordp},
        {"symbol->string", 1, 0, false, p_symbol_to_string},
        {"string->symbol", 1, 0, false, p_string_to_symbol},
        {"make-symbol", 1, 0, false, p_make_symbol},
        {"symbol-interned?", 1, 0, false, p_symbol_interned},
        {"symbol-append", 0, 0, true, p_symbol_append},
        {"symbol-prefix-proc", 1, 0, false, p_symbol_prefix_proc},
        {"list->symbol", 1, 0, false, p_list_to_symbol},
        {"gensym", 0, 1, false, p_gensym},
        {"symbol->keyword", 1, 0, false, p_symbol_to_keyword},
        {"keyword->symbol", 1, 0, false, p_keyword_to_symbol},
        {"string-length", 1, 0, false, p_string_length},
        {"string-null?", 1, 0, false, p_string_null},
        {"string-ref", 2, 0, false, p_string_ref},
        {"string-set!", 3, 0, false, p_string_set},
        {"string", 0, 0, true, p_string},
        {"list->string", 1, 0, false, p_list_to_string},
        {"reverse-list->string", 1, 0, false, p_reverse_list_to_string},
        {"make-string", 1, 1, false, p_make_string},
        {"string-tabulate", 2, 0, false, p_string_tabulate},
        {"string-unfold", 4, 2, false, p_string_unfold},
        {"string-unfold-right", 4, 2, false, p_string_unfold_right},
        {"string->list", 1, 2, false, p_string_to_list},
        {"string-copy", 1, 2, false, p_substring<STRING_COPY>},
        {"substring", 2, 1, false, p_substring<SUBSTRING>},
        {"substring/shared", 2, 1, false, p_substring<SUBSTRING_SHARED>},
        {"substring/copy", 2, 1, false, p_substring<SUBSTRING_COPY>},
        {"substring/read-only", 2, 1, false, p_substring<SUBSTRING_READ_ONLY>},
        {"string-take", 2, 0, false, take_drop<true, false>},
        {"string-drop", 2, 0, false, take_drop<false, false>},
        {"string-take-right", 2, 0, false, take_drop<true, true>},
        {"string-drop-right", 2, 0, false, take_drop<false, true>},
        {"string-pad", 2, 3, false, p_string_pad},
        {"string-pad-right", 2, 3, false, p_string_pad_right},
        {"xsubstring", 2, 3, false, p_xsubstring},
        {"string-append", 0, 0, true, p_string_append},
        {"string-append/shared", 0, 0, true, p_string_append},
        {"string-concatenate", 1, 0, false, p_string_concatenate},
        {"string-concatenate/shared", 1, 0, false, p_string_concatenate_shared},
        {"string-concatenate-reverse", 1, 2, false, p_string_concatenate_reverse},
        {"string-concatenate-reverse/shared", 1, 2, false, p_string_concatenate_reverse_shared},
        {"string-join", 1, 2, false, p_string_join},
        {"string-replace", 2, 4, false, p_string_replace},
        {"string-copy!", 3, 2, false, p_string_copy_x},
        {"string-fill!", 2, 2, false, p_string_fill},
        {"string-reverse", 1, 2, false, p_string_reverse},
        {"string-reverse!", 1, 2, false, p_string_reverse_x},
        {"string-split", 2, 0, false, p_string_split},
        {"string-tokenize", 1, 3, false, p_string_tokenize},
        {"string-index", 2, 2, false, p_string_index},
        {"string-rindex", 2, 2, false, p_string_rindex},
        {"string-index-right", 2, 2, false, p_string_index_right},
        {"string-skip", 2, 2, false, p_string_skip},
        {"string-skip-right", 2, 2, false, p_string_skip_right},
        {"string-count", 2, 2, false, p_string_count},
        {"string-contains", 2, 4, false, p_string_contains},
        {"string-contains-ci", 2, 4, false, p_string_contains_ci},
        {"string-prefix?", 2, 4, false, p_string_prefix},
        {"string-prefix-ci?", 2, 4, false, p_string_prefix_ci},
        {"string-suffix?", 2, 4, false, p_string_suffix},
        {"string-suffix-ci?", 2, 4, false, p_string_suffix_ci},
        {"string-prefix-length", 2, 4, false, p_string_prefix_length},
        {"string-prefix-length-ci", 2, 4, false, p_string_prefix_length_ci},
        {"string-suffix-length", 2, 4, false, p_string_suffix_length},
        {"string-suffix-length-ci", 2, 4, false, p_string_suffix_length_ci},
        {"string-trim", 1, 3, false, p_string_trim},
        {"string-trim-right", 1, 3, false, p_string_trim_right},
        {"string-trim-both", 1, 3, false, p_string_trim_both},
        {"string-delete", 2, 2, false, p_string_delete},
        {"string-filter", 2, 2, false, p_string_filter},
        {"string-any", 2, 2, false, p_string_any},
        {"string-every", 2, 2, false, p_string_every},
        {"string-map", 2, 2, false, p_string_map},
        {"string-map!", 2, 2, false, p_string_map_x},
        {"string-for-each", 2, 2, false, p_string_for_each},
        {"string-for-each-index", 2, 2, false, p_string_for_each_index},
        {"string-fold", 3, 2, false, p_string_fold},
        {"string-fold-right", 3, 2, false, p_string_fold_right},
        {"string=?", 1, 0, true, p_chain_eq},
        {"string<?", 1, 0, true, p_chain_lt},
        {"string>?", 1, 0, true, p_chain_gt},
        {"string<=?", 1, 0, true, p_chain_le},
        {"string>=?", 1, 0, true, p_chain_ge},
        {"string-ci=?", 1, 0, true, p_chain_ci_eq},
        {"string-ci<?", 1, 0, true, p_chain_ci_lt},
        {"string-ci>?", 1, 0, true, p_chain_ci_gt},
        {"string-ci<=?", 1, 0, true, p_chain_ci_le},
        {"string-ci>=?", 1, 0, true, p_chain_ci_ge},
        {"string=", 2, 4, false, p_range_eq},
        {"string<>", 2, 4, false, p_range_ne},
        {"string<", 2, 4, false, p_range_lt},
        {"string>", 2, 4, false, p_range_gt},
        {"string<=", 2, 4, false, p_range_le},
        {"string>=", 2, 4, false, p_range_ge},
        {"string-ci=", 2, 4, false, p_range_ci_eq},
        {"string-ci<>", 2, 4, false, p_range_ci_ne},
        {"string-ci<", 2, 4, false, p_range_ci_lt},
        {"string-ci>", 2, 4, false, p_range_ci_gt},
        {"string-ci<=", 2, 4, false, p_range_ci_le},
        {"string-ci>=", 2, 4, false, p_range_ci_ge},
        {"string-compare", 5, 4, false, p_string_compare},
        {"string-compare-ci", 5, 4, false, p_string_compare_ci},
        {"string-hash", 1, 3, false, p_string_hash},
        {"string-hash-ci", 1, 3, false, p_string_hash_ci},
        {"string-upcase", 1, 2, false, p_string_upcase},
        {"string-downcase", 1, 2, false, p_string_downcase},
        {"string-titlecase", 1, 2, false, p_string_titlecase},
        {"string-capitalize", 1, 0, false, p_string_capitalize},
        {"string-upcase!", 1, 2, false, p_string_upcase_x},
        {"string-downcase!", 1, 2, false, p_string_downcase_x},
        {"string-titlecase!", 1, 2, false, p_string_titlecase_x},
        {"string-capitalize!", 1, 0, false, p_string_capitalize_x},
        {"string-normalize-nfc", 1, 0, false, p_normalize_nfc},
        {"string-normalize-nfd", 1, 0, false, p_normalize_nfd},
        {"string-normalize-nfkc", 1, 0, false, p_normalize_nfkc},
        {"string-normalize-nfkd", 1, 0, false, p_normalize_nfkd},
        {"string-bytes-per-char", 1, 0, false, p_bytes_per_char},
        {"char->integer", 1, 0, false, p_char_to_integer},
        {"integer->char", 1, 0, false, p_integer_to_char},
        {"char=?", 1, 0, true, p_char_eq},
        {"char<?", 1, 0, true, p_char_lt},
        {"char>?", 1, 0, true, p_char_gt},
        {"char<=?", 1, 0, true, p_char_le},
        {"char>=?", 1, 0, true, p_char_ge},
        {"char-ci=?", 1, 0, true, p_char_ci_eq},
        {"char-ci<?", 1, 0, true, p_char_ci_lt},
        {"char-ci>?", 1, 0, true, p_char_ci_gt},
        {"char-ci<=?", 1, 0, true, p_char_ci_le},
        {"char-ci>=?", 1, 0, true, p_char_ci_ge},
        {"char-upcase", 1, 0, false, p_char_upcase},
        {"char-downcase", 1, 0, false, p_char_downcase},
        {"char-titlecase", 1, 0, false, p_char_titlecase},
        {"char-alphabetic?", 1, 0, false, p_char_alphabetic},
        {"char-numeric?", 1, 0, false, p_char_numeric},
        {"char-whitespace?", 1, 0, false, p_char_whitespace},
        {"char-upper-case?", 1, 0, false, p_char_upper_case},
        {"char-lower-case?", 1, 0, false, p_char_lower_case},
        {"char-is-both?", 1, 0, false, p_char_is_both},
    };
    for (const Entry& e : TABLE) module::defprim(e.name, e.req, e.opt, e.rest, e.fn);
}

} // namespace kestrun_scheme::prims::string

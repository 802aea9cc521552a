#include "scheme/prims/string.hpp"

#include "scheme/error.hpp"
#include "scheme/heap.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"

namespace kestrun_scheme::prims::string {

using namespace value;

std::optional<std::size_t> byte_offset(std::string_view text, std::size_t k, bool ascii) {
    if (ascii) return k <= text.size() ? std::optional<std::size_t>(k) : std::nullopt;
    std::size_t i = 0;
    for (std::size_t n = 0; n < k; ++n) {
        if (i >= text.size()) return std::nullopt;
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

std::size_t char_count(std::string_view text, bool ascii) {
    if (ascii) return text.size();
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

namespace {

char32_t decode_at(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1f) : len == 3 ? (c & 0x0f) : (c & 0x07);
    for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3f);
    return cp;
}

Value prim_stringp(const Value* a, std::size_t) { return Value::boolean(is_string(a[0])); }
Value prim_symbolp(const Value* a, std::size_t) { return Value::boolean(is_symbol(a[0])); }
Value prim_keywordp(const Value* a, std::size_t) { return Value::boolean(is_keyword(a[0])); }
Value prim_charp(const Value* a, std::size_t) { return Value::boolean(a[0].is_char()); }

Value prim_string_length(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("string-length", 1, "string", a[0]);
    Text& t = a[0].as<String>()->text;
    return Value::fixnum(static_cast<std::int64_t>(char_count(t.view(), t.is_ascii())));
}

Value prim_string_ref(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("string-ref", 1, "string", a[0]);
    if (!a[1].is_fixnum() || a[1].fixnum_value() < 0) return error::wrong_type("string-ref", 2, a[1]);
    Text& t = a[0].as<String>()->text;
    std::string_view v = t.view();
    auto off = byte_offset(v, static_cast<std::size_t>(a[1].fixnum_value()), t.is_ascii());
    if (!off || *off >= v.size()) return error::out_of_range("string-ref", 2, a[1]);
    return Value::character(decode_at(v, *off));
}

Value prim_string_set(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("string-set!", 1, "string", a[0]);
    if (!a[1].is_fixnum() || a[1].fixnum_value() < 0) return error::wrong_type("string-set!", 2, a[1]);
    if (!a[2].is_char()) return error::wrong_type("string-set!", 3, a[2]);
    Text& t = a[0].as<String>()->text;
    std::string s(t.view());
    auto off = byte_offset(s, static_cast<std::size_t>(a[1].fixnum_value()), t.is_ascii());
    if (!off || *off >= s.size()) return error::out_of_range("string-set!", 2, a[1]);
    std::size_t end = *off + 1;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    std::string rep;
    printer::append_utf8(rep, a[2].char_value());
    s.replace(*off, end - *off, rep);
    t.to_mut().assign(s);
    return kUnspecified;
}

Value prim_substring(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("substring", 1, "string", a[0]);
    Text& t = a[0].as<String>()->text;
    bool ascii = t.is_ascii();
    std::size_t len = char_count(t.view(), ascii);
    if (!a[1].is_fixnum() || a[1].fixnum_value() < 0 || static_cast<std::size_t>(a[1].fixnum_value()) > len)
        return error::out_of_range("substring", 2, a[1]);
    std::size_t start = static_cast<std::size_t>(a[1].fixnum_value());
    std::size_t end = len;
    if (n > 2 && a[2] != kUndefined) {
        if (!a[2].is_fixnum() || a[2].fixnum_value() < a[1].fixnum_value() ||
            static_cast<std::size_t>(a[2].fixnum_value()) > len)
            return error::out_of_range("substring", 3, a[2]);
        end = static_cast<std::size_t>(a[2].fixnum_value());
    }
    std::size_t b0 = *byte_offset(t.view(), start, ascii);
    std::size_t b1 = *byte_offset(t.view(), end, ascii);
    String* s = static_cast<String*>(heap::alloc(sizeof(String)));
    s->header = STRING;
    s->borrow = 0;
    s->text = t.share(b0, b1);
    return Value::from_ptr(s);
}

Value prim_string_append(const Value* a, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (!is_string(a[i])) return error::wrong_type_expecting("string-append", static_cast<std::int64_t>(i + 1), "string", a[i]);
        out += string_view_of(a[i]);
    }
    return Value::str(out);
}

Value prim_string_eq(const Value* a, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (!is_string(a[i])) return error::wrong_type_expecting("string=?", static_cast<std::int64_t>(i + 1), "string", a[i]);
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (string_view_of(a[i]) != string_view_of(a[i + 1])) return kFalse;
    return kTrue;
}

Value prim_string(const Value* a, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        if (!a[i].is_char()) return error::wrong_type("string", static_cast<std::int64_t>(i + 1), a[i]);
        printer::append_utf8(out, a[i].char_value());
    }
    return Value::str(out);
}

Value prim_symbol_to_string(const Value* a, std::size_t) {
    if (!is_symbol(a[0])) return error::wrong_type_expecting("symbol->string", 1, "symbol", a[0]);
    return Value::str(symbol_name(a[0]));
}

Value prim_string_to_symbol(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("string->symbol", 1, "string", a[0]);
    return intern(string_view_of(a[0]));
}

Value prim_symbol_to_keyword(const Value* a, std::size_t) {
    if (!is_symbol(a[0])) return error::wrong_type_expecting("symbol->keyword", 1, "symbol", a[0]);
    return intern_keyword(a[0]);
}

Value prim_keyword_to_symbol(const Value* a, std::size_t) {
    if (!is_keyword(a[0])) return error::wrong_type_expecting("keyword->symbol", 1, "keyword", a[0]);
    return keyword_symbol(a[0]);
}

Value prim_gensym(const Value* a, std::size_t n) {
    std::string prefix = " g";
    if (n > 0 && a[0] != kUndefined) {
        if (!is_string(a[0])) return error::wrong_type_expecting("gensym", 1, "string", a[0]);
        prefix = std::string(string_view_of(a[0]));
    }
    return gensym(prefix);
}

Value prim_char_to_integer(const Value* a, std::size_t) {
    if (!a[0].is_char()) return error::wrong_type("char->integer", 1, a[0]);
    return Value::fixnum(static_cast<std::int64_t>(a[0].char_value()));
}

Value prim_integer_to_char(const Value* a, std::size_t) {
    if (!a[0].is_fixnum()) return error::wrong_type_expecting("integer->char", 1, "small integer", a[0]);
    std::int64_t c = a[0].fixnum_value();
    if (c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return error::out_of_range("integer->char", 1, a[0]);
    return Value::character(static_cast<char32_t>(c));
}

} // namespace

void register_primitives() {
    using module::defprim;
    defprim("string?", 1, 0, false, prim_stringp);
    defprim("symbol?", 1, 0, false, prim_symbolp);
    defprim("keyword?", 1, 0, false, prim_keywordp);
    defprim("char?", 1, 0, false, prim_charp);
    defprim("string-length", 1, 0, false, prim_string_length);
    defprim("string-ref", 2, 0, false, prim_string_ref);
    defprim("string-set!", 3, 0, false, prim_string_set);
    defprim("substring", 2, 1, false, prim_substring);
    defprim("string-append", 0, 0, true, prim_string_append);
    defprim("string=?", 0, 0, true, prim_string_eq);
    defprim("string", 0, 0, true, prim_string);
    defprim("symbol->string", 1, 0, false, prim_symbol_to_string);
    defprim("string->symbol", 1, 0, false, prim_string_to_symbol);
    defprim("symbol->keyword", 1, 0, false, prim_symbol_to_keyword);
    defprim("keyword->symbol", 1, 0, false, prim_keyword_to_symbol);
    defprim("gensym", 0, 1, false, prim_gensym);
    defprim("char->integer", 1, 0, false, prim_char_to_integer);
    defprim("integer->char", 1, 0, false, prim_integer_to_char);
}

} // namespace kestrun_scheme::prims::string

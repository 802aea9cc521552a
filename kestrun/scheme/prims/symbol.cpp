// Symbol and keyword primitives.

#include <string>

#include "scheme/error.hpp"
#include "scheme/prims.hpp"
#include "scheme/prims/string.hpp"
#include "scheme/prims/string_prims.hpp"

namespace kestrun_scheme::prims::string {

using namespace value;

Value p_symbolp(const Value* a, std::size_t) { return Value::boolean(is_symbol(a[0])); }
Value p_keywordp(const Value* a, std::size_t) { return Value::boolean(is_keyword(a[0])); }

Value p_symbol_to_string(const Value* a, std::size_t) {
    if (!is_symbol(a[0])) return error::wrong_type_expecting("symbol->string", 1, "symbol", a[0]);
    return Value::str(symbol_name(a[0]));
}

Value p_string_to_symbol(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("string->symbol", 1, "string", a[0]);
    return intern(string_view_of(a[0]));
}

Value p_make_symbol(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("make-symbol", 1, "string", a[0]);
    return make_uninterned(string_view_of(a[0]));
}

Value p_symbol_interned(const Value* a, std::size_t) {
    if (!is_symbol(a[0])) return error::wrong_type("symbol-interned?", 1, a[0]);
    return Value::boolean(a[0].as<Symbol>()->interned);
}

Value p_symbol_append(const Value* a, std::size_t n) {
    std::string name;
    for (std::size_t i = 0; i < n; ++i) {
        if (!is_symbol(a[i])) return error::wrong_type_expecting("symbol-append", static_cast<std::int64_t>(i + 1), "symbol", a[i]);
        name += symbol_name(a[i]);
    }
    return intern(name);
}

Value p_symbol_prefix_proc(const Value* a, std::size_t) {
    Value prefix = a[0];
    return make_native("symbol-prefix-proc", [prefix](const Value* args, std::size_t n) -> Value {
        if (n != 1) return error::misc("symbol-prefix-proc", "Wrong number of arguments", {});
        if (!is_symbol(prefix)) return error::wrong_type_expecting("symbol-append", 1, "symbol", prefix);
        if (!is_symbol(args[0])) return error::wrong_type_expecting("symbol-append", 2, "symbol", args[0]);
        std::string name(symbol_name(prefix));
        name += symbol_name(args[0]);
        return intern(name);
    });
}

Value p_list_to_symbol(const Value* a, std::size_t) {
    if (circular(a[0])) return error::wrong_type("list->symbol", 1, a[0]);
    std::string name;
    for (Value l = a[0]; l.is_pair(); l = cdr(l))
        if (!push_char_arg(name, "string", car(l))) return error::Thrown{};
    return intern(name);
}

Value p_gensym(const Value* a, std::size_t n) {
    std::string prefix = " g";
    if (!absent(a, n, 0)) {
        if (!is_string(a[0])) return error::wrong_type_expecting("gensym", 1, "string", a[0]);
        prefix = std::string(string_view_of(a[0]));
    }
    return gensym(prefix);
}

Value p_symbol_to_keyword(const Value* a, std::size_t) {
    if (!is_symbol(a[0])) return error::wrong_type_expecting("symbol->keyword", 1, "symbol", a[0]);
    return intern_keyword(a[0]);
}

Value p_keyword_to_symbol(const Value* a, std::size_t) {
    if (!is_keyword(a[0])) return error::wrong_type("keyword->symbol", 1, a[0]);
    return keyword_symbol(a[0]);
}

} // namespace kestrun_scheme::prims::string

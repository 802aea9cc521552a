#include "scheme/prims/keywords.hpp"

#include "scheme/error.hpp"

namespace kestrun_scheme::prims::keywords {

using namespace value;

namespace {
std::nullopt_t fail(std::string_view subr, std::string_view message, Value offending) {
    error::set_pending(KESTRUN_SYM("keyword-argument-error"),
                       Value::list({error::subr_value(subr), Value::str(message), kNil, Value::list({offending})}));
    return std::nullopt;
}
} // namespace

std::optional<std::vector<std::pair<std::string, Value>>> parse_keyword_options(
    std::string_view subr, const Value* args, std::size_t n, const std::vector<std::string>& allowed) {
    std::vector<std::pair<std::string, Value>> out;
    for (std::size_t i = 0; i < n; i += 2) {
        Value k = args[i];
        if (!is_keyword(k) || !is_symbol(keyword_symbol(k))) return fail(subr, "Invalid keyword", k);
        if (i + 1 >= n) return fail(subr, "Keyword argument has no value", k);
        std::string name(symbol_name(keyword_symbol(k)));
        bool known = false;
        for (const auto& a : allowed)
            if (a == name) known = true;
        if (!known) return fail(subr, "Unrecognized keyword", k);
        out.emplace_back(std::move(name), args[i + 1]);
    }
    return out;
}

std::optional<std::pair<std::string, Value>> quote_abbreviation(Value v) {
    if (!v.is_pair() || !is_symbol(car(v)) || !cdr(v).is_pair() || cdr(cdr(v)) != kNil) return std::nullopt;
    std::string_view h = symbol_name(car(v));
    const char* prefix = h == "quote" ? "'" : h == "quasiquote" ? "`" : h == "unquote" ? "," : h == "unquote-splicing" ? ",@" : nullptr;
    if (prefix == nullptr) return std::nullopt;
    return std::make_pair(std::string(prefix), car(cdr(v)));
}

} // namespace kestrun_scheme::prims::keywords

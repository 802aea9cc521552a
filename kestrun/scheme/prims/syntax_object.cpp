#include "scheme/prims/syntax_object.hpp"

#include "scheme/compile.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/syntax.hpp"

namespace kestrun_scheme::prims::syntax_object {

using namespace value;
using syntax::as_ident;
using syntax::as_macro;
using syntax::Macro;

namespace {

Value stripped(Value datum) { return syntax::contains_ident(datum) ? syntax::strip_syntax(datum) : datum; }

Value p_syntax_to_datum(const Value* a, std::size_t) { return stripped(a[0]); }

Value p_identifierp(const Value* a, std::size_t) { return Value::boolean(syntax::is_identifier(a[0])); }

Value p_syntaxp(const Value* a, std::size_t) { return Value::boolean(as_ident(a[0]) != nullptr); }

// The symbol an identifier argument stands for, or #f.
Value stands_for(Value v) {
    if (is_symbol(v)) return v;
    if (as_ident(v) != nullptr) return syntax::ident_symbol(v);
    return kFalse;
}

Value p_free_identifier_eq(const Value* a, std::size_t) { return Value::boolean(stands_for(a[0]) == stands_for(a[1])); }

Value p_bound_identifier_eq(const Value* a, std::size_t) { return Value::boolean(a[0] == a[1]); }

Value p_generate_temporaries(const Value* a, std::size_t) {
    auto items = Value::list_to_vec(a[0]);
    if (!items) return kNil;
    std::vector<Value> out;
    for (std::size_t i = 0; i < items->size(); ++i) out.push_back(gensym("t-"));
    return Value::list(out.data(), out.size());
}

Value p_syntax_source(const Value*, std::size_t) { return kFalse; }

Value p_syntax_violation(const Value* a, std::size_t n) {
    std::string_view message = is_string(a[1]) ? string_view_of(a[1]) : std::string_view();
    Value subform = n > 3 && a[3] != kUndefined ? a[3] : kFalse;
    return error::syntax_violation(a[0], message, a[2], subform);
}

Value p_datum_to_syntax(const Value* a, std::size_t) {
    syntax::Ident* id = as_ident(a[0]);
    if (id == nullptr) return a[1];
    return syntax::wrap_datum(a[1], id->module);
}

Value p_macro_transformer(const Value* a, std::size_t) {
    Macro* m = as_macro(a[0]);
    if (m == nullptr || m->kind != Macro::Transformer::Procedure) return kFalse;
    return m->procedure;
}

Value p_make_syntax_transformer(const Value* a, std::size_t) {
    Value mv = syntax::make_macro(Macro::Transformer::Procedure, a[0], module::current_module(), 0, 0);
    as_macro(mv)->procedure = a[2];
    return mv;
}

Value p_macroexpand(const Value* a, std::size_t) {
    compile::Compiler c;
    c.module = module::current_module();
    Value form = a[0];
    while (form.is_pair() && syntax::is_identifier(car(form))) {
        Value m = c.head_macro(nullptr, car(form));
        if (m == kFalse || as_macro(m)->kind == Macro::Transformer::Core) break;
        form = syntax::expand(c, m, form);
        if (form.failed()) return form;
    }
    return stripped(form);
}

} // namespace

void register_primitives() {
    using module::defprim;
    defprim("syntax->datum", 1, 0, false, p_syntax_to_datum);
    defprim("datum->syntax", 2, 0, true, p_datum_to_syntax);
    defprim("identifier?", 1, 0, false, p_identifierp);
    defprim("syntax?", 1, 0, false, p_syntaxp);
    defprim("free-identifier=?", 2, 0, false, p_free_identifier_eq);
    defprim("bound-identifier=?", 2, 0, false, p_bound_identifier_eq);
    defprim("generate-temporaries", 1, 0, false, p_generate_temporaries);
    defprim("syntax-source", 1, 0, false, p_syntax_source);
    defprim("syntax-violation", 3, 1, false, p_syntax_violation);
    defprim("macro-transformer", 1, 0, false, p_macro_transformer);
    defprim("make-syntax-transformer", 3, 0, false, p_make_syntax_transformer);
    defprim("macroexpand", 1, 0, true, p_macroexpand);
}

} // namespace kestrun_scheme::prims::syntax_object

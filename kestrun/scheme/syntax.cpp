#include "scheme/syntax.hpp"

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"

namespace kestrun_scheme::syntax {

using namespace value;

void Ident::print(std::string& out, bool) const {
    out += "#<syntax ";
    printer::print(name, out, true);
    out += ">";
}

void Macro::print(std::string& out, bool) const {
    out += "#<macro ";
    if (is_symbol(name)) printer::print(name, out, false);
    else out += "?";
    out += ">";
}

Ident* as_ident(Value v) { return as_foreign<Ident>(v); }
Macro* as_macro(Value v) { return as_foreign<Macro>(v); }

bool is_identifier(Value v) { return is_symbol(v) || as_ident(v) != nullptr; }

Value ident_symbol(Value v) {
    if (Ident* id = as_ident(v)) return id->name;
    return v;
}

bool contains_ident(Value d) {
    while (true) {
        if (as_ident(d) != nullptr) return true;
        if (d.is_pair()) {
            if (contains_ident(car(d))) return true;
            d = cdr(d);
            continue;
        }
        if (is_vector(d)) {
            Vector* v = d.as<Vector>();
            for (std::uint64_t i = 0; i < v->len; ++i)
                if (contains_ident(v->items[i])) return true;
        }
        return false;
    }
}

Value strip_syntax(Value d) {
    if (Ident* id = as_ident(d)) return id->name;
    if (d.is_pair()) {
        if (!contains_ident(d)) return d;
        std::vector<Value> items;
        Value l = d;
        std::vector<Value> pairs;
        for (; l.is_pair(); l = cdr(l)) {
            pairs.push_back(l);
            items.push_back(strip_syntax(car(l)));
        }
        Value tail = strip_syntax(l);
        Value out = tail;
        for (std::size_t i = items.size(); i > 0; --i) {
            out = cons(items[i - 1], out);
            if (auto loc = reader::source_location(pairs[i - 1])) reader::set_source_location(out, *loc);
        }
        return out;
    }
    if (is_vector(d) && contains_ident(d)) {
        Vector* v = d.as<Vector>();
        std::vector<Value> items;
        for (std::uint64_t i = 0; i < v->len; ++i) items.push_back(strip_syntax(v->items[i]));
        return Value::vector(std::move(items));
    }
    return d;
}

Value expand(compile::Compiler& c, Value macro, Value form) {
    Macro* m = as_macro(macro);
    switch (m->kind) {
    case Macro::Transformer::Rewriter: return m->rewriter(c, form);
    case Macro::Transformer::Procedure: return eval::apply(m->procedure, &form, 1);
    case Macro::Transformer::MacroProcedure: {
        auto args = Value::list_to_vec(cdr(form));
        if (!args) return error::syntax_violation(kFalse, "bad macro use", form, kFalse);
        return eval::apply(m->procedure, args->data(), args->size());
    }
    case Macro::Transformer::Core: break;
    }
    return error::syntax_violation(kFalse, "source expression failed to match any pattern", form, kFalse);
}

namespace {

Value make_macro(Value name, Value procedure, Macro::Transformer kind, Value module) {
    Value mv = make_foreign<Macro>();
    Macro* m = as_macro(mv);
    m->kind = kind;
    m->procedure = procedure;
    m->name = name;
    m->module = module;
    return mv;
}

Value eval_transformer(compile::Compiler& c, Value expr) {
    return eval::eval_in_module(expr, c.module);
}

} // namespace

std::optional<std::pair<Value, Value>> macro_from_definition(compile::Compiler& c, Value form, bool) {
    Value head = ident_symbol(car(form));
    std::string_view h = symbol_name(head);
    auto parts = Value::list_to_vec(form);
    auto bad = [&]() -> std::optional<std::pair<Value, Value>> {
        std::string msg = "bad ";
        msg += h;
        error::syntax_violation(kFalse, msg, form, kFalse);
        return std::nullopt;
    };
    if (!parts || parts->size() < 3) return bad();
    std::vector<Value>& p = *parts;
    if (h == "define-syntax") {
        if (p.size() != 3 || !is_identifier(p[1])) return bad();
        Value t = eval_transformer(c, p[2]);
        if (t.failed()) return std::nullopt;
        Value name = strip_syntax(p[1]);
        if (as_macro(t) != nullptr) return std::make_pair(p[1], t);
        if (Value::is_procedure(t))
            return std::make_pair(p[1], make_macro(name, t, Macro::Transformer::Procedure, c.module));
        error::syntax_violation(kFalse, "bad define-syntax", form, kFalse);
        return std::nullopt;
    }
    if (h == "define-macro") {
        Value name;
        Value lambda_form;
        if (p[1].is_pair()) {
            name = car(p[1]);
            lambda_form = cons(intern("lambda"), cons(cdr(p[1]), cdr(cdr(form))));
        } else {
            if (p.size() != 3) return bad();
            name = p[1];
            lambda_form = p[2];
        }
        if (!is_identifier(name)) return bad();
        Value t = eval_transformer(c, lambda_form);
        if (t.failed()) return std::nullopt;
        return std::make_pair(name, make_macro(strip_syntax(name), t, Macro::Transformer::MacroProcedure, c.module));
    }
    if (h == "defmacro" || h == "defmacro-public" || h == "defmacro*" || h == "defmacro*-public") {
        if (p.size() < 4 || !is_identifier(p[1])) return bad();
        bool star = h == "defmacro*" || h == "defmacro*-public";
        Value lambda_form = cons(intern(star ? "lambda*" : "lambda"), cdr(cdr(form)));
        Value t = eval_transformer(c, lambda_form);
        if (t.failed()) return std::nullopt;
        return std::make_pair(p[1], make_macro(strip_syntax(p[1]), t, Macro::Transformer::MacroProcedure, c.module));
    }
    // define-syntax-rule needs syntax-rules, which this interpreter core lacks.
    error::syntax_violation(kFalse, "syntax-rules is not available", form, kFalse);
    return std::nullopt;
}

namespace {
Value prim_macrop(const Value* a, std::size_t) { return Value::boolean(as_macro(a[0]) != nullptr); }
} // namespace

void register_primitives() { module::defprim("macro?", 1, 0, false, prim_macrop); }

} // namespace kestrun_scheme::syntax

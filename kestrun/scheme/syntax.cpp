#include "scheme/syntax.hpp"

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"
#include "scheme/reader.hpp"

#include <string>
#include <unordered_map>

namespace kestrun_scheme::syntax {

using namespace value;

void Ident::print(std::string& out, bool) const {
    out += "#<syntax ";
    if (is_symbol(name)) printer::print(name, out, false);
    else out += "?";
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


// ---- expansion scopes and identifiers ----

namespace {

struct IdentKey {
    std::uint64_t x;
    std::uint64_t module;
    bool operator==(const IdentKey&) const = default;
};
struct IdentKeyHash {
    std::size_t operator()(const IdentKey& k) const {
        return std::hash<std::uint64_t>()(k.x * 0x9E3779B97F4A7C15ull ^ k.module);
    }
};

// One rules or procedure expansion: the identifiers it made, interned so that
// every use of one name in one expansion is the same object.
struct ExpansionScope {
    std::unordered_map<IdentKey, Value, IdentKeyHash> idents;
    bool top_level;
};

thread_local std::vector<ExpansionScope> SCOPES;

// Opens an expansion scope and closes it on every way out.
class ScopeGuard {
public:
    explicit ScopeGuard(bool top_level) { SCOPES.push_back(ExpansionScope{{}, top_level}); }
    ~ScopeGuard() { SCOPES.pop_back(); }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;
};

Value strip_if_needed(Value v) { return contains_ident(v) ? strip_syntax(v) : v; }

error::Thrown violation(std::string_view message, Value form) {
    return error::syntax_violation(kFalse, message, strip_if_needed(form), kFalse);
}

Value ellipsis_symbol() { return intern("..."); }

} // namespace

Value make_macro(Macro::Transformer kind, Value name, Value module, std::uint8_t second_flag,
                 std::uint8_t top_level) {
    Value mv = make_foreign<Macro>();
    Macro* m = as_macro(mv);
    m->kind = kind;
    m->name = name;
    m->module = module;
    m->second_flag = second_flag;
    m->top_level = top_level;
    return mv;
}

Value wrap(Value x, Value module) {
    if (SCOPES.empty()) return x;
    ExpansionScope& scope = SCOPES.back();
    IdentKey key{x.bits, module.bits};
    auto it = scope.idents.find(key);
    if (it != scope.idents.end()) return it->second;
    Value v = make_foreign<Ident>();
    Ident* id = as_ident(v);
    id->name = ident_symbol(x);
    id->inner = x;
    id->module = module;
    id->transparent = scope.top_level;
    scope.idents.emplace(key, v);
    return v;
}

Value wrap_datum(Value datum, Value module) {
    if (is_symbol(datum)) return wrap(datum, module);
    if (!datum.is_pair()) return datum;
    std::vector<Value> items;
    Value l = datum;
    for (; l.is_pair(); l = cdr(l)) items.push_back(wrap_datum(car(l), module));
    return Value::list_with_tail(items.data(), items.size(), wrap_datum(l, module));
}

Value core_ident(std::string_view name) {
    thread_local std::unordered_map<std::string, Value> cache;
    auto it = cache.find(std::string(name));
    if (it != cache.end()) return it->second;
    Value v = make_foreign<Ident>();
    Ident* id = as_ident(v);
    id->name = intern(name);
    id->inner = id->name;
    id->module = module::builtins_module();
    id->transparent = true;
    cache.emplace(std::string(name), v);
    return v;
}

// ---- matching ----

namespace {

bool is_ellipsis(Value x, Value ellipsis) { return is_identifier(x) && ident_symbol(x) == ellipsis; }

bool is_literal(const MatchContext& ctx, Value x) {
    if (!is_identifier(x)) return false;
    Value base = ident_symbol(x);
    for (Value l : ctx.literals)
        if (is_identifier(l) && ident_symbol(l) == base) return true;
    return false;
}

Value key_of(bool by_name, Value x) { return by_name && as_ident(x) != nullptr ? ident_symbol(x) : x; }

// The elements of a vector as a list.
Value vector_as_list(Value v) {
    Vector* vec = v.as<Vector>();
    return Value::list(vec->items, vec->len);
}

const Binding* find_binding(const std::vector<Binding>& bindings, Value key) {
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        if (it->var == key) return &*it;
    return nullptr;
}

void collect_vars(const MatchContext& ctx, Value p, std::uint32_t depth,
                  std::vector<std::pair<Value, std::uint32_t>>& out) {
    if (is_vector(p)) p = vector_as_list(p);
    if (p.is_pair()) {
        while (p.is_pair()) {
            Value element = car(p);
            Value next = cdr(p);
            if (next.is_pair() && is_ellipsis(car(next), ctx.ellipsis)) {
                collect_vars(ctx, element, depth + 1, out);
                p = cdr(next);
            } else {
                collect_vars(ctx, element, depth, out);
                p = next;
            }
        }
        if (p != kNil) collect_vars(ctx, p, depth, out);
        return;
    }
    if (!is_identifier(p) || is_ellipsis(p, ctx.ellipsis) || ident_symbol(p) == intern("_") ||
        is_literal(ctx, p))
        return;
    out.push_back({key_of(ctx.by_name, p), depth});
}

} // namespace

std::vector<std::pair<Value, std::uint32_t>> pattern_vars(const MatchContext& ctx, Value pattern) {
    std::vector<std::pair<Value, std::uint32_t>> out;
    collect_vars(ctx, pattern, 0, out);
    return out;
}

bool match_pattern(const MatchContext& ctx, Value p, Value f, std::vector<Binding>& bindings) {
    while (p.is_pair()) {
        if (cdr(p).is_pair() && is_ellipsis(car(cdr(p)), ctx.ellipsis)) {
            Value after = cdr(cdr(p));
            std::size_t k = 0;
            for (Value t = after; t.is_pair(); t = cdr(t)) ++k;
            std::vector<Value> elements;
            Value rest = f;
            for (; rest.is_pair(); rest = cdr(rest)) elements.push_back(car(rest));
            if (elements.size() < k) return false;
            std::size_t repeated = elements.size() - k;
            Value head = car(p);
            auto vars = pattern_vars(ctx, head);
            std::vector<std::vector<Value>> values(vars.size());
            for (std::size_t i = 0; i < repeated; ++i) {
                std::vector<Binding> fresh;
                if (!match_pattern(ctx, head, elements[i], fresh)) return false;
                for (std::size_t v = 0; v < vars.size(); ++v) {
                    const Binding* b = find_binding(fresh, vars[v].first);
                    if (b == nullptr) return false;
                    values[v].push_back(b->value);
                }
            }
            for (std::size_t v = 0; v < vars.size(); ++v)
                bindings.push_back(
                    {vars[v].first, Value::list(values[v].data(), values[v].size()), vars[v].second + 1});
            p = after;
            f = Value::list_with_tail(elements.data() + repeated, k, rest);
            continue;
        }
        if (!f.is_pair()) return false;
        if (!match_pattern(ctx, car(p), car(f), bindings)) return false;
        p = cdr(p);
        f = cdr(f);
    }
    if (p == kNil) return f == kNil;
    if (is_vector(p)) {
        if (!is_vector(f)) return false;
        return match_pattern(ctx, vector_as_list(p), vector_as_list(f), bindings);
    }
    if (is_identifier(p)) {
        if (ident_symbol(p) == intern("_")) return true;
        if (is_literal(ctx, p)) return is_identifier(f) && ident_symbol(f) == ident_symbol(p);
        bindings.push_back({key_of(ctx.by_name, p), f, 0});
        return true;
    }
    return equal(p, strip_if_needed(f));
}

// ---- templates ----

namespace {

struct TemplateContext {
    Value ellipsis;
    Value module;
    bool by_name;
};

Value instantiate(const TemplateContext& ctx, Value t, std::vector<Binding>& bindings, bool escape);

void template_vars(const TemplateContext& ctx, Value t, const std::vector<Binding>& bindings,
                   std::vector<Binding>& out) {
    if (is_vector(t)) t = vector_as_list(t);
    while (t.is_pair()) {
        template_vars(ctx, car(t), bindings, out);
        t = cdr(t);
    }
    if (!is_identifier(t)) return;
    Value key = key_of(ctx.by_name, t);
    const Binding* b = find_binding(bindings, key);
    if (b == nullptr || b->depth < 1) return;
    for (const Binding& seen : out)
        if (seen.var == key) return;
    out.push_back(*b);
}

bool expand_ellipsis(const TemplateContext& ctx, Value e, std::uint32_t levels, std::vector<Binding>& bindings,
                     std::vector<Value>& out) {
    std::vector<Binding> vars;
    template_vars(ctx, e, bindings, vars);
    if (vars.empty()) {
        violation("no pattern variable under ellipsis in template", e);
        return false;
    }
    std::vector<std::vector<Value>> lists;
    for (const Binding& b : vars) {
        auto items = Value::list_to_vec(b.value);
        if (!items || (!lists.empty() && items->size() != lists.front().size())) {
            violation("pattern variables under one ellipsis have different lengths", e);
            return false;
        }
        lists.push_back(std::move(*items));
    }
    for (std::size_t i = 0; i < lists.front().size(); ++i) {
        std::size_t mark = bindings.size();
        for (std::size_t v = 0; v < vars.size(); ++v) bindings.push_back({vars[v].var, lists[v][i], vars[v].depth - 1});
        bool ok = true;
        if (levels == 1) {
            Value x = instantiate(ctx, e, bindings, false);
            if (x.failed()) ok = false;
            else out.push_back(x);
        } else {
            ok = expand_ellipsis(ctx, e, levels - 1, bindings, out);
        }
        bindings.resize(mark);
        if (!ok) return false;
    }
    return true;
}

Value instantiate(const TemplateContext& ctx, Value t, std::vector<Binding>& bindings, bool escape) {
    if (is_vector(t)) {
        Value l = instantiate(ctx, vector_as_list(t), bindings, escape);
        if (l.failed()) return l;
        auto items = Value::list_to_vec(l);
        return Value::vector(items ? std::move(*items) : std::vector<Value>{});
    }
    if (t.is_pair()) {
        if (!escape && is_ellipsis(car(t), ctx.ellipsis)) {
            if (!cdr(t).is_pair()) return violation("misplaced ellipsis in template", t);
            return instantiate(ctx, car(cdr(t)), bindings, true);
        }
        std::vector<Value> out;
        Value l = t;
        while (l.is_pair()) {
            Value element = car(l);
            Value next = cdr(l);
            std::uint32_t levels = 0;
            while (!escape && next.is_pair() && is_ellipsis(car(next), ctx.ellipsis)) {
                ++levels;
                next = cdr(next);
            }
            if (levels > 0) {
                if (!expand_ellipsis(ctx, element, levels, bindings, out)) return kThrown;
            } else {
                Value x = instantiate(ctx, element, bindings, escape);
                if (x.failed()) return x;
                out.push_back(x);
            }
            l = next;
        }
        Value tail = instantiate(ctx, l, bindings, escape);
        if (tail.failed()) return tail;
        return Value::list_with_tail(out.data(), out.size(), tail);
    }
    if (!is_identifier(t)) return t;
    if (const Binding* b = find_binding(bindings, key_of(ctx.by_name, t))) {
        if (b->depth == 0) return b->value;
        return violation("pattern variable used with too few ellipses", t);
    }
    return wrap(t, ctx.module);
}

} // namespace

Value instantiate_template(Value tmpl, std::vector<Binding>& bindings, Value ellipsis, Value module, bool by_name) {
    return instantiate(TemplateContext{ellipsis, module, by_name}, tmpl, bindings, false);
}

// ---- expansion ----

Value expand(compile::Compiler& c, Value macro, Value form) {
    Macro* m = as_macro(macro);
    switch (m->kind) {
    case Macro::Transformer::Core: fatal("internal error: entered unreachable code: core forms are compiled directly");
    case Macro::Transformer::Native: return m->rewriter(c, form);
    case Macro::Transformer::Rules: {
        ScopeGuard scope(m->top_level != 0);
        if (form.is_pair()) {
            MatchContext ctx{m->literals, m->ellipsis, true};
            for (const auto& [pattern, tmpl] : m->clauses) {
                if (!pattern.is_pair()) continue;
                std::vector<Binding> bindings;
                if (match_pattern(ctx, cdr(pattern), cdr(form), bindings))
                    return instantiate_template(tmpl, bindings, m->ellipsis, m->module, true);
            }
        }
        return violation("source expression failed to match any pattern", form);
    }
    case Macro::Transformer::Procedure: {
        ScopeGuard scope(m->top_level != 0);
        return eval::apply(m->procedure, &form, 1);
    }
    case Macro::Transformer::Defmacro: {
        if (!form.is_pair()) return error::wrong_type("cdr", 1, form);
        std::vector<Value> args;
        for (Value l = cdr(form); l.is_pair(); l = cdr(l)) args.push_back(strip_if_needed(car(l)));
        return eval::apply(m->procedure, args.data(), args.size());
    }
    }
    return kThrown;
}

// ---- macro definitions ----

namespace {

Value eval_transformer(compile::Compiler& c, Value expr) { return eval::eval_in_module(expr, c.module); }

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }


} // namespace

std::optional<std::pair<Value, Value>> macro_from_definition(compile::Compiler& c, Value form, bool toplevel) {
    auto parts = Value::list_to_vec(form);
    if (!parts || parts->size() < 3) {
        violation("bad macro definition", form);
        return std::nullopt;
    }
    std::vector<Value>& p = *parts;
    std::string keyword(symbol_name(ident_symbol(p[0])));
    std::uint8_t top = toplevel ? 1 : 0;
    Value lambda = core_ident(contains(keyword, "*") ? "lambda*" : "lambda");
    auto evaluated = [&](Value name, Value formals, Value body) -> std::optional<std::pair<Value, Value>> {
        if (!is_identifier(name)) {
            violation("bad macro definition", form);
            return std::nullopt;
        }
        Value procedure = eval_transformer(c, cons(lambda, cons(formals, body)));
        if (procedure.failed()) return std::nullopt;
        Value stripped = strip_if_needed(name);
        Value mv = make_macro(Macro::Transformer::Defmacro, stripped, c.module, 0, top);
        as_macro(mv)->procedure = procedure;
        if (contains(keyword, "public") && toplevel) {
            Value var = module::module_ensure_local_variable(c.module, stripped);
            var.as<Variable>()->value = mv;
            Value args[] = {c.module, Value::list({stripped})};
            if (eval::apply(module::core_ref("%export"), args, 2).failed()) return std::nullopt;
        }
        return std::make_pair(name, mv);
    };
    if (keyword == "defmacro" || keyword == "defmacro*" || keyword == "defmacro-public" ||
        keyword == "defmacro*-public") {
        if (p.size() < 4) {
            violation("bad macro definition", form);
            return std::nullopt;
        }
        return evaluated(p[1], p[2], cdr(cdr(cdr(form))));
    }
    if (keyword == "define-macro") {
        if (!p[1].is_pair()) {
            violation("bad macro definition", form);
            return std::nullopt;
        }
        return evaluated(car(p[1]), cdr(p[1]), cdr(cdr(form)));
    }
    if (keyword == "define-syntax-rule") {
        if (!p[1].is_pair() || !is_identifier(car(p[1]))) {
            violation("bad define-syntax-rule", form);
            return std::nullopt;
        }
        Value mv = make_macro(Macro::Transformer::Rules, strip_if_needed(car(p[1])), c.module, 0, top);
        Macro* m = as_macro(mv);
        m->ellipsis = ellipsis_symbol();
        m->clauses.push_back({p[1], p.back()});
        return std::make_pair(car(p[1]), mv);
    }
    if (!is_identifier(p[1])) {
        violation("bad macro definition", form);
        return std::nullopt;
    }
    Value t = eval_transformer(c, p[2]);
    if (t.failed()) return std::nullopt;
    Value name = strip_if_needed(p[1]);
    if (Macro* given = as_macro(t)) {
        if (given->kind != Macro::Transformer::Rules) return std::make_pair(p[1], t);
        Value mv = make_macro(Macro::Transformer::Rules, name, given->module, given->second_flag, top);
        Macro* m = as_macro(mv);
        m->literals = given->literals;
        m->clauses = given->clauses;
        m->ellipsis = given->ellipsis;
        return std::make_pair(p[1], mv);
    }
    if (Value::is_procedure(t)) {
        Value mv = make_macro(Macro::Transformer::Procedure, name, c.module, 0, top);
        as_macro(mv)->procedure = t;
        return std::make_pair(p[1], mv);
    }
    violation("invalid syntax transformer", form);
    return std::nullopt;
}

// ---- compile handlers ----

namespace {

using compile::CompileCtx;
using compile::Node;
using compile::Scope;

Node* bad(std::string_view message, Value form) {
    violation(message, form);
    return nullptr;
}

Node* syntax_rules_form(compile::Compiler& c, Value form, Scope&, CompileCtx) {
    auto e = Value::list_to_vec(form);
    if (!e || e->size() < 2) return bad("bad syntax-rules", form);
    std::size_t at = 1;
    Value ellipsis = ellipsis_symbol();
    if (is_identifier((*e)[1])) {
        ellipsis = ident_symbol((*e)[1]);
        at = 2;
        if (e->size() < 3) return bad("bad syntax-rules", form);
    }
    Value mv = make_macro(Macro::Transformer::Rules, kFalse, c.module, 0, 1);
    Macro* m = as_macro(mv);
    m->ellipsis = ellipsis;
    if (auto literals = Value::list_to_vec((*e)[at])) m->literals = std::move(*literals);
    for (std::size_t i = at + 1; i < e->size(); ++i) {
        auto clause = Value::list_to_vec((*e)[i]);
        if (!clause || clause->size() != 2) return bad("bad syntax-rules clause", (*e)[i]);
        m->clauses.push_back({(*clause)[0], (*clause)[1]});
    }
    return compile::const_node(mv);
}

// The ellipsis depth of x when it names a syntax-case pattern variable in scope.
std::optional<std::uint32_t> pattern_depth(const Scope* scope, Value x) {
    while (true) {
        for (const Scope* s = scope; s != nullptr; s = s->parent)
            for (auto it = s->bindings.rbegin(); it != s->bindings.rend(); ++it)
                if (it->first == x) {
                    const compile::VarInfo* v = it->second.var;
                    if (v != nullptr && v->pattern) return v->pattern_depth;
                    return std::nullopt;
                }
        Ident* id = as_ident(x);
        if (id == nullptr || (id->transparent && as_ident(id->inner) == nullptr)) return std::nullopt;
        x = id->inner;
    }
}

struct TemplateVar {
    Value name;
    std::uint32_t depth;
    Node* value;
};

bool find_template_vars(compile::Compiler& c, Scope& scope, Value t, std::vector<TemplateVar>& out) {
    if (is_vector(t)) t = vector_as_list(t);
    while (t.is_pair()) {
        if (!find_template_vars(c, scope, car(t), out)) return false;
        t = cdr(t);
    }
    if (!is_identifier(t)) return true;
    for (const TemplateVar& seen : out)
        if (seen.name == t) return true;
    auto depth = pattern_depth(&scope, t);
    if (!depth) return true;
    Node* ref = c.compile(t, scope, CompileCtx{false, false, false});
    if (ref == nullptr) return false;
    out.push_back({t, *depth, ref});
    return true;
}

Node* syntax_call(compile::Compiler& c, Value tmpl, const std::vector<TemplateVar>& vars) {
    std::vector<Value> names;
    std::vector<Value> depths;
    std::vector<Node*> args{compile::const_node(tmpl), compile::const_node(c.module)};
    for (const TemplateVar& v : vars) {
        names.push_back(v.name);
        depths.push_back(Value::fixnum(v.depth));
    }
    args.push_back(compile::const_node(Value::list(names.data(), names.size())));
    args.push_back(compile::const_node(Value::list(depths.data(), depths.size())));
    for (const TemplateVar& v : vars) args.push_back(v.value);
    return compile::call_builtin("%syntax", args);
}

Node* syntax_form(compile::Compiler& c, Value form, Scope& scope, CompileCtx) {
    if (!form.is_pair() || !cdr(form).is_pair()) return bad("bad syntax form", form);
    Value tmpl = car(cdr(form));
    std::vector<TemplateVar> vars;
    if (!find_template_vars(c, scope, tmpl, vars)) return nullptr;
    return syntax_call(c, tmpl, vars);
}

bool headed_by(Value x, std::string_view name) {
    return x.is_pair() && is_identifier(car(x)) && ident_symbol(car(x)) == intern(name);
}

bool one_argument(Value x) { return cdr(x).is_pair() && cdr(cdr(x)) == kNil; }

// Replaces unsyntax and unsyntax-splicing forms by fresh template variables
// bound to their compiled expressions; none on a compile failure.
std::optional<Value> replace_unsyntax(compile::Compiler& c, Scope& scope, Value t, std::vector<TemplateVar>& extra) {
    if (is_vector(t)) {
        auto l = replace_unsyntax(c, scope, vector_as_list(t), extra);
        if (!l) return std::nullopt;
        auto items = Value::list_to_vec(*l);
        return Value::vector(items ? std::move(*items) : std::vector<Value>{});
    }
    if (!t.is_pair()) return t;
    if (headed_by(t, "quasisyntax")) return t;
    if (headed_by(t, "unsyntax") && one_argument(t)) {
        Node* n = c.compile(car(cdr(t)), scope, CompileCtx{false, false, false});
        if (n == nullptr) return std::nullopt;
        Value name = gensym("unsyntax");
        extra.push_back({name, 0, n});
        return name;
    }
    std::vector<Value> out;
    Value l = t;
    for (; l.is_pair(); l = cdr(l)) {
        Value element = car(l);
        if (headed_by(element, "unsyntax-splicing") && one_argument(element)) {
            Node* n = c.compile(car(cdr(element)), scope, CompileCtx{false, false, false});
            if (n == nullptr) return std::nullopt;
            Value name = gensym("unsyntax-splicing");
            extra.push_back({name, 1, n});
            out.push_back(name);
            out.push_back(ellipsis_symbol());
            continue;
        }
        auto x = replace_unsyntax(c, scope, element, extra);
        if (!x) return std::nullopt;
        out.push_back(*x);
    }
    auto tail = replace_unsyntax(c, scope, l, extra);
    if (!tail) return std::nullopt;
    return Value::list_with_tail(out.data(), out.size(), *tail);
}

Node* quasisyntax_form(compile::Compiler& c, Value form, Scope& scope, CompileCtx) {
    if (!form.is_pair() || !cdr(form).is_pair()) return bad("bad quasisyntax form", form);
    std::vector<TemplateVar> extra;
    auto tmpl = replace_unsyntax(c, scope, car(cdr(form)), extra);
    if (!tmpl) return nullptr;
    std::vector<TemplateVar> vars;
    if (!find_template_vars(c, scope, *tmpl, vars)) return nullptr;
    vars.insert(vars.end(), extra.begin(), extra.end());
    return syntax_call(c, *tmpl, vars);
}

Node* syntax_case_clauses(compile::Compiler& c, Scope& scope, CompileCtx ctx, compile::VarInfo* subject,
                          Value literals, const std::vector<Value>& clauses, std::size_t i) {
    using compile::call_builtin;
    using compile::const_node;
    using compile::local_node;
    if (i == clauses.size()) return call_builtin("%syntax-no-match", {local_node(subject)});
    auto parts = Value::list_to_vec(clauses[i]);
    if (!parts || parts->size() < 2 || parts->size() > 3) return bad("bad syntax-case clause", clauses[i]);
    Value pattern = (*parts)[0];
    MatchContext mctx{{}, ellipsis_symbol(), false};
    if (auto l = Value::list_to_vec(literals)) mctx.literals = std::move(*l);
    auto vars = pattern_vars(mctx, pattern);
    std::vector<Value> names;
    for (const auto& v : vars) names.push_back(v.first);
    compile::VarInfo* match = scope.declare(gensym("match"), false);
    Node* match_call = call_builtin("%syntax-match", {local_node(subject), const_node(pattern), const_node(literals),
                                                      const_node(Value::list(names.data(), names.size()))});
    std::size_t saved = scope.bindings.size();
    std::vector<Node*> binds;
    for (std::size_t j = 0; j < vars.size(); ++j) {
        compile::VarInfo* v = scope.declare(vars[j].first, false);
        v->pattern = true;
        v->pattern_depth = vars[j].second;
        binds.push_back(compile::bind_node(
            v, call_builtin("vector-ref", {local_node(match), const_node(Value::fixnum(static_cast<std::int64_t>(j)))})));
    }
    Node* fender = parts->size() == 3 ? c.compile((*parts)[1], scope, CompileCtx{false, false, false}) : const_node(kTrue);
    Node* body = fender == nullptr ? nullptr : c.compile(parts->back(), scope, CompileCtx{ctx.tail, false, false});
    scope.bindings.resize(saved);
    if (body == nullptr) return nullptr;
    binds.push_back(fender);
    compile::VarInfo* ok = scope.declare(gensym("ok"), false);
    Node* rest = syntax_case_clauses(c, scope, ctx, subject, literals, clauses, i + 1);
    if (rest == nullptr) return nullptr;
    return compile::sequence_node({
        compile::bind_node(match, match_call),
        compile::bind_node(ok, compile::if_node(local_node(match), compile::sequence_node(binds), const_node(kFalse))),
        compile::if_node(local_node(ok), body, rest),
    });
}

Node* syntax_case_form(compile::Compiler& c, Value form, Scope& scope, CompileCtx ctx) {
    auto e = Value::list_to_vec(form);
    if (!e || e->size() < 3) return bad("bad syntax-case", form);
    Node* subject_value = c.compile((*e)[1], scope, CompileCtx{false, false, false});
    if (subject_value == nullptr) return nullptr;
    std::size_t saved = scope.bindings.size();
    compile::VarInfo* subject = scope.declare(gensym("subject"), false);
    std::vector<Value> clauses(e->begin() + 3, e->end());
    Node* rest = syntax_case_clauses(c, scope, ctx, subject, (*e)[2], clauses, 0);
    scope.bindings.resize(saved);
    if (rest == nullptr) return nullptr;
    return compile::sequence_node({compile::bind_node(subject, subject_value), rest});
}

Node* let_syntax_form(compile::Compiler& c, Value form, Scope& scope, CompileCtx ctx) {
    auto e = Value::list_to_vec(form);
    if (!e || e->size() < 3) return bad("bad let-syntax", form);
    auto bindings = Value::list_to_vec((*e)[1]);
    if (!bindings) return bad("bad let-syntax", form);
    std::vector<std::pair<Value, Value>> macros;
    for (Value b : *bindings) {
        auto parts = Value::list_to_vec(b);
        if (!parts || parts->size() != 2) return bad("bad let-syntax binding", b);
        Value definition = Value::list({intern("define-syntax"), (*parts)[0], (*parts)[1]});
        auto def = macro_from_definition(c, definition, false);
        if (!def) return nullptr;
        macros.push_back(*def);
    }
    std::size_t saved = scope.bindings.size();
    for (const auto& [name, macro] : macros) scope.bindings.push_back({name, compile::Bound{nullptr, macro}});
    Node* body = c.compile_body(std::vector<Value>(e->begin() + 2, e->end()), scope, ctx.tail, form);
    scope.bindings.resize(saved);
    return body;
}

// ---- run-time primitives of compiled syntax-case and syntax forms ----

Value prim_syntax(const Value* a, std::size_t n) {
    std::vector<Binding> bindings;
    Value names = a[2];
    Value depths = a[3];
    for (std::size_t i = 4; i < n && names.is_pair() && depths.is_pair(); ++i) {
        Value d = car(depths);
        auto depth = d.is_fixnum() && d.fixnum_value() >= 0 ? static_cast<std::uint32_t>(d.fixnum_value()) : 0U;
        bindings.push_back({car(names), a[i], depth});
        names = cdr(names);
        depths = cdr(depths);
    }
    return instantiate_template(a[0], bindings, ellipsis_symbol(), a[1], false);
}

Value prim_syntax_match(const Value* a, std::size_t) {
    MatchContext ctx{{}, ellipsis_symbol(), false};
    if (auto l = Value::list_to_vec(a[2])) ctx.literals = std::move(*l);
    std::vector<Binding> bindings;
    if (!match_pattern(ctx, a[1], a[0], bindings)) return kFalse;
    std::vector<Value> out;
    for (Value v = a[3]; v.is_pair(); v = cdr(v)) {
        const Binding* b = find_binding(bindings, car(v));
        out.push_back(b != nullptr ? b->value : kNil);
    }
    return Value::vector(std::move(out));
}

Value prim_syntax_no_match(const Value* a, std::size_t) {
    return violation("source expression failed to match any pattern", a[0]);
}

Value prim_macrop(const Value* a, std::size_t) { return Value::boolean(as_macro(a[0]) != nullptr); }

} // namespace

void register_primitives() {
    compile::defcore("syntax-rules", syntax_rules_form, 0);
    compile::defcore("syntax", syntax_form, 0);
    compile::defcore("quasisyntax", quasisyntax_form, 0);
    compile::defcore("syntax-case", syntax_case_form, 0);
    compile::defcore("let-syntax", let_syntax_form, 0);
    compile::defcore("letrec-syntax", let_syntax_form, 0);
    module::defprim("%syntax", 4, 0, true, prim_syntax);
    module::defprim("%syntax-match", 4, 0, false, prim_syntax_match);
    module::defprim("%syntax-no-match", 1, 0, false, prim_syntax_no_match);
    module::defprim("macro?", 1, 0, false, prim_macrop);
}

} // namespace kestrun_scheme::syntax

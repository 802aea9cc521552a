#include "scheme/compile.hpp"

#include <cstring>
#include <unordered_map>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/heap.hpp"
#include "scheme/module.hpp"
#include "scheme/stack.hpp"
#include "scheme/syntax.hpp"

namespace kestrun_scheme::compile {

using namespace value;
using syntax::as_ident;
using syntax::as_macro;
using syntax::ident_symbol;
using syntax::is_identifier;
using syntax::Macro;

// ---- nodes ----

namespace {

Node* new_node(Kind k) {
    Node* n = static_cast<Node*>(heap::alloc_zeroed(sizeof(Node)));
    n->kind = k;
    return n;
}

Node** node_array(const std::vector<Node*>& v) {
    Node** a = heap::alloc_array<Node*>(v.size());
    if (!v.empty()) std::memcpy(a, v.data(), v.size() * sizeof(Node*));
    return a;
}

Node* seq_node(const std::vector<Node*>& v) {
    Node* n = new_node(Kind::Seq);
    n->nodes = node_array(v);
    n->count = static_cast<std::uint32_t>(v.size());
    return n;
}

Node* unary(Kind k, VarInfo* var, Node* value) {
    Node* n = new_node(k);
    n->var = var;
    n->a = value;
    return n;
}

Node* reserve_node(const std::vector<VarInfo*>& vars) {
    Node* n = new_node(Kind::Reserve);
    n->vars = heap::alloc_array<VarInfo*>(vars.size());
    if (!vars.empty()) std::memcpy(n->vars, vars.data(), vars.size() * sizeof(VarInfo*));
    n->count = static_cast<std::uint32_t>(vars.size());
    return n;
}

Value strip(Value v) { return syntax::contains_ident(v) ? syntax::strip_syntax(v) : v; }

Node* fail(std::string_view message, Value form, Value who = kFalse, Value subform = kFalse) {
    error::syntax_violation(who, message, form, subform);
    return nullptr;
}

std::optional<std::vector<Value>> elements(Value form) { return Value::list_to_vec(form); }

void name_closure(Node* n, Value name) {
    if (n != nullptr && n->kind == Kind::Closure && n->lambda->name == kFalse) n->lambda->name = strip(name);
}

std::optional<reader::SourceLoc> loc_of(Value form) { return reader::source_location(form); }

constexpr CompileCtx NONE{false, false, false};

} // namespace

Node* const_node(Value v) {
    Node* n = new_node(Kind::Const);
    n->value = v;
    return n;
}

Node* call_node(Node* callee, const std::vector<Node*>& args, bool tail) {
    Node* n = new_node(Kind::Call);
    n->a = callee;
    n->nodes = node_array(args);
    n->count = static_cast<std::uint32_t>(args.size());
    n->tail = tail;
    return n;
}

Node* call_builtin(std::string_view name, const std::vector<Node*>& args) {
    return call_node(const_node(module::core_ref(name)), args, false);
}

Node* local_node(VarInfo* var) {
    Node* n = new_node(Kind::Local);
    n->var = var;
    return n;
}

Node* bind_node(VarInfo* var, Node* value) { return unary(Kind::Bind, var, value); }

Node* if_node(Node* test, Node* then, Node* otherwise) {
    Node* n = new_node(Kind::If);
    n->a = test;
    n->b = then;
    n->c = otherwise;
    return n;
}

Node* sequence_node(const std::vector<Node*>& nodes) { return seq_node(nodes); }

// ---- global references ----

GlobalRef* GlobalRef::intern(Value module, Value symbol) {
    struct Key {
        std::uint64_t m;
        std::uint64_t s;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const { return std::hash<std::uint64_t>()(k.m * 31 + k.s); }
    };
    thread_local std::unordered_map<Key, GlobalRef*, Hash> table;
    Key k{module.bits, symbol.bits};
    auto it = table.find(k);
    if (it != table.end()) return it->second;
    GlobalRef* r = static_cast<GlobalRef*>(heap::alloc(sizeof(GlobalRef)));
    r->symbol = symbol;
    r->module = module;
    r->cell = nullptr;
    table.emplace(k, r);
    return r;
}

// ---- scopes ----

VarInfo* Scope::declare(Value name, bool late) {
    VarInfo* v = static_cast<VarInfo*>(heap::alloc_zeroed(sizeof(VarInfo)));
    v->name = name;
    v->slot = next_slot++;
    v->late = late;
    bindings.push_back({name, Bound{v, kFalse}});
    return v;
}

Resolved Scope::lookup(Value name) {
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it) {
        if (it->first == name) {
            Resolved r;
            if (it->second.var != nullptr) {
                r.kind = Resolved::Local;
                r.var = it->second.var;
            } else {
                r.kind = Resolved::Macro;
                r.macro = it->second.macro;
            }
            return r;
        }
    }
    if (parent == nullptr) return {};
    Resolved r = parent->lookup(name);
    if (r.kind == Resolved::NotFound || r.kind == Resolved::Macro) return r;
    VarInfo* v = r.var;
    std::uint32_t from = 0;
    std::uint32_t index = 0;
    if (r.kind == Resolved::Local) {
        v->captured = true;
        v->boxed = v->assigned ? true : v->late;
        from = 0;
        index = v->slot;
    } else {
        from = 1;
        index = r.index;
    }
    for (std::size_t i = 0; i < captures.size(); ++i) {
        if (captures[i].first == v) {
            Resolved out;
            out.kind = Resolved::Captured;
            out.var = v;
            out.index = static_cast<std::uint32_t>(i);
            return out;
        }
    }
    captures.push_back({v, CaptureSrc{from, index}});
    Resolved out;
    out.kind = Resolved::Captured;
    out.var = v;
    out.index = static_cast<std::uint32_t>(captures.size() - 1);
    return out;
}

namespace {

struct Resolution {
    Resolved lex;
    bool global = false;
    Value module;
    Value symbol;
};

Resolution resolve(Compiler& c, Scope* scope, Value x) {
    Resolution r;
    if (scope != nullptr) {
        r.lex = scope->lookup(x);
        if (r.lex.kind != Resolved::NotFound) return r;
    }
    Value module = c.module;
    while (syntax::Ident* id = as_ident(x)) {
        module = id->module;
        if (id->transparent && as_ident(id->inner) == nullptr) {
            r.global = true;
            r.module = module;
            r.symbol = id->name;
            return r;
        }
        if (scope != nullptr) {
            r.lex = scope->lookup(id->inner);
            if (r.lex.kind != Resolved::NotFound) return r;
        }
        x = id->inner;
    }
    r.global = true;
    r.module = module;
    r.symbol = x;
    return r;
}

bool is_core_macro(Value m) {
    Macro* mac = as_macro(m);
    return mac != nullptr &&
           (mac->kind == Macro::Transformer::Core || mac->kind == Macro::Transformer::Native);
}

Node* keyword_misuse(Value id) {
    std::string name(symbol_name(ident_symbol(id)));
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (name == n) return true;
        return false;
    };
    if (name == "_") return fail("bad use of '_' syntactic keyword", id, intern("_"), id);
    if (is({"let", "set!", "lambda", "lambda*", "letrec", "letrec*", "case-lambda", "case-lambda*"}))
        return fail("bad " + name, id, intern(name));
    if (is({"begin", "define", "define-syntax", "let-syntax", "letrec-syntax", "eval-when",
            "define-syntax-parameter"}))
        return fail("unexpected syntax", id);
    if (is({"quote", "with-ellipsis", "syntax-parameterize"})) return fail("bad syntax", id, intern(name));
    if (name == "syntax") return fail("bad `syntax' form", id, intern(name));
    if (is({"unquote", "unquote-splicing"})) return fail("expression not valid outside of quasiquote", id, intern(name));
    if (is({"unsyntax", "unsyntax-splicing"})) return fail("Invalid expression", id, intern("unsyntax"));
    return fail("source expression failed to match any pattern", id);
}

Node* reference(Compiler& c, Scope& scope, Value x) {
    Resolution r = resolve(c, &scope, x);
    if (r.lex.kind == Resolved::Local) {
        Node* n = new_node(Kind::Local);
        n->var = r.lex.var;
        return n;
    }
    if (r.lex.kind == Resolved::Captured) {
        Node* n = new_node(Kind::Captured);
        n->var = r.lex.var;
        n->index = r.lex.index;
        return n;
    }
    if (r.lex.kind == Resolved::Macro) return keyword_misuse(x);
    Node* n = new_node(Kind::Global);
    n->ref = GlobalRef::intern(r.module, r.symbol);
    return n;
}

struct LocationGuard {
    Compiler& c;
    std::optional<reader::SourceLoc> saved;
    bool active;
    LocationGuard(Compiler& comp, Value form) : c(comp), saved(comp.location), active(false) {
        if (auto loc = reader::source_location(form)) {
            c.location = loc;
            active = true;
        }
    }
    ~LocationGuard() {
        if (active) c.location = saved;
    }
};

} // namespace

Value Compiler::head_macro(Scope* scope, Value head) {
    Resolution r = resolve(*this, scope, head);
    if (r.lex.kind == Resolved::Local || r.lex.kind == Resolved::Captured) return kFalse;
    if (r.lex.kind == Resolved::Macro) return r.lex.macro;
    Value var = module::module_variable(r.module, r.symbol);
    if (var == kFalse) return kFalse;
    Value v = var.as<Variable>()->value;
    return as_macro(v) != nullptr ? v : kFalse;
}

Node* Compiler::compile(Value form, Scope& scope, CompileCtx ctx) {
    if (stack::host_stack_low()) {
        eval::raise_stack_overflow();
        return nullptr;
    }
    if (!form.is_pair()) {
        if (!is_identifier(form)) return const_node(form);
        Value m = head_macro(&scope, form);
        if (m != kFalse) {
            if (is_core_macro(m)) return keyword_misuse(form);
            Value e = syntax::expand(*this, m, form);
            if (e.failed()) return nullptr;
            return compile(e, scope, ctx);
        }
        return reference(*this, scope, form);
    }
    LocationGuard guard(*this, form);
    Value head = car(form);
    if (is_identifier(head)) {
        Value m = head_macro(&scope, head);
        if (m != kFalse) {
            Macro* mac = as_macro(m);
            if (mac->kind == Macro::Transformer::Core) return mac->core(*this, form, scope, ctx);
            Value e = syntax::expand(*this, m, form);
            if (e.failed()) return nullptr;
            if (auto loc = reader::source_location(form)) reader::set_source_location(e, *loc);
            return compile(e, scope, ctx);
        }
    }
    auto items = elements(form);
    if (!items) return fail("bad call form", form);
    Node* callee = compile((*items)[0], scope, NONE);
    if (callee == nullptr) return nullptr;
    std::vector<Node*> args;
    for (std::size_t i = 1; i < items->size(); ++i) {
        Node* a = compile((*items)[i], scope, NONE);
        if (a == nullptr) return nullptr;
        args.push_back(a);
    }
    return call_node(callee, args, ctx.tail);
}

Node* Compiler::compile_seq(const std::vector<Value>& forms, Scope& scope, CompileCtx ctx) {
    if (forms.empty()) return const_node(kUnspecified);
    if (forms.size() == 1) return compile(forms[0], scope, ctx);
    std::vector<Node*> nodes;
    for (std::size_t i = 0; i < forms.size(); ++i) {
        CompileCtx c{i + 1 == forms.size() && ctx.tail, ctx.toplevel, ctx.definitions};
        Node* n = compile(forms[i], scope, c);
        if (n == nullptr) return nullptr;
        nodes.push_back(n);
    }
    return seq_node(nodes);
}

Node* Compiler::compile_body(const std::vector<Value>& forms, Scope& scope, bool tail, Value whole_form) {
    struct Item {
        Value form;
        bool definition;
    };
    std::vector<Value> queue(forms.rbegin(), forms.rend()); // back is the front
    std::vector<Item> collected;
    std::vector<VarInfo*> defined;
    std::vector<Value> defined_names;
    bool syntax_seen = false;
    bool last_was_definition = false;
    while (!queue.empty()) {
        Value f = queue.back();
        queue.pop_back();
        while (true) {
            if (f.is_pair() && is_identifier(car(f))) {
                Value m = head_macro(&scope, car(f));
                if (m != kFalse) {
                    Macro* mac = as_macro(m);
                    if (mac->definition_kind == 1) {
                        auto ops = elements(cdr(f));
                        if (ops)
                            for (auto it = ops->rbegin(); it != ops->rend(); ++it) queue.push_back(*it);
                        f = kThrown;
                        break;
                    }
                    if (mac->definition_kind == 2) {
                        Value target = cdr(f).is_pair() ? car(cdr(f)) : kFalse;
                        while (target.is_pair()) target = car(target);
                        if (is_identifier(target)) {
                            bool known = false;
                            for (Value n : defined_names)
                                if (n == target) known = true;
                            if (!known) {
                                defined_names.push_back(target);
                                defined.push_back(scope.declare(target, true));
                            }
                        }
                        collected.push_back({f, true});
                        last_was_definition = true;
                        f = kThrown;
                        break;
                    }
                    if (mac->definition_kind == 3) {
                        auto def = syntax::macro_from_definition(*this, f, false);
                        if (!def) return nullptr;
                        scope.bindings.push_back({def->first, Bound{nullptr, def->second}});
                        syntax_seen = true;
                        last_was_definition = true;
                        f = kThrown;
                        break;
                    }
                    if (mac->kind != Macro::Transformer::Core) {
                        Value e = syntax::expand(*this, m, f);
                        if (e.failed()) return nullptr;
                        if (auto loc = reader::source_location(f)) reader::set_source_location(e, *loc);
                        f = e;
                        if (f.is_pair()) continue;
                    }
                }
            }
            break;
        }
        if (f.failed()) continue;
        collected.push_back({f, false});
        last_was_definition = false;
    }
    auto body_error = [&](std::string_view msg) -> Node* {
        if (!reader::source_location(whole_form) && location) reader::set_source_location(whole_form, *location);
        return fail(msg, whole_form);
    };
    if (collected.empty() && !syntax_seen) return body_error("empty body");
    if (last_was_definition) return body_error("body should end with an expression");
    std::size_t last_def = 0;
    bool any_def = false;
    for (std::size_t i = 0; i < collected.size(); ++i)
        if (collected[i].definition) {
            last_def = i;
            any_def = true;
        }
    std::vector<Node*> nodes(collected.size(), nullptr);
    auto compile_at = [&](std::size_t i) {
        CompileCtx c{tail && i + 1 == collected.size(), false, true};
        nodes[i] = compile(collected[i].form, scope, c);
        return nodes[i] != nullptr;
    };
    std::size_t first_after = any_def ? last_def + 1 : 0;
    for (std::size_t i = collected.size(); i > first_after; --i)
        if (!compile_at(i - 1)) return nullptr;
    for (std::size_t i = 0; i < first_after; ++i)
        if (!compile_at(i)) return nullptr;
    if (!defined.empty()) nodes.insert(nodes.begin(), reserve_node(defined));
    if (nodes.size() == 1) return nodes[0];
    return seq_node(nodes);
}

Node* Compiler::compile_let_body(const std::vector<Value>& forms, Scope& scope, bool tail) {
    std::size_t saved = scope.bindings.size();
    Value whole = cons(intern("let"), cons(kNil, Value::list(forms.data(), forms.size())));
    Node* n = compile_body(forms, scope, tail, whole);
    scope.bindings.resize(saved);
    return n;
}

Node* Compiler::compile_lambda(Value name, Value formals, const ParsedFormals& parsed, const std::vector<Value>& body,
                               Scope& scope, std::optional<reader::SourceLoc> loc) {
    Value whole = cons(intern("lambda"), cons(formals, Value::list(body.data(), body.size())));
    return compile_lambda_of(name, formals, parsed, body, scope, loc, whole);
}

Node* Compiler::compile_lambda_of(Value name, Value formals, const ParsedFormals& parsed, std::vector<Value> body,
                                  Scope& scope, std::optional<reader::SourceLoc> loc, Value whole_form) {
    Scope inner;
    inner.parent = &scope;
    std::vector<VarInfo*> params;
    for (Value r : parsed.required) params.push_back(inner.declare(r, false));
    std::vector<VarInfo*> optional_vars;
    for (auto& o : parsed.optional) {
        optional_vars.push_back(inner.declare(o.first, false));
        params.push_back(optional_vars.back());
    }
    VarInfo* rest = nullptr;
    if (parsed.rest) {
        rest = inner.declare(*parsed.rest, false);
        params.push_back(rest);
    }
    std::vector<VarInfo*> key_vars;
    for (auto& k : parsed.keys) {
        key_vars.push_back(inner.declare(k.name, false));
        params.push_back(key_vars.back());
    }
    Value doc = kFalse;
    if (body.size() >= 2 && is_string(body[0])) {
        doc = body[0];
        body.erase(body.begin());
    }
    std::vector<Node*> prologue;
    for (std::size_t i = 0; i < parsed.optional.size(); ++i) {
        Node* d = parsed.optional[i].second ? compile(*parsed.optional[i].second, inner, NONE) : const_node(kFalse);
        if (d == nullptr) return nullptr;
        prologue.push_back(unary(Kind::DefaultArg, optional_vars[i], d));
    }
    for (std::size_t i = 0; i < parsed.keys.size(); ++i) {
        Node* d = parsed.keys[i].init ? compile(*parsed.keys[i].init, inner, NONE) : const_node(kFalse);
        if (d == nullptr) return nullptr;
        prologue.push_back(unary(Kind::DefaultArg, key_vars[i], d));
    }
    Node* b = compile_body(body, inner, true, whole_form);
    if (b == nullptr) return nullptr;
    if (!prologue.empty()) {
        prologue.push_back(b);
        b = seq_node(prologue);
    }
    Lambda* L = static_cast<Lambda*>(heap::alloc_zeroed(sizeof(Lambda)));
    L->capture_count = static_cast<std::uint32_t>(inner.captures.size());
    L->captures = heap::alloc_array<CaptureSrc>(inner.captures.size());
    for (std::size_t i = 0; i < inner.captures.size(); ++i) L->captures[i] = inner.captures[i].second;
    L->key_count = static_cast<std::uint32_t>(parsed.keys.size());
    L->keys = heap::alloc_array<KeyParam>(parsed.keys.size());
    for (std::size_t i = 0; i < parsed.keys.size(); ++i) L->keys[i] = {parsed.keys[i].keyword, key_vars[i]};
    L->param_count = static_cast<std::uint32_t>(params.size());
    L->params = heap::alloc_array<VarInfo*>(params.size());
    if (!params.empty()) std::memcpy(L->params, params.data(), params.size() * sizeof(VarInfo*));
    L->name = name == kFalse ? kFalse : strip(name);
    L->rest = rest;
    L->body = b;
    L->docstring = doc;
    std::optional<reader::SourceLoc> where = loc ? loc : location;
    L->has_location = where.has_value();
    if (where) L->location = *where;
    L->module = module;
    L->formals = formals;
    L->required_count = static_cast<std::uint32_t>(parsed.required.size());
    L->optional_count = static_cast<std::uint32_t>(parsed.optional.size());
    L->frame_size = inner.next_slot;
    L->key_seen = parsed.key_seen;
    L->allow_other_keys = parsed.allow_other_keys;
    Node* n = new_node(Kind::Closure);
    n->lambda = L;
    return n;
}

Lambda* Compiler::compile_toplevel(Value form) {
    Scope scope;
    Node* body = compile(form, scope, CompileCtx{true, true, true});
    if (body == nullptr) return nullptr;
    Lambda* L = static_cast<Lambda*>(heap::alloc_zeroed(sizeof(Lambda)));
    L->name = kFalse;
    L->body = body;
    L->docstring = kFalse;
    if (auto loc = reader::source_location(form)) {
        L->has_location = true;
        L->location = *loc;
    }
    L->module = module;
    L->formals = kNil;
    L->frame_size = scope.next_slot;
    return L;
}

bool Compiler::define_syntax_form(Value form, Scope* scope) {
    auto def = syntax::macro_from_definition(*this, form, scope == nullptr);
    if (!def) return false;
    if (scope != nullptr) {
        scope->bindings.push_back({def->first, Bound{nullptr, def->second}});
    } else {
        Value var = module::module_ensure_local_variable(module, strip(def->first));
        var.as<Variable>()->value = def->second;
    }
    return true;
}

// ---- parameter lists ----

std::optional<ParsedFormals> parse_formals(Value formals, bool keyword_syntax) {
    ParsedFormals p;
    enum { Req, Opt, Key, Rest } section = Req;
    Value l = formals;
    for (; l.is_pair(); l = cdr(l)) {
        Value x = car(l);
        if (keyword_syntax && is_keyword(x)) {
            std::string_view k = symbol_name(keyword_symbol(x));
            if (k == "optional") section = Opt;
            else if (k == "key") {
                section = Key;
                p.key_seen = true;
            } else if (k == "rest") section = Rest;
            else if (k == "allow-other-keys") p.allow_other_keys = true;
            else {
                fail("invalid keyword in parameter list", formals);
                return std::nullopt;
            }
            continue;
        }
        switch (section) {
        case Req:
            if (!is_identifier(x)) {
                fail("invalid parameter", formals);
                return std::nullopt;
            }
            p.required.push_back(x);
            break;
        case Opt:
            if (!x.is_pair()) p.optional.push_back({x, std::nullopt});
            else p.optional.push_back({car(x), cdr(x).is_pair() ? std::optional<Value>(car(cdr(x))) : std::nullopt});
            break;
        case Key: {
            auto kw = [](Value name) { return intern_keyword(ident_symbol(syntax::strip_syntax(name))); };
            if (!x.is_pair()) {
                p.keys.push_back({x, std::nullopt, kw(x)});
            } else {
                Value name = car(x);
                auto more = Value::list_to_vec(cdr(x));
                std::vector<Value> m = more ? *more : std::vector<Value>{};
                if (m.empty()) p.keys.push_back({name, std::nullopt, kw(name)});
                else if (m.size() == 1) p.keys.push_back({name, m[0], kw(name)});
                else p.keys.push_back({name, m[0], m[1]});
            }
            break;
        }
        case Rest: p.rest = x; break;
        }
    }
    if (l == kNil) return p;
    if (is_identifier(l)) {
        p.rest = l;
        return p;
    }
    fail("invalid parameter list", formals);
    return std::nullopt;
}

// ---- core forms ----

namespace {

Node* malformed(Value form) { return fail("malformed form", form); }

Node* quote_form(Compiler&, Value form, Scope&, CompileCtx) {
    auto e = elements(form);
    if (!e || e->size() != 2) return fail("bad quote", form);
    return const_node(strip((*e)[1]));
}

Node* if_form(Compiler& c, Value form, Scope& s, CompileCtx ctx) {
    auto e = elements(form);
    if (!e || e->size() < 3 || e->size() > 4) return fail("bad if", form);
    Node* test = c.compile((*e)[1], s, NONE);
    if (test == nullptr) return nullptr;
    CompileCtx branch{ctx.tail, ctx.toplevel, false};
    Node* then = c.compile((*e)[2], s, branch);
    if (then == nullptr) return nullptr;
    Node* els = e->size() == 4 ? c.compile((*e)[3], s, branch) : const_node(kUnspecified);
    if (els == nullptr) return nullptr;
    Node* n = new_node(Kind::If);
    n->a = test;
    n->b = then;
    n->c = els;
    return n;
}

Node* begin_form(Compiler& c, Value form, Scope& s, CompileCtx ctx) {
    auto e = elements(form);
    if (!e) return malformed(form);
    return c.compile_seq(std::vector<Value>(e->begin() + 1, e->end()), s, ctx);
}

Node* lambda_common(Compiler& c, Value form, Scope& s, bool keywords) {
    auto e = elements(form);
    if (!e || e->size() < 3) return fail("bad lambda", form);
    auto parsed = parse_formals((*e)[1], keywords);
    if (!parsed) return nullptr;
    return c.compile_lambda(kFalse, (*e)[1], *parsed, std::vector<Value>(e->begin() + 2, e->end()), s, loc_of(form));
}

Node* lambda_form(Compiler& c, Value form, Scope& s, CompileCtx) { return lambda_common(c, form, s, false); }
Node* lambda_star_form(Compiler& c, Value form, Scope& s, CompileCtx) { return lambda_common(c, form, s, true); }

Node* define_common(Compiler& c, Value form, Scope& s, CompileCtx ctx, bool keywords, bool public_) {
    if (!ctx.definitions)
        return fail("definition in expression context, where definitions are not allowed,", form);
    auto e = elements(form);
    if (!e || e->size() < 2) return fail("bad define", form);
    Value target = (*e)[1];
    std::vector<Value> lists;
    while (target.is_pair()) {
        lists.push_back(cdr(target));
        target = car(target);
    }
    if (!is_identifier(target)) return fail("bad define", form);
    GlobalRef* ref = nullptr;
    VarInfo* var = nullptr;
    if (ctx.toplevel) {
        ref = GlobalRef::intern(c.module, strip(target));
    } else {
        Resolution r = resolve(c, &s, target);
        if (r.lex.kind == Resolved::Local && r.lex.var->late) var = r.lex.var;
        else var = s.declare(target, true);
    }
    Node* value = nullptr;
    if (!lists.empty()) {
        std::vector<Value> body(e->begin() + 2, e->end());
        Value lambda_sym = intern(keywords ? "lambda*" : "lambda");
        // Outer lists wrap the body; the innermost list is compiled directly.
        for (std::size_t i = 0; i + 1 < lists.size(); ++i) {
            Value wrapped = cons(lambda_sym, cons(lists[i], Value::list(body.data(), body.size())));
            body = {wrapped};
        }
        Value innermost = lists.back();
        auto parsed = parse_formals(innermost, keywords);
        if (!parsed) return nullptr;
        value = c.compile_lambda(target, innermost, *parsed, body, s, loc_of(form));
    } else if (e->size() == 2) {
        value = const_node(kUnspecified);
    } else if (e->size() == 3) {
        value = c.compile((*e)[2], s, NONE);
        name_closure(value, target);
    } else {
        return fail("bad define", form);
    }
    if (value == nullptr) return nullptr;
    if (ctx.toplevel) {
        Node* d = new_node(Kind::Define);
        d->ref = ref;
        d->a = value;
        if (!public_) return d;
        Node* exp = call_builtin("%export", {const_node(c.module), const_node(Value::list({strip(target)}))});
        return seq_node({d, exp});
    }
    return unary(Kind::Init, var, value);
}

Node* define_form(Compiler& c, Value f, Scope& s, CompileCtx x) { return define_common(c, f, s, x, false, false); }
Node* define_star_form(Compiler& c, Value f, Scope& s, CompileCtx x) { return define_common(c, f, s, x, true, false); }
Node* define_public_form(Compiler& c, Value f, Scope& s, CompileCtx x) { return define_common(c, f, s, x, false, true); }
Node* define_star_public_form(Compiler& c, Value f, Scope& s, CompileCtx x) { return define_common(c, f, s, x, true, true); }

Node* define_syntax_family(Compiler& c, Value form, Scope& s, CompileCtx ctx) {
    if (!c.define_syntax_form(form, ctx.toplevel ? nullptr : &s)) return nullptr;
    return const_node(kUnspecified);
}

Node* underscore_form(Compiler&, Value form, Scope&, CompileCtx) {
    return fail("bad use of '_' syntactic keyword", form, intern("_"), form);
}

Node* when_unless(Compiler& c, Value form, Scope& s, CompileCtx ctx, bool when) {
    auto e = elements(form);
    if (!e || e->size() < 2) return fail(when ? "bad when" : "bad unless", form);
    Node* test = c.compile((*e)[1], s, NONE);
    if (test == nullptr) return nullptr;
    Node* body = c.compile_let_body(std::vector<Value>(e->begin() + 2, e->end()), s, ctx.tail);
    if (body == nullptr) return nullptr;
    Node* n = new_node(Kind::If);
    n->a = test;
    n->b = when ? body : const_node(kUnspecified);
    n->c = when ? const_node(kUnspecified) : body;
    return n;
}
Node* when_form(Compiler& c, Value f, Scope& s, CompileCtx x) { return when_unless(c, f, s, x, true); }
Node* unless_form(Compiler& c, Value f, Scope& s, CompileCtx x) { return when_unless(c, f, s, x, false); }

Node* set_form(Compiler& c, Value form, Scope& s, CompileCtx) {
    auto e = elements(form);
    if (!e || e->size() != 3) return fail("bad set!", form);
    Value target = (*e)[1];
    if (is_identifier(target)) {
        Node* value = c.compile((*e)[2], s, NONE);
        if (value == nullptr) return nullptr;
        name_closure(value, target);
        Resolution r = resolve(c, &s, target);
        if (r.lex.kind == Resolved::Local || r.lex.kind == Resolved::Captured) {
            VarInfo* v = r.lex.var;
            v->assigned = true;
            v->boxed = v->captured;
            Node* n = unary(r.lex.kind == Resolved::Local ? Kind::SetLocal : Kind::SetCaptured, v, value);
            n->index = r.lex.index;
            return n;
        }
        if (r.lex.kind == Resolved::Macro) return fail("cannot set! a macro", form);
        Node* n = new_node(Kind::SetGlobal);
        n->ref = GlobalRef::intern(r.module, r.symbol);
        n->a = value;
        return n;
    }
    if (target.is_pair()) {
        Node* proc = c.compile(car(target), s, NONE);
        if (proc == nullptr) return nullptr;
        auto args = elements(cdr(target));
        if (!args) return malformed(cdr(target));
        std::vector<Node*> nodes;
        for (Value a : *args) {
            Node* n = c.compile(a, s, NONE);
            if (n == nullptr) return nullptr;
            nodes.push_back(n);
        }
        Node* value = c.compile((*e)[2], s, NONE);
        if (value == nullptr) return nullptr;
        nodes.push_back(value);
        Node* setter = call_builtin("setter", {proc});
        return call_node(setter, nodes, false);
    }
    return fail("bad set!", form);
}

struct Binding {
    Value name;
    std::optional<Value> init;
};

std::optional<std::vector<Binding>> parse_bindings(Value form, Value list) {
    auto e = elements(list);
    if (!e) {
        fail("malformed form", list);
        return std::nullopt;
    }
    std::vector<Binding> out;
    for (Value b : *e) {
        if (is_identifier(b)) {
            out.push_back({b, std::nullopt});
        } else if (b.is_pair() && is_identifier(car(b))) {
            out.push_back({car(b), cdr(b).is_pair() ? std::optional<Value>(car(cdr(b))) : std::nullopt});
        } else {
            fail("bad binding", form);
            return std::nullopt;
        }
    }
    return out;
}

Node* named_let(Compiler& c, Value form, Scope& s, CompileCtx ctx, const std::vector<Value>& e) {
    if (e.size() <= 3) return fail("bad named let", form);
    auto bindings = parse_bindings(form, e[2]);
    if (!bindings) return nullptr;
    std::vector<Node*> inits;
    std::vector<Value> names;
    for (auto& b : *bindings) {
        Node* n = b.init ? c.compile(*b.init, s, NONE) : const_node(kUnspecified);
        if (n == nullptr) return nullptr;
        inits.push_back(n);
        names.push_back(b.name);
    }
    std::size_t saved = s.bindings.size();
    VarInfo* self = s.declare(e[1], true);
    Value formals = Value::list(names.data(), names.size());
    auto parsed = parse_formals(formals, false);
    Node* closure = nullptr;
    if (parsed)
        closure = c.compile_lambda_of(e[1], formals, *parsed, std::vector<Value>(e.begin() + 3, e.end()), s,
                                      loc_of(form), form);
    s.bindings.resize(saved);
    if (closure == nullptr) return nullptr;
    Node* ref = new_node(Kind::Local);
    ref->var = self;
    return seq_node({reserve_node({self}), unary(Kind::Init, self, closure), call_node(ref, inits, ctx.tail)});
}

Node* let_form(Compiler& c, Value form, Scope& s, CompileCtx ctx) {
    auto e = elements(form);
    // A name after let makes it a named let, whose own rule judges the rest of the form.
    if (e && e->size() >= 2 && is_identifier((*e)[1])) return named_let(c, form, s, ctx, *e);
    if (!e || e->size() < 3) return fail("bad let", form);
    auto bindings = parse_bindings(form, (*e)[1]);
    if (!bindings) return nullptr;
    std::vector<Node*> inits;
    for (auto& b : *bindings) {
        Node* n = b.init ? c.compile(*b.init, s, NONE) : const_node(kUnspecified);
        if (n == nullptr) return nullptr;
        name_closure(n, b.name);
        inits.push_back(n);
    }
    std::size_t saved = s.bindings.size();
    std::vector<Node*> nodes;
    for (std::size_t i = 0; i < bindings->size(); ++i)
        nodes.push_back(unary(Kind::Bind, s.declare((*bindings)[i].name, false), inits[i]));
    Node* body = c.compile_body(std::vector<Value>(e->begin() + 2, e->end()), s, ctx.tail, form);
    s.bindings.resize(saved);
    if (body == nullptr) return nullptr;
    nodes.push_back(body);
    return seq_node(nodes);
}

Node* let_star_form(Compiler& c, Value form, Scope& s, CompileCtx ctx) {
    auto e = elements(form);
    if (!e || e->size() < 3) return fail("bad let*", form);
    auto bindings = parse_bindings(form, (*e)[1]);
    if (!bindings) return nullptr;
    std::size_t saved = s.bindings.size();
    std::vector<Node*> nodes;
    for (auto& b : *bindings) {
        Node* n = b.init ? c.compile(*b.init, s, NONE) : const_node(kUnspecified);
        if (n == nullptr) {
            s.bindings.resize(saved);
            return nullptr;
        }
        name_closure(n, b.name);
        nodes.push_back(unary(Kind::Bind, s.declare(b.name, false), n));
    }
    std::vector<Value> body(e->begin() + 2, e->end());
    Value whole = cons(intern("let"), cons(kNil, Value::list(body.data(), body.size())));
    if (auto loc = loc_of(form)) reader::set_source_location(whole, *loc);
    Node* b = c.compile_body(body, s, ctx.tail, whole);
    s.bindings.resize(saved);
    if (b == nullptr) return nullptr;
    nodes.push_back(b);
    return seq_node(nodes);
}

Node* letrec_form(Compiler& c, Value form, Scope& s, CompileCtx ctx) {
    auto e = elements(form);
    if (!e || e->size() < 3) return fail("bad letrec", form);
    auto bindings = parse_bindings(form, (*e)[1]);
    if (!bindings) return nullptr;
    std::size_t saved = s.bindings.size();
    std::vector<VarInfo*> vars;
    for (auto& b : *bindings) vars.push_back(s.declare(b.name, true));
    std::vector<Node*> nodes{reserve_node(vars)};
    for (std::size_t i = 0; i < bindings->size(); ++i) {
        auto& b = (*bindings)[i];
        Node* n = b.init ? c.compile(*b.init, s, NONE) : const_node(kUnspecified);
        if (n == nullptr) {
            s.bindings.resize(saved);
            return nullptr;
        }
        name_closure(n, b.name);
        nodes.push_back(unary(Kind::Init, vars[i], n));
    }
    Node* body = c.compile_body(std::vector<Value>(e->begin() + 2, e->end()), s, ctx.tail, form);
    s.bindings.resize(saved);
    if (body == nullptr) return nullptr;
    nodes.push_back(body);
    return seq_node(nodes);
}

Node* and_or(Compiler& c, Value form, Scope& s, CompileCtx ctx, bool is_and) {
    auto e = elements(form);
    if (!e) return malformed(form);
    if (e->size() == 1) return const_node(is_and ? kTrue : kFalse);
    if (e->size() == 2) return c.compile((*e)[1], s, ctx);
    std::vector<Node*> nodes;
    for (std::size_t i = 1; i < e->size(); ++i) {
        Node* n = c.compile((*e)[i], s, CompileCtx{ctx.tail && i + 1 == e->size(), false, false});
        if (n == nullptr) return nullptr;
        nodes.push_back(n);
    }
    Node* n = new_node(is_and ? Kind::And : Kind::Or);
    n->nodes = node_array(nodes);
    n->count = static_cast<std::uint32_t>(nodes.size());
    return n;
}
Node* and_form(Compiler& c, Value f, Scope& s, CompileCtx x) { return and_or(c, f, s, x, true); }
Node* or_form(Compiler& c, Value f, Scope& s, CompileCtx x) { return and_or(c, f, s, x, false); }

Node* eval_when_form(Compiler& c, Value form, Scope& s, CompileCtx ctx) {
    auto e = elements(form);
    if (!e || e->size() < 2) return fail("bad eval-when", form);
    return c.compile_seq(std::vector<Value>(e->begin() + 2, e->end()), s, ctx);
}

Node* current_compile_module_form(Compiler& c, Value, Scope&, CompileCtx) { return const_node(c.module); }

// ---- quasiquote ----

bool named(Value v, std::string_view name) {
    return is_identifier(v) && symbol_name(ident_symbol(v)) == name;
}

bool contains_unquote(Value t) {
    if (is_vector(t)) {
        Vector* v = t.as<Vector>();
        for (std::uint64_t i = 0; i < v->len; ++i)
            if (contains_unquote(v->items[i])) return true;
        return false;
    }
    for (; t.is_pair(); t = cdr(t)) {
        Value x = car(t);
        if (named(x, "unquote") || named(x, "unquote-splicing")) return true;
        if (named(x, "quasiquote")) continue;
        if (contains_unquote(x)) return true;
    }
    return false;
}

bool one_element(Value r, Value& x) {
    if (r.is_pair() && cdr(r) == kNil) {
        x = car(r);
        return true;
    }
    return false;
}

Node* compile_quasiquote(Compiler& c, Value t, int depth, Scope& s) {
    if (!contains_unquote(t)) return const_node(strip(t));
    if (t.is_pair()) {
        Value h = car(t);
        Value r = cdr(t);
        Value x;
        if (one_element(r, x) && named(h, "quasiquote")) {
            Node* inner = compile_quasiquote(c, x, depth + 1, s);
            if (inner == nullptr) return nullptr;
            return call_builtin("list", {const_node(intern("quasiquote")), inner});
        }
        if (one_element(r, x) && named(h, "unquote")) {
            if (depth == 1) return c.compile(x, s, NONE);
            Node* inner = compile_quasiquote(c, x, depth - 1, s);
            if (inner == nullptr) return nullptr;
            return call_builtin("list", {const_node(intern("unquote")), inner});
        }
        if (h.is_pair() && named(car(h), "unquote-splicing") && cdr(h).is_pair()) {
            Value y = car(cdr(h));
            Node* R = compile_quasiquote(c, r, depth, s);
            if (R == nullptr) return nullptr;
            if (depth == 1) {
                Node* yn = c.compile(y, s, NONE);
                if (yn == nullptr) return nullptr;
                return call_builtin("append", {yn, R});
            }
            Node* inner = compile_quasiquote(c, y, depth - 1, s);
            if (inner == nullptr) return nullptr;
            return call_builtin("cons", {call_builtin("list", {const_node(intern("unquote-splicing")), inner}), R});
        }
        Node* hn = compile_quasiquote(c, h, depth, s);
        if (hn == nullptr) return nullptr;
        Node* rn = compile_quasiquote(c, r, depth, s);
        if (rn == nullptr) return nullptr;
        return call_builtin("cons", {hn, rn});
    }
    if (is_vector(t)) {
        std::vector<Value> items = t.as<Vector>()->to_vec();
        Node* l = compile_quasiquote(c, Value::list(items.data(), items.size()), depth, s);
        if (l == nullptr) return nullptr;
        return call_builtin("list->vector", {l});
    }
    return const_node(strip(t));
}

Node* quasiquote_form(Compiler& c, Value form, Scope& s, CompileCtx) {
    auto e = elements(form);
    if (!e || e->size() != 2) return fail("bad quasiquote", form);
    return compile_quasiquote(c, (*e)[1], 1, s);
}

Node* delay_form(Compiler& c, Value form, Scope& s, CompileCtx) {
    auto e = elements(form);
    if (!e || e->size() != 2) return fail("bad delay", form);
    auto parsed = parse_formals(kNil, false);
    Node* thunk = c.compile_lambda(kFalse, kNil, *parsed, {(*e)[1]}, s, loc_of(form));
    if (thunk == nullptr) return nullptr;
    return call_builtin("make-promise", {thunk});
}

// ---- cond-expand ----

bool feature_requirement(Value req) {
    if (req.is_pair() && is_identifier(car(req))) {
        std::string_view h = symbol_name(ident_symbol(car(req)));
        Value ops = cdr(req);
        if (h == "and") {
            for (; ops.is_pair(); ops = cdr(ops))
                if (!feature_requirement(car(ops))) return false;
            return true;
        }
        if (h == "or") {
            for (; ops.is_pair(); ops = cdr(ops))
                if (feature_requirement(car(ops))) return true;
            return false;
        }
        if (h == "not") return ops.is_pair() ? !feature_requirement(car(ops)) : true;
        if (h == "library") return true;
        return false;
    }
    if (is_identifier(req)) {
        std::string_view n = symbol_name(ident_symbol(req));
        static const char* const FEATURES[] = {"r5rs", "r7rs", "else", "kscheme", "kscheme-2", "kscheme-3",
                                               "kestrun", "kscheme-2.2", "kscheme-3.0", "full-unicode"};
        for (const char* f : FEATURES)
            if (n == f) return true;
        return n.substr(0, 5) == "srfi-";
    }
    return false;
}

Node* cond_expand_form(Compiler& c, Value form, Scope& s, CompileCtx ctx) {
    auto e = elements(form);
    if (!e) return malformed(form);
    for (std::size_t i = 1; i < e->size(); ++i) {
        auto clause = elements((*e)[i]);
        if (!clause) return malformed((*e)[i]);
        if (clause->empty()) continue;
        if (feature_requirement((*clause)[0]))
            return c.compile_seq(std::vector<Value>(clause->begin() + 1, clause->end()), s, ctx);
    }
    return const_node(kUnspecified);
}

// ---- module forms ----

Node* module_ref_form(Compiler&, Value form, Scope&, CompileCtx, bool is_public) {
    auto e = elements(form);
    if (!e || e->size() != 3) return fail("bad module reference", form);
    return call_builtin("%module-ref",
                        {const_node(strip((*e)[1])), const_node(strip((*e)[2])), const_node(Value::boolean(is_public))});
}
Node* at_form(Compiler& c, Value f, Scope& s, CompileCtx x) { return module_ref_form(c, f, s, x, true); }
Node* at_at_form(Compiler& c, Value f, Scope& s, CompileCtx x) { return module_ref_form(c, f, s, x, false); }

bool check_interface_spec(Value form, Value spec) {
    if (!spec.is_pair() || !car(spec).is_pair()) return true;
    Value opts = cdr(spec);
    while (opts.is_pair()) {
        Value name = car(opts);
        bool ok = is_keyword(name) ||
                  (is_symbol(name) && symbol_name(name).size() >= 2 && symbol_name(name)[0] == ':');
        if (!ok) {
            fail("expected keyword arg", form, intern("define-module"), name);
            return false;
        }
        if (!cdr(opts).is_pair()) {
            fail("source expression failed to match any pattern", strip(opts));
            return false;
        }
        opts = cdr(cdr(opts));
    }
    return true;
}

Node* define_module_form(Compiler&, Value form, Scope&, CompileCtx) {
    auto e = elements(form);
    if (!e) return malformed(form);
    for (std::size_t i = 2; i + 1 < e->size(); ++i) {
        Value k = (*e)[i];
        if (is_keyword(k)) {
            std::string_view n = symbol_name(keyword_symbol(k));
            if ((n == "use-module" || n == "use-syntax") && !check_interface_spec(form, (*e)[i + 1])) return nullptr;
        }
    }
    return call_builtin("%define-module", {const_node(strip(cdr(form)))});
}

Node* use_modules_form(Compiler& c, Value form, Scope&, CompileCtx) {
    auto e = elements(form);
    if (!e) return malformed(form);
    for (std::size_t i = 1; i < e->size(); ++i)
        if (!check_interface_spec(form, (*e)[i])) return nullptr;
    return call_builtin("%use-modules", {const_node(c.module), const_node(strip(cdr(form)))});
}

Node* export_form(Compiler& c, Value form, Scope&, CompileCtx) {
    return call_builtin("%export", {const_node(c.module), const_node(strip(cdr(form)))});
}

Node* re_export_form(Compiler& c, Value form, Scope&, CompileCtx) {
    return call_builtin("%re-export", {const_node(c.module), const_node(strip(cdr(form)))});
}

// ---- case-lambda ----

Node* case_lambda_common(Compiler& c, Value form, Scope& s, bool keywords) {
    auto e = elements(form);
    if (!e) return malformed(form);
    std::vector<Node*> clauses;
    for (std::size_t i = 1; i < e->size(); ++i) {
        auto clause = elements((*e)[i]);
        if (!clause) return malformed((*e)[i]);
        if (clause->size() < 2) return fail("bad case-lambda clause", form);
        auto parsed = parse_formals((*clause)[0], keywords);
        if (!parsed) return nullptr;
        Node* n = c.compile_lambda(kFalse, (*clause)[0], *parsed,
                                   std::vector<Value>(clause->begin() + 1, clause->end()), s, loc_of(form));
        if (n == nullptr) return nullptr;
        clauses.push_back(n);
    }
    return call_builtin("%case-lambda", clauses);
}
Node* case_lambda_form(Compiler& c, Value f, Scope& s, CompileCtx) { return case_lambda_common(c, f, s, false); }
Node* case_lambda_star_form(Compiler& c, Value f, Scope& s, CompileCtx) { return case_lambda_common(c, f, s, true); }

Value make_core_macro(std::string_view name, Macro::Transformer kind, int definition_kind) {
    Value mv = make_foreign<Macro>();
    Macro* m = as_macro(mv);
    m->kind = kind;
    m->name = intern(name);
    m->module = module::builtins_module();
    m->top_level = 1;
    m->definition_kind = definition_kind;
    return mv;
}

} // namespace

Value defcore(std::string_view name, CoreCompiler fn, int definition_kind) {
    Value m = make_core_macro(name, Macro::Transformer::Core, definition_kind);
    as_macro(m)->core = fn;
    Value var = module::module_ensure_local_variable(module::core_module(), intern(name));
    var.as<Variable>()->value = m;
    return var;
}

Value defrewrite(std::string_view name, Rewriter fn) {
    Value m = make_core_macro(name, Macro::Transformer::Native, 0);
    as_macro(m)->rewriter = fn;
    Value var = module::module_ensure_local_variable(module::core_module(), intern(name));
    var.as<Variable>()->value = m;
    return var;
}

void register_core_forms() {
    defcore("quote", quote_form, 0);
    defcore("quasiquote", quasiquote_form, 0);
    defcore("lambda", lambda_form, 0);
    defcore("\xce\xbb", lambda_form, 0);
    defcore("lambda*", lambda_star_form, 0);
    defcore("define", define_form, 2);
    defcore("define*", define_star_form, 2);
    defcore("define-public", define_public_form, 2);
    defcore("define*-public", define_star_public_form, 2);
    defcore("define-inlinable", define_form, 2);
    for (const char* n : {"define-syntax", "define-syntax-rule", "define-macro", "defmacro", "defmacro-public",
                          "defmacro*", "defmacro*-public"})
        defcore(n, define_syntax_family, 3);
    defcore("if", if_form, 0);
    defcore("_", underscore_form, 0);
    defcore("when", when_form, 0);
    defcore("unless", unless_form, 0);
    defcore("set!", set_form, 0);
    defcore("begin", begin_form, 1);
    defcore("let", let_form, 0);
    defcore("let*", let_star_form, 0);
    defcore("letrec", letrec_form, 0);
    defcore("letrec*", letrec_form, 0);
    defcore("and", and_form, 0);
    defcore("or", or_form, 0);
    defcore("define-module", define_module_form, 0);
    defcore("use-modules", use_modules_form, 0);
    defcore("export", export_form, 0);
    defcore("export!", export_form, 0);
    defcore("export-syntax", export_form, 0);
    defcore("re-export", re_export_form, 0);
    defcore("@", at_form, 0);
    defcore("@@", at_at_form, 0);
    defcore("eval-when", eval_when_form, 0);
    defcore("cond-expand", cond_expand_form, 0);
    defcore("delay", delay_form, 0);
    defcore("case-lambda", case_lambda_form, 0);
    defcore("case-lambda*", case_lambda_star_form, 0);
    defcore("%current-compile-module", current_compile_module_form, 0);
}

} // namespace kestrun_scheme::compile

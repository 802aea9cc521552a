#include "scheme/matcher.hpp"

#include <string_view>

#include "scheme/compile.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/syntax.hpp"

namespace kestrun_scheme::matcher {

using namespace value;

namespace {

Value kw(std::string_view name) { return syntax::core_ident(name); }
Value list(std::initializer_list<Value> items) { return Value::list(items); }
Value list_of(const std::vector<Value>& items) { return Value::list(items.data(), items.size()); }
// ([name] ARG...): the builtins module's procedure as a constant.
Value call(std::string_view name, std::initializer_list<Value> args) {
    return cons(module::core_ref(name), Value::list(args));
}
Value if_form(Value test, Value then, Value otherwise) { return list({kw("if"), test, then, otherwise}); }
Value let1(Value var, Value init, Value body) { return list({kw("let"), list({list({var, init})}), body}); }

Value strip_if_needed(Value v) { return syntax::contains_ident(v) ? syntax::strip_syntax(v) : v; }

error::Thrown bad(std::string_view message, Value form) {
    return error::syntax_violation(kFalse, message, strip_if_needed(form), kFalse);
}

bool spelled(Value x, std::string_view name) {
    return syntax::is_identifier(x) && symbol_name(syntax::ident_symbol(x)) == name;
}

bool is_pattern_keyword(Value head) {
    for (std::string_view k : {"$", "=", "?", "or", "and", "not", "quote"})
        if (spelled(head, k)) return true;
    return false;
}

std::size_t pair_count(Value l) {
    std::size_t n = 0;
    for (; l.is_pair(); l = cdr(l)) ++n;
    return n;
}

void collect_variables(Value p, std::vector<Value>& out) {
    if (syntax::is_identifier(p)) {
        for (std::string_view skip : {"_", "...", "___", "..1"})
            if (spelled(p, skip)) return;
        for (Value seen : out)
            if (seen == p) return;
        out.push_back(p);
        return;
    }
    if (is_vector(p)) {
        Vector* v = p.as<Vector>();
        for (std::uint64_t i = 0; i < v->len; ++i) collect_variables(v->items[i], out);
        return;
    }
    if (!p.is_pair()) return;
    Value head = car(p);
    if (spelled(head, "quote")) return;
    if (spelled(head, "$") || spelled(head, "=") || spelled(head, "?")) {
        Value rest = cdr(p);
        if (rest.is_pair())
            for (Value l = cdr(rest); l.is_pair(); l = cdr(l)) collect_variables(car(l), out);
        return;
    }
    if (spelled(head, "or") || spelled(head, "and") || spelled(head, "not")) {
        for (Value l = cdr(p); l.is_pair(); l = cdr(l)) collect_variables(car(l), out);
        return;
    }
    collect_variables(head, out);
    collect_variables(cdr(p), out);
}

Value keyword_pattern(Value p, Value s, Value k, Value f) {
    Value head = car(p);
    Value rest = cdr(p);
    if (spelled(head, "$")) {
        if (!rest.is_pair()) return bad("bad $ pattern", p);
        Value rtd = car(rest);
        std::vector<Value> fields;
        if (auto l = Value::list_to_vec(cdr(rest))) fields = std::move(*l);
        Value code = k;
        for (std::size_t i = fields.size(); i > 0; --i) {
            Value fv = gensym("field");
            Value inner = compile_pattern(fields[i - 1], fv, code, f);
            if (inner.failed()) return inner;
            code = let1(fv, call("%record-ref", {s, Value::fixnum(static_cast<std::int64_t>(i - 1))}), inner);
        }
        return if_form(call("%record-is-a?", {s, rtd}), code, f);
    }
    if (spelled(head, "=")) {
        if (!rest.is_pair()) return bad("bad = pattern", p);
        Value fv = gensym("field");
        Value inner = compile_pattern_list(cdr(rest), fv, k, f);
        if (inner.failed()) return inner;
        return let1(fv, list({car(rest), s}), inner);
    }
    if (spelled(head, "?")) {
        if (!rest.is_pair()) return bad("bad ? pattern", p);
        Value inner = compile_pattern_list(cdr(rest), s, k, f);
        if (inner.failed()) return inner;
        return if_form(list({car(rest), s}), inner, f);
    }
    if (spelled(head, "or")) {
        auto alternatives = Value::list_to_vec(rest);
        if (!alternatives || alternatives->empty()) return f;
        std::vector<Value> vars = pattern_variables((*alternatives)[0]);
        Value succ = gensym("or-success");
        Value success_call = cons(succ, list_of(vars));
        Value failure = f;
        for (std::size_t i = alternatives->size(); i > 0; --i) {
            failure = compile_pattern((*alternatives)[i - 1], s, success_call, failure);
            if (failure.failed()) return failure;
        }
        return let1(succ, list({kw("lambda"), list_of(vars), k}), failure);
    }
    if (spelled(head, "and")) return compile_pattern_list(rest, s, k, f);
    if (spelled(head, "not")) {
        auto patterns = Value::list_to_vec(rest);
        if (!patterns || patterns->empty()) return k;
        Value code = k;
        for (std::size_t i = patterns->size(); i > 0; --i) {
            code = compile_pattern((*patterns)[i - 1], s, f, code);
            if (code.failed()) return code;
        }
        return code;
    }
    // quote
    if (!rest.is_pair()) return error::wrong_type("car", 1, rest);
    return if_form(call("equal?", {s, list({kw("quote"), car(rest)})}), k, f);
}

} // namespace

std::vector<Value> pattern_variables(Value pattern) {
    std::vector<Value> out;
    collect_variables(pattern, out);
    return out;
}

Value compile_pattern(Value p, Value s, Value k, Value f) {
    if (p == kNil) return if_form(call("null?", {s}), k, f);
    if (syntax::is_identifier(p)) {
        if (spelled(p, "_")) return k;
        return let1(p, s, k);
    }
    if (is_vector(p)) {
        Vector* vec = p.as<Vector>();
        Value v = gensym("vec");
        Value inner = compile_pattern(Value::list(vec->items, vec->len), v, k, f);
        if (inner.failed()) return inner;
        return if_form(call("vector?", {s}), let1(v, call("vector->list", {s}), inner), f);
    }
    if (is_keyword(p)) return if_form(call("equal?", {s, p}), k, f);
    if (p.is_pair()) {
        if (is_pattern_keyword(car(p))) return keyword_pattern(p, s, k, f);
        Value rest = cdr(p);
        if (rest.is_pair() && spelled(car(rest), "..1") && cdr(rest) == kNil) {
            Value inner = compile_ellipsis(car(p), kNil, s, k, f);
            if (inner.failed()) return inner;
            return if_form(call("pair?", {s}), inner, f);
        }
        if (rest.is_pair() && (spelled(car(rest), "...") || spelled(car(rest), "___")))
            return compile_ellipsis(car(p), cdr(rest), s, k, f);
        Value head = gensym("head");
        Value tail = gensym("tail");
        Value tail_code = compile_pattern(rest, tail, k, f);
        if (tail_code.failed()) return tail_code;
        Value head_code = compile_pattern(car(p), head, tail_code, f);
        if (head_code.failed()) return head_code;
        return if_form(call("pair?", {s}),
                       list({kw("let"), list({list({head, call("car", {s})}), list({tail, call("cdr", {s})})}),
                             head_code}),
                       f);
    }
    return if_form(call("equal?", {s, list({kw("quote"), p})}), k, f);
}

Value compile_pattern_list(Value patterns, Value s, Value k, Value f) {
    auto items = Value::list_to_vec(patterns);
    if (!items) return k;
    Value code = k;
    for (std::size_t i = items->size(); i > 0; --i) {
        code = compile_pattern((*items)[i - 1], s, code, f);
        if (code.failed()) return code;
    }
    return code;
}

Value compile_ellipsis(Value p, Value tail, Value s, Value k, Value f) {
    if (tail == kNil && syntax::is_identifier(p)) {
        Value inner = compile_pattern(p, s, k, f);
        if (inner.failed()) return inner;
        return if_form(call("list?", {s}), inner, f);
    }
    Value t = Value::fixnum(static_cast<std::int64_t>(pair_count(tail)));
    std::vector<Value> vars = pattern_variables(p);
    std::vector<Value> accs;
    for (std::size_t i = 0; i < vars.size(); ++i) accs.push_back(gensym("acc"));
    Value loop = gensym("loop");
    Value rest = gensym("rest");
    Value count = gensym("count");
    Value elem = gensym("elem");
    std::vector<Value> inits{list({rest, s}), list({count, call("-", {call("%improper-length", {s}), t})})};
    std::vector<Value> finals;
    std::vector<Value> again{loop, call("cdr", {rest}), call("-", {count, Value::fixnum(1)})};
    for (std::size_t i = 0; i < vars.size(); ++i) {
        inits.push_back(list({accs[i], list({kw("quote"), kNil})}));
        finals.push_back(list({vars[i], call("reverse", {accs[i]})}));
        again.push_back(call("cons", {vars[i], accs[i]}));
    }
    Value tail_code = compile_pattern(tail, rest, k, f);
    if (tail_code.failed()) return tail_code;
    Value element_code = compile_pattern(p, elem, list_of(again), f);
    if (element_code.failed()) return element_code;
    Value body = if_form(call("<=", {count, Value::fixnum(0)}), list({kw("let"), list_of(finals), tail_code}),
                         let1(elem, call("car", {rest}), element_code));
    Value looped = list({kw("let"), loop, list_of(inits), body});
    return if_form(call(">=", {call("%improper-length", {s}), t}), looped, f);
}

Value compile_match(Value subject_expr, const std::vector<Value>& clauses) {
    Value s = gensym("subject");
    Value code = call("%match-error", {s});
    for (std::size_t i = clauses.size(); i > 0; --i) {
        Value clause = clauses[i - 1];
        if (!clause.is_pair()) return bad("bad match clause", clause);
        Value body = cdr(clause) == kNil ? list({list({kw("if"), kFalse, kFalse})}) : cdr(clause);
        Value next = gensym("next");
        Value clause_code = compile_pattern(car(clause), s, cons(kw("let"), cons(kNil, body)), list({next}));
        if (clause_code.failed()) return clause_code;
        code = let1(next, list({kw("lambda"), kNil, code}), clause_code);
    }
    return let1(s, subject_expr, code);
}

namespace {

Value match_form(compile::Compiler&, Value form) {
    auto e = Value::list_to_vec(form);
    if (!e || e->size() < 2) return bad("bad match", form);
    return compile_match((*e)[1], std::vector<Value>(e->begin() + 2, e->end()));
}

Value match_lambda(compile::Compiler&, Value form) {
    auto e = Value::list_to_vec(form);
    if (!e) return bad("bad match-lambda", form);
    Value arg = gensym("arg");
    Value body = compile_match(arg, std::vector<Value>(e->begin() + 1, e->end()));
    if (body.failed()) return body;
    return list({kw("lambda"), list({arg}), body});
}

Value match_lambda_star(compile::Compiler&, Value form) {
    auto e = Value::list_to_vec(form);
    if (!e) return bad("bad match-lambda*", form);
    Value args = gensym("args");
    Value body = compile_match(args, std::vector<Value>(e->begin() + 1, e->end()));
    if (body.failed()) return body;
    return list({kw("lambda"), args, body});
}

Value match_let(compile::Compiler&, Value form) {
    auto e = Value::list_to_vec(form);
    if (!e || e->size() < 3) return bad("bad match-let", form);
    Value code = cons(kw("let"), cons(kNil, Value::list(e->data() + 2, e->size() - 2)));
    auto bindings = Value::list_to_vec((*e)[1]);
    if (!bindings) return code;
    for (std::size_t i = bindings->size(); i > 0; --i) {
        Value b = (*bindings)[i - 1];
        auto parts = Value::list_to_vec(b);
        if (!parts || parts->size() != 2) return bad("bad match-let binding", b);
        code = compile_match((*parts)[1], {list({(*parts)[0], code})});
        if (code.failed()) return code;
    }
    return code;
}

Value prim_match_error(const Value* a, std::size_t) {
    error::set_pending(intern("match-error"), list({Value::str("match"), Value::str("no matching pattern"), a[0]}));
    return kThrown;
}

Value prim_improper_length(const Value* a, std::size_t) {
    constexpr std::int64_t LIMIT = 100000000;
    std::int64_t n = 0;
    for (Value l = a[0]; l.is_pair(); l = cdr(l))
        if (++n > LIMIT) return Value::fixnum(-1);
    return Value::fixnum(n);
}

} // namespace

void install() {
    compile::defrewrite("match", match_form);
    compile::defrewrite("match-lambda", match_lambda);
    compile::defrewrite("match-lambda*", match_lambda_star);
    compile::defrewrite("match-let", match_let);
    compile::defrewrite("match-let*", match_let);
    module::defprim("%match-error", 1, 0, false, prim_match_error);
    module::defprim("%improper-length", 1, 0, false, prim_improper_length);
}

} // namespace kestrun_scheme::matcher

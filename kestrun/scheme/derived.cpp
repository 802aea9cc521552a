#include "scheme/derived.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scheme/compile.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/reader.hpp"
#include "scheme/syntax.hpp"

namespace kestrun_scheme::derived {

using namespace value;

namespace {

Value kw(std::string_view name) { return syntax::core_ident(name); }
Value proc(std::string_view name) { return module::core_ref(name); }
Value list(std::initializer_list<Value> items) { return Value::list(items); }
Value list_of(const std::vector<Value>& items) { return Value::list(items.data(), items.size()); }
Value quoted(Value x) { return list({kw("quote"), x}); }
Value unspecified_form() { return list({kw("if"), kFalse, kFalse}); }

Value strip_if_needed(Value v) { return syntax::contains_ident(v) ? syntax::strip_syntax(v) : v; }

error::Thrown bad(std::string_view message, Value form) {
    return error::syntax_violation(kFalse, message, strip_if_needed(form), kFalse);
}

bool is_marker(Value x, std::string_view name) {
    return syntax::is_identifier(x) && symbol_name(syntax::ident_symbol(x)) == name;
}

// The elements of a list that must be proper; none with "malformed form".
std::optional<std::vector<Value>> elements(Value l) {
    auto e = Value::list_to_vec(l);
    if (!e) bad("malformed form", l);
    return e;
}

Value tail_after(const std::vector<Value>& e, std::size_t from) {
    return from >= e.size() ? kNil : Value::list(e.data() + from, e.size() - from);
}

// ---- simple forms ----

Value begin_deprecated(compile::Compiler&, Value form) { return cons(kw("begin"), cdr(form)); }

Value debug_set(compile::Compiler&, Value) { return unspecified_form(); }

Value read_set(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() != 3) return bad("bad read-set!", form);
    Value options = proc("read-options");
    return list({options, list({proc("append"), list({options}), list({proc("list"), quoted((*e)[1]), (*e)[2]})})});
}

Value define_once(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() != 3) return bad("bad define-once", form);
    Value name = (*e)[1];
    return list({kw("define"), name,
                 list({kw("if"), list({proc("defined?"), quoted(name)}), name, (*e)[2]})});
}

Value receive(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 3) return bad("bad receive", form);
    return call_with_values_form((*e)[2], (*e)[1], tail_after(*e, 3));
}

Value let_escape(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 2) return bad("bad let-escape-continuation", form);
    return list({proc("call/ec"), cons(kw("lambda"), cons(list({(*e)[1]}), tail_after(*e, 2)))});
}

Value false_if_exception(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 1) return bad("bad false-if-exception", form);
    return list({proc("catch"), kTrue, list({kw("lambda"), kNil, (*e)[1]}),
                 list({kw("lambda"), gensym("args"), kFalse})});
}

Value let_optional(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 2) return bad("bad let-optional", form);
    auto bindings = elements((*e)[2]);
    if (!bindings) return kThrown;
    Value formals = cons(intern_keyword(intern("optional")), (*e)[2]);
    return list({proc("apply"), cons(kw("lambda*"), cons(formals, tail_after(*e, 3))), (*e)[1]});
}

Value let_keywords(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 3) return bad("bad let-keywords", form);
    auto bindings = elements((*e)[3]);
    if (!bindings) return kThrown;
    std::vector<Value> formals{intern_keyword(intern("key"))};
    formals.insert(formals.end(), bindings->begin(), bindings->end());
    if ((*e)[2] != kFalse) formals.push_back(intern_keyword(intern("allow-other-keys")));
    return list({proc("apply"), cons(kw("lambda*"), cons(list_of(formals), tail_after(*e, 4))), (*e)[1]});
}

// ---- binding forms ----

Value let_values(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 2) return bad("bad let-values", form);
    auto bindings = elements((*e)[1]);
    if (!bindings) return kThrown;
    Value inner = let_body_form(tail_after(*e, 2));
    for (auto it = bindings->rbegin(); it != bindings->rend(); ++it) {
        auto b = elements(*it);
        if (!b) return kThrown;
        if (b->size() != 2) return bad("bad let-values binding", *it);
        inner = call_with_values_form((*b)[1], (*b)[0], list({inner}));
    }
    return inner;
}

Value define_values(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() != 3) return bad("bad define-values", form);
    std::vector<Value> vars;
    Value f = (*e)[1];
    for (; f.is_pair(); f = cdr(f)) vars.push_back(car(f));
    std::optional<Value> rest;
    if (f != kNil) rest = f;
    std::vector<Value> defs{kw("begin")};
    std::vector<Value> temps;
    std::vector<Value> sets;
    for (Value v : vars) {
        Value t = gensym("v");
        defs.push_back(list({kw("define"), v, kFalse}));
        temps.push_back(t);
        sets.push_back(list({kw("set!"), v, t}));
    }
    Value rest_temp = kNil;
    if (rest) {
        rest_temp = gensym("rest");
        defs.push_back(list({kw("define"), *rest, kFalse}));
        sets.push_back(list({kw("set!"), *rest, rest_temp}));
    }
    Value formals = Value::list_with_tail(temps.data(), temps.size(), rest_temp);
    defs.push_back(call_with_values_form((*e)[2], formals, list_of(sets)));
    return list_of(defs);
}

Value with_fluids(compile::Compiler&, Value form) { return with_fluids_form(form, "with-fluids"); }
Value parameterize(compile::Compiler&, Value form) { return with_fluids_form(form, "parameterize"); }

Value with_syntax(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 2) return bad("bad with-syntax", form);
    auto bindings = elements((*e)[1]);
    if (!bindings) return kThrown;
    std::vector<Value> patterns;
    std::vector<Value> exprs{proc("list")};
    for (Value b : *bindings) {
        auto parts = elements(b);
        if (!parts) return kThrown;
        if (parts->size() != 2) return bad("bad with-syntax binding", b);
        patterns.push_back((*parts)[0]);
        exprs.push_back((*parts)[1]);
    }
    return list({kw("syntax-case"), list_of(exprs), kNil, list({list_of(patterns), let_body_form(tail_after(*e, 2))})});
}

Value and_let_star(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 1) return bad("bad and-let*", form);
    auto clauses = elements((*e)[1]);
    if (!clauses) return kThrown;
    bool has_body = e->size() > 2;
    Value tail = has_body ? cons(kw("begin"), tail_after(*e, 2)) : kTrue;
    for (std::size_t i = clauses->size(); i > 0; --i) {
        Value c = (*clauses)[i - 1];
        bool last_without_body = !has_body && i == clauses->size();
        if (syntax::is_identifier(c)) {
            tail = last_without_body ? c : list({kw("if"), c, tail, kFalse});
            continue;
        }
        auto parts = Value::list_to_vec(c);
        if (!parts) return bad("malformed form", c);
        if (parts->size() == 1) {
            Value x = (*parts)[0];
            tail = last_without_body ? x : list({kw("if"), x, tail, kFalse});
        } else if (parts->size() == 2) {
            Value v = (*parts)[0];
            Value binding = list({list({v, (*parts)[1]})});
            tail = list({kw("let"), binding, last_without_body ? v : list({kw("if"), v, tail, kFalse})});
        } else {
            return bad("bad and-let* clause", c);
        }
    }
    return tail;
}

Value cut(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 1) return bad("bad cut", form);
    std::vector<Value> slots;
    std::vector<Value> call;
    std::optional<Value> rest;
    for (std::size_t i = 1; i < e->size(); ++i) {
        Value item = (*e)[i];
        if (is_marker(item, "<>")) {
            Value s = gensym("slot");
            slots.push_back(s);
            call.push_back(s);
        } else if (is_marker(item, "<...>")) {
            rest = gensym("rest");
        } else {
            call.push_back(item);
        }
    }
    if (!rest) return list({kw("lambda"), list_of(slots), list_of(call)});
    call.insert(call.begin(), proc("apply"));
    call.push_back(*rest);
    return list({kw("lambda"), Value::list_with_tail(slots.data(), slots.size(), *rest), list_of(call)});
}

// ---- conditionals and loops ----

Value case_form(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 1) return bad("bad case", form);
    Value g = gensym("case");
    Value tail = unspecified_form();
    for (std::size_t i = e->size(); i > 2; --i) {
        Value clause = (*e)[i - 1];
        auto c = elements(clause);
        if (!c) return kThrown;
        if (c->empty()) return bad("bad case clause", clause);
        Value body = c->size() == 3 && is_marker((*c)[1], "=>") ? list({(*c)[2], g})
                                                                 : let_body_form(tail_after(*c, 1));
        if (is_marker((*c)[0], "else")) tail = body;
        else tail = list({kw("if"), list({proc("memv"), g, quoted((*c)[0])}), body, tail});
    }
    return list({kw("let"), list({list({g, (*e)[1]})}), tail});
}

Value cond_form(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    Value tail = unspecified_form();
    for (std::size_t i = e->size(); i > 1; --i) {
        Value clause = (*e)[i - 1];
        auto c = elements(clause);
        if (!c) return kThrown;
        if (c->empty()) return bad("bad cond clause", clause);
        if (is_marker((*c)[0], "else")) {
            tail = let_body_form(tail_after(*c, 1));
        } else if (c->size() == 1) {
            tail = list({kw("or"), (*c)[0], tail});
        } else if (c->size() == 3 && is_marker((*c)[1], "=>")) {
            Value g = gensym("cond");
            tail = list({kw("let"), list({list({g, (*c)[0]})}), list({kw("if"), g, list({(*c)[2], g}), tail})});
        } else {
            tail = list({kw("if"), (*c)[0], let_body_form(tail_after(*c, 1)), tail});
        }
    }
    return tail;
}

Value do_form(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() <= 2) return bad("bad do", form);
    Value loop = gensym("do");
    auto specs = elements((*e)[1]);
    if (!specs) return kThrown;
    std::vector<Value> bindings;
    std::vector<Value> steps{loop};
    for (Value s : *specs) {
        auto parts = elements(s);
        if (!parts) return kThrown;
        if (parts->size() < 2) return bad("bad do binding", s);
        bindings.push_back(list({(*parts)[0], (*parts)[1]}));
        steps.push_back(parts->size() != 2 ? (*parts)[2] : (*parts)[0]);
    }
    auto test = elements((*e)[2]);
    if (!test) return kThrown;
    if (test->empty()) return bad("bad do test", form);
    std::vector<Value> body{kw("begin")};
    for (std::size_t i = 3; i < e->size(); ++i) body.push_back((*e)[i]);
    body.push_back(list_of(steps));
    return list({kw("let"), loop, list_of(bindings),
                 list({kw("if"), (*test)[0], cons(kw("begin"), tail_after(*test, 1)), list_of(body)})});
}

Value while_form(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() < 2) return bad("bad while", form);
    Value escape = gensym("escape");
    Value loop = gensym("while");
    Value args = intern("args");
    Value brk = list({kw("lambda"), args,
                      list({proc("apply"), escape,
                            list({kw("if"), list({proc("null?"), args}), quoted(list({kTrue})), args})})});
    Value then = list({loop});
    if (e->size() > 2) {
        Value pass = list({proc("call/ec"), cons(kw("lambda"), cons(list({intern("continue")}), tail_after(*e, 2)))});
        then = list({kw("begin"), pass, list({loop})});
    }
    Value named = list({kw("let"), loop, kNil, list({kw("if"), (*e)[1], then, kFalse})});
    return list({proc("call/ec"),
                 list({kw("lambda"), list({escape}), list({kw("let"), list({list({intern("break"), brk})}), named})})});
}

// ---- records ----

Value define_record_type(compile::Compiler&, Value form) {
    auto e = elements(form);
    if (!e) return kThrown;
    if (e->size() < 4) return bad("bad define-record-type", form);
    Value type = (*e)[1].is_pair() ? car((*e)[1]) : (*e)[1];
    struct Field {
        Value name;
        std::optional<Value> accessor;
        std::optional<Value> modifier;
    };
    std::vector<Field> fields;
    for (std::size_t i = 4; i < e->size(); ++i) {
        Value f = (*e)[i];
        if (syntax::is_identifier(f)) {
            fields.push_back({f, std::nullopt, std::nullopt});
            continue;
        }
        auto parts = elements(f);
        if (!parts) return kThrown;
        // An empty field specification names nothing.
        if (parts->empty()) return bad("bad define-record-type field", f);
        Field field{(*parts)[0], std::nullopt, std::nullopt};
        if (parts->size() > 1) field.accessor = (*parts)[1];
        if (parts->size() > 2) field.modifier = (*parts)[2];
        fields.push_back(field);
    }
    std::vector<Value> names;
    for (const Field& f : fields) names.push_back(f.name);
    std::vector<Value> defs{kw("begin")};
    defs.push_back(list({kw("define"), type, list({proc("make-record-type"), quoted(type), quoted(list_of(names))})}));
    Value ctor = (*e)[2];
    if (ctor.is_pair())
        defs.push_back(list({kw("define"), car(ctor), list({proc("record-constructor"), type, quoted(cdr(ctor))})}));
    else if (syntax::is_identifier(ctor))
        defs.push_back(list({kw("define"), ctor, list({proc("record-constructor"), type})}));
    Value pred = (*e)[3];
    if (syntax::is_identifier(pred)) defs.push_back(list({kw("define"), pred, list({proc("record-predicate"), type})}));
    for (const Field& f : fields) {
        if (f.accessor)
            defs.push_back(
                list({kw("define"), *f.accessor, list({proc("record-accessor"), type, quoted(f.name)})}));
        if (f.modifier)
            defs.push_back(
                list({kw("define"), *f.modifier, list({proc("record-modifier"), type, quoted(f.name)})}));
    }
    return list_of(defs);
}

// ---- include ----

Value include_path(const std::string& path) {
    Value port = port::open_input_file(path);
    if (port.failed()) return port;
    std::vector<Value> data{kw("begin")};
    while (true) {
        Value d = reader::read(port);
        if (d.failed()) {
            port::as_port(port)->close();
            return d;
        }
        if (d == kEof) break;
        data.push_back(d);
    }
    port::as_port(port)->close();
    return list_of(data);
}

Value include(compile::Compiler&, Value form) {
    Value name = include_file_name(form);
    if (name.failed()) return name;
    std::string text = *Value::as_string(name);
    std::filesystem::path path(text);
    if (path.is_absolute()) return include_path(text);
    std::optional<reader::SourceLoc> loc = reader::source_location(car(cdr(form)));
    if (!loc) loc = reader::source_location(form);
    std::optional<std::string> file;
    if (loc) file = Value::as_string(loc->file);
    if (!file)
        return error::misc("include", "attempt to include relative file name but could not determine base dir", {});
    std::filesystem::path base = std::filesystem::path(*file).parent_path();
    return include_path((base / path).string());
}

Value include_from_path(compile::Compiler& c, Value form) {
    Value name = include_file_name(form);
    if (name.failed()) return name;
    auto found = eval::search_load_path(*Value::as_string(name));
    if (!found)
        return error::syntax_violation(intern("include-from-path"), "file not found in path", strip_if_needed(form),
                                       strip_if_needed(car(cdr(form))));
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(*found, ec);
    std::string path = ec ? *found : canonical.string();
    return include(c, list({car(form), Value::str(path)}));
}

} // namespace

Value call_with_values_form(Value expr, Value formals, Value body) {
    return list({proc("call-with-values"), list({kw("lambda"), kNil, expr}), cons(kw("lambda"), cons(formals, body))});
}

Value thunk_form(Value body) { return cons(kw("lambda"), cons(kNil, body)); }

Value let_body_form(Value body) { return cons(kw("let"), cons(kNil, body)); }

Value with_fluids_form(Value form, std::string_view keyword) {
    auto e = elements(form);
    if (!e) return kThrown;
    std::string name(keyword);
    if (e->size() <= 2) return bad("bad " + name, form);
    auto bindings = elements((*e)[1]);
    if (!bindings) return kThrown;
    std::vector<Value> fluids{proc("list")};
    std::vector<Value> values{proc("list")};
    for (Value b : *bindings) {
        auto parts = elements(b);
        if (!parts) return kThrown;
        if (parts->size() != 2) return bad("bad " + name + " binding", b);
        fluids.push_back((*parts)[0]);
        values.push_back((*parts)[1]);
    }
    return list({proc("with-fluids*"), list_of(fluids), list_of(values), thunk_form(tail_after(*e, 2))});
}

Value include_file_name(Value form) {
    auto e = Value::list_to_vec(form);
    if (!e || e->size() != 2) return bad("source expression failed to match any pattern", form);
    Value name = strip_if_needed((*e)[1]);
    if (!Value::as_string(name))
        return error::misc("string->utf8", "Wrong type argument in position ~A (expecting ~A): ~S",
                           {Value::fixnum(1), Value::str("string"), name});
    return name;
}

void install() {
    using compile::defrewrite;
    defrewrite("cond", cond_form);
    defrewrite("case", case_form);
    defrewrite("do", do_form);
    defrewrite("receive", receive);
    defrewrite("let-values", let_values);
    defrewrite("let*-values", let_values);
    defrewrite("define-values", define_values);
    defrewrite("parameterize", parameterize);
    defrewrite("with-fluids", with_fluids);
    defrewrite("and-let*", and_let_star);
    defrewrite("while", while_form);
    defrewrite("cut", cut);
    defrewrite("cute", cut);
    defrewrite("false-if-exception", false_if_exception);
    defrewrite("include", include);
    defrewrite("include-from-path", include_from_path);
    defrewrite("with-syntax", with_syntax);
    defrewrite("define-record-type", define_record_type);
    defrewrite("define-once", define_once);
    defrewrite("let-escape-continuation", let_escape);
    defrewrite("let/ec", let_escape);
    defrewrite("begin-deprecated", begin_deprecated);
    defrewrite("debug-set!", debug_set);
    defrewrite("read-set!", read_set);
    defrewrite("print-set!", debug_set);
    defrewrite("let-keywords", let_keywords);
    defrewrite("let-keywords*", let_keywords);
    defrewrite("let-optional", let_optional);
    defrewrite("let-optional*", let_optional);
}

} // namespace kestrun_scheme::derived

#include "scheme/prims/control.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include "scheme/compile.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/heap.hpp"
#include "scheme/kos.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/prims.hpp"
#include "scheme/printer.hpp"
#include "scheme/reader.hpp"

namespace kestrun_scheme::prims::control {

using namespace value;

thread_local std::int64_t ESCAPE_COUNTER = 0;

namespace {

std::unordered_map<std::uint64_t, Value>& closure_properties() {
    thread_local std::unordered_map<std::uint64_t, Value> t;
    return t;
}

std::unordered_map<std::uint64_t, Value>& object_properties() {
    thread_local std::unordered_map<std::uint64_t, Value> t;
    return t;
}

bool absent(const Value* a, std::size_t n, std::size_t i) { return n <= i || a[i] == kUndefined; }

std::vector<Value> list_items(Value l) {
    std::vector<Value> out;
    for (; l.is_pair(); l = cdr(l)) out.push_back(car(l));
    return out;
}

struct Arity {
    std::uint32_t required;
    std::uint32_t optional;
    bool rest;
};

std::optional<Arity> arity_of(Value v) {
    while (true) {
        switch (v.type_code()) {
        case CLOSURE: {
            compile::Lambda* L = v.as<Closure>()->lambda;
            return Arity{L->required_count, L->optional_count, L->rest != nullptr || L->key_seen};
        }
        case PRIMITIVE: {
            Primitive* p = v.as<Primitive>();
            return Arity{p->required, p->optional, p->rest};
        }
        case FOREIGN: {
            if (auto* pws = as_foreign<ProcedureWithSetter>(v)) {
                v = pws->procedure;
                continue;
            }
            if (v.as<Foreign>()->object()->is_procedure()) return Arity{0, 0, true};
            return std::nullopt;
        }
        default: return std::nullopt;
        }
    }
}

Value assq_ref(Value alist, Value key, bool& found) {
    for (; alist.is_pair(); alist = cdr(alist)) {
        Value e = car(alist);
        if (e.is_pair() && car(e) == key) {
            found = true;
            return e;
        }
    }
    found = false;
    return kFalse;
}

Value sym_escape() { return KESTRUN_SYM("%escape"); }

} // namespace

// ---- procedure objects ----

std::optional<Value> CaseLambda::apply(Value self, const Value* args, std::size_t n) {
    for (Value c : clauses) {
        if (c.type_code() != CLOSURE) continue;
        auto ar = arity_of(c);
        if (ar->rest ? n >= ar->required : (n >= ar->required && n <= ar->required + ar->optional))
            return eval::apply(c, args, n);
    }
    return error::wrong_num_args(self);
}

std::optional<Value> ProcedureWithSetter::apply(Value, const Value* args, std::size_t n) {
    return eval::apply(procedure, args, n);
}

std::optional<Value> Continuation::apply(Value, const Value* args, std::size_t n) {
    error::set_pending(sym_escape(), cons(Value::integer(id), Value::list(args, n)));
    return kThrown;
}

std::optional<Value> Parameter::apply(Value, const Value* args, std::size_t n) {
    if (n == 0) return value;
    if (n == 1) {
        value = args[0];
        return kUnspecified;
    }
    return error::misc("parameter", "too many arguments", {});
}

Value procedure_name(Value v) {
    while (auto* pws = as_foreign<ProcedureWithSetter>(v)) v = pws->procedure;
    if (auto* nf = as_native(v)) return intern(nf->name);
    switch (v.type_code()) {
    case PRIMITIVE: return intern(v.as<Primitive>()->name_text());
    case CLOSURE: {
        auto& t = closure_properties();
        auto it = t.find(v.bits);
        if (it != t.end()) {
            bool found;
            Value e = assq_ref(it->second, intern("name"), found);
            if (found && cdr(e) != kFalse) return cdr(e);
        }
        return v.as<Closure>()->lambda->name;
    }
    default: return kFalse;
    }
}

Value procedure_property(Value v, Value key) {
    while (auto* pws = as_foreign<ProcedureWithSetter>(v)) v = pws->procedure;
    if (key == intern("name")) return procedure_name(v);
    Value list = kNil;
    if (v.type_code() == PRIMITIVE) {
        list = v.as<Primitive>()->properties;
    } else if (v.type_code() == CLOSURE) {
        auto& t = closure_properties();
        auto it = t.find(v.bits);
        if (it != t.end()) list = it->second;
        if (key == intern("documentation")) {
            bool found;
            Value e = assq_ref(list, key, found);
            if (found && cdr(e) != kFalse) return cdr(e);
            return v.as<Closure>()->lambda->docstring;
        }
    } else {
        return kFalse;
    }
    bool found;
    Value e = assq_ref(list, key, found);
    return found ? cdr(e) : kFalse;
}

bool set_procedure_property(Value v0, Value key, Value value) {
    Value v = v0;
    if (auto* pws = as_foreign<ProcedureWithSetter>(v)) v = pws->procedure;
    Value* slot = nullptr;
    if (v.type_code() == PRIMITIVE) {
        slot = &v.as<Primitive>()->properties;
    } else if (v.type_code() == CLOSURE) {
        auto& t = closure_properties();
        slot = &t.try_emplace(v.bits, kNil).first->second;
    } else {
        error::wrong_type("set-procedure-property!", 1, v0);
        return false;
    }
    bool found;
    Value e = assq_ref(*slot, key, found);
    if (found) pair_of(e)->cdr = value;
    else *slot = cons(cons(key, value), *slot);
    return true;
}

Value object_property(Value object, Value key) {
    auto& t = object_properties();
    auto it = t.find(object.bits);
    if (it == t.end()) return kFalse;
    bool found;
    Value e = assq_ref(it->second, key, found);
    return found ? cdr(e) : kFalse;
}

void set_object_property(Value object, Value key, Value value) {
    auto& t = object_properties();
    Value& list = t.try_emplace(object.bits, kNil).first->second;
    bool found;
    Value e = assq_ref(list, key, found);
    if (found) pair_of(e)->cdr = value;
    else list = cons(cons(key, value), list);
}

Value make_procedure_with_setter(Value procedure, Value setter) {
    return make_foreign<ProcedureWithSetter>(procedure, setter);
}

namespace {

Value prim_procedurep(const Value* a, std::size_t) { return Value::boolean(Value::is_procedure(a[0])); }
Value prim_thunkp(const Value* a, std::size_t) {
    auto ar = arity_of(a[0]);
    return Value::boolean(ar && ar->required == 0);
}
Value prim_procedure_name(const Value* a, std::size_t) { return procedure_name(a[0]); }
Value prim_procedure_property(const Value* a, std::size_t) { return procedure_property(a[0], a[1]); }
Value prim_set_procedure_property(const Value* a, std::size_t) {
    return set_procedure_property(a[0], a[1], a[2]) ? kUnspecified : kThrown;
}
Value prim_procedure_properties(const Value* a, std::size_t) {
    if (a[0].type_code() == PRIMITIVE) return a[0].as<Primitive>()->properties;
    if (a[0].type_code() == CLOSURE) {
        auto& t = closure_properties();
        auto it = t.find(a[0].bits);
        return it == t.end() ? kNil : it->second;
    }
    return kNil;
}
Value prim_set_procedure_properties(const Value* a, std::size_t) {
    if (a[0].type_code() == PRIMITIVE) a[0].as<Primitive>()->properties = a[1];
    else if (a[0].type_code() == CLOSURE) closure_properties()[a[0].bits] = a[1];
    return kUnspecified;
}
Value prim_procedure_documentation(const Value* a, std::size_t) {
    return procedure_property(a[0], intern("documentation"));
}
Value prim_procedure_source(const Value*, std::size_t) { return kFalse; }
Value prim_procedure_minimum_arity(const Value* a, std::size_t) {
    auto ar = arity_of(a[0]);
    if (!ar) return kFalse;
    return Value::list({Value::fixnum(ar->required), Value::fixnum(ar->optional), Value::boolean(ar->rest)});
}
Value prim_make_procedure_with_setter(const Value* a, std::size_t) { return make_procedure_with_setter(a[0], a[1]); }
Value prim_procedure_with_setterp(const Value* a, std::size_t) {
    return Value::boolean(as_foreign<ProcedureWithSetter>(a[0]) != nullptr);
}
Value prim_procedure(const Value* a, std::size_t) {
    auto* p = as_foreign<ProcedureWithSetter>(a[0]);
    if (p == nullptr) return error::wrong_type("procedure", 1, a[0]);
    return p->procedure;
}
Value prim_setter(const Value* a, std::size_t) {
    if (auto* p = as_foreign<ProcedureWithSetter>(a[0])) return p->setter;
    if (auto* g = kos::as_generic(a[0]); g != nullptr && g->setter != kFalse) return g->setter;
    if (a[0].type_code() == PRIMITIVE) {
        static const std::pair<const char*, const char*> TABLE[] = {
            {"car", "set-car!"}, {"cdr", "set-cdr!"}, {"hash-ref", "hash-set!"}, {"hashq-ref", "hashq-set!"},
            {"hashv-ref", "hashv-set!"}, {"fluid-ref", "fluid-set!"}, {"vector-ref", "vector-set!"},
            {"string-ref", "string-set!"}, {"variable-ref", "variable-set!"},
            {"object-property", "set-object-property!"}, {"procedure-property", "set-procedure-property!"}};
        std::string_view name = a[0].as<Primitive>()->name_text();
        for (auto& [getter, setter] : TABLE)
            if (name == getter) return module::core_ref(setter);
    }
    return error::wrong_type_expecting("setter", 1, "procedure with setter", a[0]);
}
Value prim_case_lambda(const Value* a, std::size_t n) {
    Value v = make_foreign<CaseLambda>();
    as_foreign<CaseLambda>(v)->clauses.assign(a, a + n);
    return v;
}
Value prim_object_property(const Value* a, std::size_t) { return object_property(a[0], a[1]); }
Value prim_set_object_property(const Value* a, std::size_t) {
    set_object_property(a[0], a[1], a[2]);
    return a[2];
}
Value prim_object_properties(const Value* a, std::size_t) {
    auto& t = object_properties();
    auto it = t.find(a[0].bits);
    return it == t.end() ? kNil : it->second;
}
Value prim_set_object_properties(const Value* a, std::size_t) {
    object_properties()[a[0].bits] = a[1];
    return a[1];
}
Value prim_make_object_property(const Value*, std::size_t) {
    auto table = std::make_shared<std::unordered_map<std::uint64_t, Value>>();
    Value getter = make_native("object-property-getter", [table](const Value* a, std::size_t n) -> Value {
        if (n != 1) return error::misc("object-property", "expected one argument", {});
        auto it = table->find(a[0].bits);
        return it == table->end() ? kFalse : it->second;
    });
    Value setter = make_native("object-property-setter", [table](const Value* a, std::size_t n) -> Value {
        if (n != 2) return error::misc("object-property", "expected two arguments", {});
        (*table)[a[0].bits] = a[1];
        return a[1];
    });
    return make_procedure_with_setter(getter, setter);
}

// ---- module forms ----

void export_names(Value m, Value names) {
    for (Value l = names; l.is_pair(); l = cdr(l)) {
        Value e = car(l);
        module::module_export(m, e.is_pair() ? car(e) : e, e.is_pair() ? cdr(e) : e);
    }
}

bool re_export_names(Value m, Value names) {
    module::Module* mod = module::as_module(m);
    for (Value l = names; l.is_pair(); l = cdr(l)) {
        Value e = car(l);
        Value local = e.is_pair() ? car(e) : e;
        Value exported = e.is_pair() ? cdr(e) : e;
        Value var = module::module_variable(m, local);
        if (var == kFalse) {
            error::misc("re-export", "Undefined variable: ~S", {local});
            return false;
        }
        if (mod->public_interface != kFalse && mod->public_interface != m)
            module::module_add(mod->public_interface, exported, var);
    }
    return true;
}

Value prim_define_module(const Value* a, std::size_t) {
    if (!a[0].is_pair()) return error::syntax_violation(kFalse, "bad define-module", a[0], kFalse);
    Value m = module::define_module(car(a[0]));
    module::set_current_module(m);
    auto opts = Value::list_to_vec(cdr(a[0]));
    if (!opts) return m;
    std::vector<Value>& o = *opts;
    std::size_t i = 0;
    while (i < o.size()) {
        Value k = o[i];
        Value value = i + 1 < o.size() ? o[i + 1] : kNil;
        if (!is_keyword(k)) {
            i += 2;
            continue;
        }
        std::string_view name = symbol_name(keyword_symbol(k));
        if (name == "pure" || name == "no-backtrace") {
            i += 1;
        } else if (name == "export" || name == "replace" || name == "export-syntax" || name == "replace-syntax") {
            export_names(m, value);
            i += 2;
        } else if (name == "re-export" || name == "re-export-syntax" || name == "re-export-and-replace") {
            if (!re_export_names(m, value)) return kThrown;
            i += 2;
        } else if (name == "use-module") {
            if (module::use_module_spec(m, value).failed()) return kThrown;
            i += 2;
        } else if (name == "autoload") {
            if (module::use_module_spec(m, value).failed()) return kThrown;
            i += 3;
        } else {
            i += 2;
        }
    }
    return m;
}

Value prim_use_modules(const Value* a, std::size_t) {
    Value m = module::current_module();
    for (Value l = a[1]; l.is_pair(); l = cdr(l))
        if (module::use_module_spec(m, car(l)).failed()) return kThrown;
    return kUnspecified;
}

Value prim_export(const Value* a, std::size_t) {
    export_names(module::current_module(), a[1]);
    return kUnspecified;
}

Value prim_re_export(const Value* a, std::size_t) {
    return re_export_names(module::current_module(), a[1]) ? kUnspecified : kThrown;
}

Value prim_module_ref(const Value* a, std::size_t) {
    Value m = module::resolve_module(a[0]);
    if (m.failed()) return m;
    module::Module* mod = module::as_module(m);
    Value first = (a[2] != kFalse && mod->public_interface != kFalse) ? mod->public_interface : m;
    Value var = module::module_variable(first, a[1]);
    if (var != kFalse && var.as<Variable>()->value != kUndefined) return var.as<Variable>()->value;
    var = module::module_variable(m, a[1]);
    if (var != kFalse && var.as<Variable>()->value != kUndefined) return var.as<Variable>()->value;
    return error::unbound_variable(a[1]);
}

// ---- core utilities ----

Value prim_values(const Value* a, std::size_t n) {
    if (n == 1) return a[0];
    return make_values(a, n);
}

Value apply_values(Value consumer, Value v) {
    if (v.type_code() == VALUES) {
        Values* vs = v.as<Values>();
        return eval::apply(consumer, vs->items, vs->count);
    }
    return eval::apply(consumer, &v, 1);
}

Value prim_call_with_values(const Value* a, std::size_t) {
    Value v = eval::apply(a[0], nullptr, 0);
    if (v.failed()) return v;
    return apply_values(a[1], v);
}

Value prim_values_to_list(const Value* a, std::size_t) {
    if (a[0].type_code() == VALUES) return Value::list(a[0].as<Values>()->items, a[0].as<Values>()->count);
    return Value::list({a[0]});
}

template <int Kind> Value equivalence(const Value* a, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; ++i) {
        bool same = Kind == 0 ? a[i] == a[i + 1] : Kind == 1 ? eqv(a[i], a[i + 1]) : equal(a[i], a[i + 1]);
        if (!same && Kind == 2) {
            // Programs extend equal? with methods on their own classes.
            auto [handled, r] = kos::dispatch_primitive("equal?", a + i, 2);
            if (handled) {
                if (r.failed()) return r;
                same = r != kFalse;
            }
        }
        if (!same) return kFalse;
    }
    return kTrue;
}
Value prim_eq(const Value* a, std::size_t n) { return equivalence<0>(a, n); }
Value prim_eqv(const Value* a, std::size_t n) { return equivalence<1>(a, n); }
Value prim_equal(const Value* a, std::size_t n) { return equivalence<2>(a, n); }
Value prim_not(const Value* a, std::size_t) { return Value::boolean(a[0] == kFalse); }
Value prim_booleanp(const Value* a, std::size_t) { return Value::boolean(a[0] == kFalse || a[0] == kTrue); }
Value prim_unspecifiedp(const Value* a, std::size_t) { return Value::boolean(a[0] == kUnspecified); }
Value prim_identity(const Value* a, std::size_t) { return a[0]; }
Value prim_noop(const Value* a, std::size_t n) { return n == 0 ? kFalse : a[0]; }

Value prim_make_promise(const Value* a, std::size_t) { return make_foreign<Promise>(a[0]); }
Value prim_force(const Value* a, std::size_t) {
    auto* p = as_foreign<Promise>(a[0]);
    if (p == nullptr) return a[0];
    if (p->value) return *p->value;
    Value v = eval::apply(p->thunk, nullptr, 0);
    if (v.failed()) return v;
    if (p->value) return *p->value;
    p->value = v;
    p->thunk = kFalse;
    return v;
}
Value prim_promisep(const Value* a, std::size_t) { return Value::boolean(as_foreign<Promise>(a[0]) != nullptr); }
Value prim_gc(const Value*, std::size_t) { return kUnspecified; }
Value prim_gc_stats(const Value*, std::size_t) {
    std::uint64_t bytes = heap::allocated_bytes();
    Value n = bytes <= static_cast<std::uint64_t>(Value::FIXNUM_MAX) ? Value::fixnum(static_cast<std::int64_t>(bytes))
                                                                      : Value::integer(static_cast<std::int64_t>(bytes));
    Value zero = Value::fixnum(0);
    return Value::list({cons(intern("gc-time-taken"), zero), cons(intern("heap-size"), n),
                        cons(intern("heap-free-size"), zero), cons(intern("heap-total-allocated"), n),
                        cons(intern("heap-allocated-since-gc"), zero), cons(intern("protected-objects"), zero),
                        cons(intern("gc-times"), zero)});
}
Value prim_object_address(const Value* a, std::size_t) {
    return Value::fixnum(static_cast<std::int64_t>(a[0].bits >> 3));
}
Value prim_object_to_string(const Value* a, std::size_t n) {
    if (absent(a, n, 1)) return Value::str(printer::write_string(a[0]));
    auto text = port::print_with_printer(a[1], a[0]);
    if (!text) return kThrown;
    return Value::str(*text);
}
Value prim_read_hash_extend(const Value* a, std::size_t) {
    if (!a[0].is_char()) return error::wrong_type("read-hash-extend", 1, a[0]);
    reader::update_hash_extension(a[0].char_value(), a[1]);
    return kUnspecified;
}
Value prim_supports_source_properties(const Value* a, std::size_t) {
    return Value::boolean(reader::can_have_location(a[0]));
}
Value prim_source_properties(const Value* a, std::size_t) {
    auto loc = reader::source_location(a[0]);
    if (!loc) return kNil;
    return Value::list({cons(intern("filename"), loc->file), cons(intern("line"), Value::integer(loc->line)),
                        cons(intern("column"), Value::integer(loc->column))});
}
Value prim_source_property(const Value* a, std::size_t) {
    auto loc = reader::source_location(a[0]);
    if (!loc) return kFalse;
    if (a[1] == intern("line")) return Value::integer(loc->line);
    if (a[1] == intern("column")) return Value::integer(loc->column);
    if (a[1] == intern("filename")) return loc->file;
    return kFalse;
}
Value prim_ignore(const Value*, std::size_t) { return kUnspecified; }
Value prim_gettext(const Value* a, std::size_t) { return a[0]; }
Value prim_ngettext(const Value* a, std::size_t) { return a[2] == Value::fixnum(1) ? a[0] : a[1]; }
Value prim_textdomain(const Value*, std::size_t) { return Value::str("virudaza"); }
Value prim_setlocale(const Value*, std::size_t) { return Value::str("C"); }

// ---- control ----

Value prim_throw(const Value* a, std::size_t n) {
    error::set_pending(a[0], Value::list(a + 1, n - 1));
    return kThrown;
}

void cut_loading(std::size_t depth) {
    auto& l = eval::loading();
    if (l.size() > depth) l.resize(depth);
}

} // namespace

Value catch_(Value key, Value thunk, Value handler, std::optional<Value> pre_unwind) {
    std::size_t cd = eval::call_depth();
    std::size_t ld = eval::loading().size();
    Value r = eval::apply(thunk, nullptr, 0);
    if (!r.failed()) return r;
    auto [k, a] = error::pending();
    if (k == sym_escape()) return kThrown;
    if (key != kTrue && k != key) return kThrown;
    std::vector<Value> args{k};
    if (Value::is_list(a)) {
        auto items = list_items(a);
        args.insert(args.end(), items.begin(), items.end());
    }
    if (pre_unwind) {
        Value p = eval::apply(*pre_unwind, args.data(), args.size());
        if (p.failed()) return p;
    }
    eval::unwind_calls(cd);
    cut_loading(ld);
    return eval::apply(handler, args.data(), args.size());
}

namespace {

Value prim_catch(const Value* a, std::size_t n) {
    std::optional<Value> pre;
    if (!absent(a, n, 3)) pre = a[3];
    return catch_(a[0], a[1], a[2], pre);
}

Value prim_with_throw_handler(const Value* a, std::size_t) {
    Value r = eval::apply(a[1], nullptr, 0);
    if (!r.failed()) return r;
    auto [k, args] = error::pending();
    if (k == sym_escape() || (a[0] != kTrue && a[0] != k)) return kThrown;
    std::vector<Value> hargs;
    if (Value::is_list(args)) {
        hargs.push_back(k);
        auto items = list_items(args);
        hargs.insert(hargs.end(), items.begin(), items.end());
    }
    Value h = eval::apply(a[2], hargs.data(), hargs.size());
    if (h.failed()) return h;
    error::set_pending(k, args);
    return kThrown;
}

Value prim_with_exception_handler(const Value* a, std::size_t) {
    std::size_t cd = eval::call_depth();
    Value r = eval::apply(a[1], nullptr, 0);
    if (!r.failed()) return r;
    auto [k, args] = error::pending();
    if (k == sym_escape()) return kThrown;
    eval::unwind_calls(cd);
    Value condition;
    if (k == KESTRUN_SYM("%exception")) {
        if (!args.is_pair()) return error::wrong_type("car", 1, args);
        condition = car(args);
    } else {
        condition = cons(k, args);
    }
    return eval::apply(a[0], &condition, 1);
}

Value prim_raise(const Value* a, std::size_t) {
    error::set_pending(KESTRUN_SYM("%exception"), Value::list({a[0]}));
    return kThrown;
}

Value prim_exception_kind(const Value* a, std::size_t) {
    return a[0].is_pair() ? car(a[0]) : KESTRUN_SYM("%exception");
}
Value prim_exception_args(const Value* a, std::size_t) { return a[0].is_pair() ? cdr(a[0]) : kNil; }

Value prim_error(const Value* a, std::size_t n) {
    if (n == 0) return error::misc("", "?", {});
    std::string msg = "~A";
    for (std::size_t i = 1; i < n; ++i) msg += " ~S";
    return error::misc("", msg, std::vector<Value>(a, a + n));
}

Value prim_scm_error(const Value* a, std::size_t) {
    error::set_pending(a[0], Value::list({a[1], a[2], a[3], a[4]}));
    return kThrown;
}

Value prim_dynamic_wind(const Value* a, std::size_t) {
    Value b = eval::apply(a[0], nullptr, 0);
    if (b.failed()) return b;
    Value r = eval::apply(a[1], nullptr, 0);
    auto saved = error::pending();
    Value after = eval::apply(a[2], nullptr, 0);
    if (after.failed()) return after;
    if (!r.failed()) return r;
    error::set_pending(saved.first, saved.second);
    return kThrown;
}

Value prim_call_cc(const Value* a, std::size_t) {
    std::int64_t id = ++ESCAPE_COUNTER;
    Value k = make_foreign<Continuation>(id);
    std::size_t cd = eval::call_depth();
    Value r = eval::apply(a[0], &k, 1);
    if (!r.failed()) return r;
    auto [key, args] = error::pending();
    if (key != sym_escape() || !args.is_pair() || car(args) != Value::integer(id)) return kThrown;
    eval::unwind_calls(cd);
    Value rest = cdr(args);
    if (!Value::is_list(rest)) return make_values(nullptr, 0);
    auto vals = list_items(rest);
    if (vals.size() == 1) return vals[0];
    return make_values(vals.data(), vals.size());
}

Value prim_make_prompt_tag(const Value*, std::size_t) { return gensym("prompt"); }
Value prim_default_prompt_tag(const Value*, std::size_t) { return intern("%default-prompt"); }

Value prim_call_with_prompt(const Value* a, std::size_t) {
    std::size_t cd = eval::call_depth();
    Value r = eval::apply(a[1], nullptr, 0);
    if (!r.failed()) return r;
    auto [key, args] = error::pending();
    if (key != KESTRUN_SYM("%abort") || !args.is_pair() || car(args) != a[0]) return kThrown;
    eval::unwind_calls(cd);
    Value k = make_native("aborted-continuation", [](const Value*, std::size_t) -> Value {
        return error::misc("", "delimited continuations cannot be re-entered", {});
    });
    std::vector<Value> hargs{k};
    for (Value l = cdr(args); l.is_pair(); l = cdr(l)) hargs.push_back(car(l));
    return eval::apply(a[2], hargs.data(), hargs.size());
}

Value prim_abort_to_prompt(const Value* a, std::size_t n) {
    error::set_pending(KESTRUN_SYM("%abort"), Value::list(a, n));
    return kThrown;
}

Value prim_exit(const Value* a, std::size_t n) {
    port::flush_all();
    error::set_pending(KESTRUN_SYM("quit"), absent(a, n, 0) ? kNil : Value::list({a[0]}));
    return kThrown;
}

Value prim_primitive_exit(const Value* a, std::size_t n) {
    port::flush_all();
    int status = (!absent(a, n, 0) && a[0].is_fixnum()) ? static_cast<int>(a[0].fixnum_value()) : 0;
    std::_Exit(status);
}

// ---- fluids and parameters ----

Value prim_make_fluid(const Value* a, std::size_t n) { return make_foreign<Fluid>(absent(a, n, 0) ? kFalse : a[0]); }
Value prim_make_unbound_fluid(const Value*, std::size_t) { return make_foreign<Fluid>(kUndefined); }
Value prim_fluidp(const Value* a, std::size_t) { return Value::boolean(as_foreign<Fluid>(a[0]) != nullptr); }
Value prim_fluid_ref(const Value* a, std::size_t) {
    auto* f = as_foreign<Fluid>(a[0]);
    if (f == nullptr) return error::wrong_type_expecting("fluid-ref", 1, "fluid", a[0]);
    if (f->value == kUndefined) return error::misc("fluid-ref", "unbound fluid: ~S", {a[0]});
    return f->value;
}
Value prim_fluid_set(const Value* a, std::size_t) {
    auto* f = as_foreign<Fluid>(a[0]);
    if (f == nullptr) return error::wrong_type_expecting("fluid-set!", 1, "fluid", a[0]);
    f->value = a[1];
    return kUnspecified;
}
Value prim_fluid_boundp(const Value* a, std::size_t) {
    auto* f = as_foreign<Fluid>(a[0]);
    if (f == nullptr) return error::wrong_type_expecting("fluid-bound?", 1, "fluid", a[0]);
    return Value::boolean(f->value != kUndefined);
}

Value prim_with_fluids(const Value* a, std::size_t) {
    std::vector<Value*> slots;
    std::vector<Value> values;
    Value fl = a[0];
    Value vl = a[1];
    for (; fl.is_pair() && vl.is_pair(); fl = cdr(fl), vl = cdr(vl)) {
        Value f = car(fl);
        Value v = car(vl);
        if (auto* fluid = as_foreign<Fluid>(f)) {
            slots.push_back(&fluid->value);
            values.push_back(v);
        } else if (auto* p = as_foreign<Parameter>(f)) {
            if (p->converter != kFalse) {
                v = eval::apply(p->converter, &v, 1);
                if (v.failed()) return v;
            }
            slots.push_back(&p->value);
            values.push_back(v);
        } else {
            return error::wrong_type_expecting("with-fluids*", 1, "fluid", f);
        }
    }
    std::vector<Value> kept;
    for (Value* s : slots) kept.push_back(*s);
    for (std::size_t i = 0; i < slots.size(); ++i) *slots[i] = values[i];
    Value r = eval::apply(a[2], nullptr, 0);
    for (std::size_t i = 0; i < slots.size(); ++i) *slots[i] = kept[i];
    return r;
}

Value prim_with_fluid(const Value* a, std::size_t) {
    auto* f = as_foreign<Fluid>(a[0]);
    if (f == nullptr) return error::wrong_type_expecting("with-fluid*", 1, "fluid", a[0]);
    Value kept = f->value;
    f->value = a[1];
    Value r = eval::apply(a[2], nullptr, 0);
    f->value = kept;
    return r;
}

Value prim_make_parameter(const Value* a, std::size_t n) {
    if (absent(a, n, 1) || a[1] == kFalse) return make_foreign<Parameter>(kFalse, a[0]);
    Value v = a[0];
    v = eval::apply(a[1], &v, 1);
    if (v.failed()) return v;
    return make_foreign<Parameter>(a[1], v);
}
Value prim_parameterp(const Value* a, std::size_t) { return Value::boolean(as_foreign<Parameter>(a[0]) != nullptr); }

// ---- hooks ----

Hook* hook_arg(const char* subr, Value v) {
    auto* h = as_foreign<Hook>(v);
    if (h == nullptr) error::wrong_type(subr, 1, v);
    return h;
}

Value prim_make_hook(const Value*, std::size_t) { return make_foreign<Hook>(); }
Value prim_hookp(const Value* a, std::size_t) { return Value::boolean(as_foreign<Hook>(a[0]) != nullptr); }
Value prim_hook_emptyp(const Value* a, std::size_t) {
    Hook* h = hook_arg("hook-empty?", a[0]);
    if (h == nullptr) return kThrown;
    return Value::boolean(h->procedures.empty());
}
Value prim_add_hook(const Value* a, std::size_t n) {
    Hook* h = hook_arg("add-hook!", a[0]);
    if (h == nullptr) return kThrown;
    std::erase(h->procedures, a[1]);
    if (!absent(a, n, 2) && a[2] != kFalse) h->procedures.push_back(a[1]);
    else h->procedures.insert(h->procedures.begin(), a[1]);
    return kUnspecified;
}
Value prim_remove_hook(const Value* a, std::size_t) {
    Hook* h = hook_arg("remove-hook!", a[0]);
    if (h == nullptr) return kThrown;
    std::erase(h->procedures, a[1]);
    return kUnspecified;
}
Value prim_reset_hook(const Value* a, std::size_t) {
    Hook* h = hook_arg("reset-hook!", a[0]);
    if (h == nullptr) return kThrown;
    h->procedures.clear();
    return kUnspecified;
}
Value prim_run_hook(const Value* a, std::size_t n) {
    Hook* h = hook_arg("run-hook", a[0]);
    if (h == nullptr) return kThrown;
    std::vector<Value> copy = h->procedures;
    for (Value p : copy)
        if (eval::apply(p, a + 1, n - 1).failed()) return kThrown;
    return kUnspecified;
}
Value prim_hook_to_list(const Value* a, std::size_t) {
    Hook* h = hook_arg("hook->list", a[0]);
    if (h == nullptr) return kThrown;
    return Value::list(h->procedures.data(), h->procedures.size());
}

// ---- loading and evaluation ----

Value prim_eval(const Value* a, std::size_t n) {
    if (absent(a, n, 1)) return eval::eval_toplevel(a[0]);
    if (module::as_module(a[1]) == nullptr) return error::wrong_type_expecting("eval", 2, "module", a[1]);
    return eval::eval_in_module(a[0], a[1]);
}
Value prim_primitive_eval(const Value* a, std::size_t) { return eval::eval_toplevel(a[0]); }
Value prim_eval_string(const Value* a, std::size_t n) {
    if (!is_string(a[0])) return error::wrong_type_expecting("eval-string", 1, "string", a[0]);
    std::string text(string_view_of(a[0]));
    if (n > 1 && module::as_module(a[1]) != nullptr) {
        Value old = module::set_current_module(a[1]);
        Value r = eval::eval_str(text);
        module::set_current_module(old);
        return r;
    }
    return eval::eval_str(text);
}
Value load_named(const char* subr, const Value* a) {
    if (!is_string(a[0])) return error::wrong_type_expecting(subr, 1, "string", a[0]);
    return eval::load_file(std::string(string_view_of(a[0])));
}
Value prim_load(const Value* a, std::size_t) { return load_named("load", a); }
Value prim_primitive_load(const Value* a, std::size_t) { return load_named("primitive-load", a); }
Value load_path_named(const char* subr, const Value* a) {
    if (!is_string(a[0])) return error::wrong_type_expecting(subr, 1, "string", a[0]);
    auto path = eval::search_load_path(string_view_of(a[0]));
    if (!path) return error::misc(subr, "Unable to find file ~S in load path", {a[0]});
    return eval::load_file(*path);
}
Value prim_primitive_load_path(const Value* a, std::size_t) { return load_path_named("primitive-load-path", a); }
Value prim_load_from_path(const Value* a, std::size_t) { return load_path_named("load-from-path", a); }
Value prim_search_load_path(const Value* a, std::size_t) {
    if (!is_string(a[0])) return error::wrong_type_expecting("%search-load-path", 1, "string", a[0]);
    auto path = eval::search_load_path(string_view_of(a[0]));
    return path ? Value::str(*path) : kFalse;
}
Value prim_search_path(const Value* a, std::size_t) {
    if (!is_string(a[1])) return error::wrong_type_expecting("search-path", 2, "string", a[1]);
    std::filesystem::path file{std::string(string_view_of(a[1]))};
    for (Value l = a[0]; l.is_pair(); l = cdr(l)) {
        if (!is_string(car(l))) continue;
        std::filesystem::path p = std::filesystem::path(std::string(string_view_of(car(l)))) / file;
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return Value::str(p.string());
    }
    return kFalse;
}
Value prim_current_filename(const Value*, std::size_t) {
    auto& l = eval::loading();
    return l.empty() ? kFalse : l.back();
}
Value prim_current_load_port(const Value*, std::size_t) { return kFalse; }

Value prim_apply(const Value* a, std::size_t n) {
    if (n == 1) return eval::apply(a[0], nullptr, 0);
    Value proc;
    std::vector<Value> args;
    if (!eval::spread_apply_args(a, n, proc, args)) return kThrown;
    return eval::apply(proc, args.data(), args.size());
}

} // namespace

void register_primitives() {
    using module::defprim;
    eval::APPLY_PRIM = defprim("apply", 1, 0, true, prim_apply);
    // Procedures and properties.
    defprim("procedure?", 1, 0, false, prim_procedurep);
    defprim("thunk?", 1, 0, false, prim_thunkp);
    defprim("procedure-name", 1, 0, false, prim_procedure_name);
    defprim("procedure-property", 2, 0, false, prim_procedure_property);
    defprim("set-procedure-property!", 3, 0, false, prim_set_procedure_property);
    defprim("procedure-properties", 1, 0, false, prim_procedure_properties);
    defprim("set-procedure-properties!", 2, 0, false, prim_set_procedure_properties);
    defprim("procedure-documentation", 1, 0, false, prim_procedure_documentation);
    defprim("procedure-source", 1, 0, false, prim_procedure_source);
    defprim("procedure-minimum-arity", 1, 0, false, prim_procedure_minimum_arity);
    defprim("make-procedure-with-setter", 2, 0, false, prim_make_procedure_with_setter);
    defprim("procedure-with-setter?", 1, 0, false, prim_procedure_with_setterp);
    defprim("procedure", 1, 0, false, prim_procedure);
    defprim("setter", 1, 0, false, prim_setter);
    defprim("%case-lambda", 0, 0, true, prim_case_lambda);
    defprim("object-property", 2, 0, false, prim_object_property);
    defprim("set-object-property!", 3, 0, false, prim_set_object_property);
    defprim("object-properties", 1, 0, false, prim_object_properties);
    defprim("set-object-properties!", 2, 0, false, prim_set_object_properties);
    defprim("make-object-property", 0, 0, false, prim_make_object_property);
    // Module forms.
    defprim("%define-module", 1, 0, false, prim_define_module);
    defprim("%use-modules", 2, 0, false, prim_use_modules);
    defprim("%export", 2, 0, false, prim_export);
    defprim("%re-export", 2, 0, false, prim_re_export);
    defprim("%module-ref", 3, 0, false, prim_module_ref);
    // Utilities.
    defprim("values", 0, 0, true, prim_values);
    defprim("call-with-values", 2, 0, false, prim_call_with_values);
    eval::VALUES_TO_LIST_PRIM = defprim("%values->list", 1, 0, false, prim_values_to_list);
    defprim("eq?", 0, 2, true, prim_eq);
    defprim("eqv?", 0, 2, true, prim_eqv);
    defprim("equal?", 0, 2, true, prim_equal);
    defprim("not", 1, 0, false, prim_not);
    defprim("boolean?", 1, 0, false, prim_booleanp);
    defprim("unspecified?", 1, 0, false, prim_unspecifiedp);
    defprim("identity", 1, 0, false, prim_identity);
    defprim("noop", 0, 0, true, prim_noop);
    defprim("make-promise", 1, 0, false, prim_make_promise);
    defprim("force", 1, 0, false, prim_force);
    defprim("promise?", 1, 0, false, prim_promisep);
    defprim("gc", 0, 1, false, prim_gc);
    defprim("gc-stats", 0, 0, false, prim_gc_stats);
    defprim("object-address", 1, 0, false, prim_object_address);
    defprim("object->string", 1, 1, false, prim_object_to_string);
    defprim("read-hash-extend", 2, 0, false, prim_read_hash_extend);
    defprim("source-properties", 1, 0, false, prim_source_properties);
    defprim("source-property", 2, 0, false, prim_source_property);
    defprim("set-source-properties!", 2, 0, false, prim_ignore);
    defprim("set-source-property!", 3, 0, false, prim_ignore);
    defprim("supports-source-properties?", 1, 0, false, prim_supports_source_properties);
    defprim("gettext", 1, 2, false, prim_gettext);
    defprim("ngettext", 3, 2, false, prim_ngettext);
    defprim("textdomain", 0, 1, false, prim_textdomain);
    defprim("bindtextdomain", 1, 1, false, prim_ignore);
    defprim("setlocale", 1, 1, false, prim_setlocale);
    // Control.
    defprim("throw", 1, 0, true, prim_throw);
    defprim("catch", 3, 1, false, prim_catch);
    defprim("with-throw-handler", 3, 0, false, prim_with_throw_handler);
    defprim("with-exception-handler", 2, 0, true, prim_with_exception_handler);
    defprim("raise-exception", 1, 0, true, prim_raise);
    defprim("raise", 1, 0, false, prim_raise);
    defprim("exception-kind", 1, 0, false, prim_exception_kind);
    defprim("exception-args", 1, 0, false, prim_exception_args);
    defprim("error", 0, 0, true, prim_error);
    defprim("scm-error", 5, 0, false, prim_scm_error);
    defprim("dynamic-wind", 3, 0, false, prim_dynamic_wind);
    for (const char* n : {"call-with-current-continuation", "call/cc", "call-with-escape-continuation", "call/ec"})
        defprim(n, 1, 0, false, prim_call_cc);
    defprim("make-prompt-tag", 0, 1, false, prim_make_prompt_tag);
    defprim("default-prompt-tag", 0, 0, false, prim_default_prompt_tag);
    defprim("call-with-prompt", 3, 0, false, prim_call_with_prompt);
    defprim("abort-to-prompt", 1, 0, true, prim_abort_to_prompt);
    defprim("exit", 0, 1, false, prim_exit);
    defprim("quit", 0, 1, false, prim_exit);
    defprim("primitive-exit", 0, 1, false, prim_primitive_exit);
    defprim("primitive-_exit", 0, 1, false, prim_primitive_exit);
    // Fluids and parameters.
    defprim("make-fluid", 0, 1, false, prim_make_fluid);
    defprim("make-thread-local-fluid", 0, 1, false, prim_make_fluid);
    defprim("make-unbound-fluid", 0, 0, false, prim_make_unbound_fluid);
    defprim("fluid?", 1, 0, false, prim_fluidp);
    defprim("fluid-ref", 1, 0, false, prim_fluid_ref);
    defprim("fluid-set!", 2, 0, false, prim_fluid_set);
    defprim("fluid-bound?", 1, 0, false, prim_fluid_boundp);
    defprim("with-fluids*", 3, 0, false, prim_with_fluids);
    defprim("with-fluid*", 3, 0, false, prim_with_fluid);
    defprim("make-parameter", 1, 1, false, prim_make_parameter);
    defprim("parameter?", 1, 0, false, prim_parameterp);
    // Hooks.
    defprim("make-hook", 0, 1, false, prim_make_hook);
    defprim("hook?", 1, 0, false, prim_hookp);
    defprim("hook-empty?", 1, 0, false, prim_hook_emptyp);
    defprim("add-hook!", 2, 1, false, prim_add_hook);
    defprim("remove-hook!", 2, 0, false, prim_remove_hook);
    defprim("reset-hook!", 1, 0, false, prim_reset_hook);
    defprim("run-hook", 1, 0, true, prim_run_hook);
    defprim("hook->list", 1, 0, false, prim_hook_to_list);
    // Loading and evaluation.
    defprim("eval", 1, 1, false, prim_eval);
    defprim("primitive-eval", 1, 0, false, prim_primitive_eval);
    defprim("eval-string", 1, 0, true, prim_eval_string);
    defprim("load", 1, 0, true, prim_load);
    defprim("primitive-load", 1, 0, false, prim_primitive_load);
    defprim("primitive-load-path", 1, 1, false, prim_primitive_load_path);
    defprim("load-from-path", 1, 0, false, prim_load_from_path);
    defprim("%search-load-path", 1, 0, false, prim_search_load_path);
    defprim("search-path", 2, 1, false, prim_search_path);
    defprim("current-filename", 0, 0, false, prim_current_filename);
    defprim("current-load-port", 0, 0, false, prim_current_load_port);
}

} // namespace kestrun_scheme::prims::control

#include "scheme/kos.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "scheme/compile.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/port.hpp"
#include "scheme/prims.hpp"
#include "scheme/printer.hpp"
#include "scheme/record.hpp"
#include "scheme/syntax.hpp"

namespace kestrun_scheme::kos {

using namespace value;

namespace {

struct Tables {
    std::unordered_map<std::string, Value> classes;
    std::unordered_map<std::string, std::vector<Method>> methods;
    std::unordered_map<const Instance*, Value> instances;
};

Tables& tables() {
    thread_local Tables t;
    return t;
}

constexpr std::uint64_t kTopDistance = std::numeric_limits<std::uint64_t>::max();

Value kos_error(std::string_view subr, std::string_view message, std::vector<Value> args) {
    return error::raise(KESTRUN_SYM("kos-error"), subr, message, Value::list(args.data(), args.size()), kFalse);
}

std::string hex_address(const void* p) {
    static const char digits[] = "0123456789abcdef";
    auto n = reinterpret_cast<std::uintptr_t>(p);
    std::string out;
    do {
        out.insert(out.begin(), digits[n & 15]);
        n >>= 4;
    } while (n != 0);
    return out;
}

bool applicable(Value v) {
    if (v.type_code() == CLOSURE || v.type_code() == PRIMITIVE) return true;
    return v.type_code() == FOREIGN && v.as<Foreign>()->object()->is_procedure();
}

std::vector<Value> list_or_empty(Value l) {
    auto items = Value::list_to_vec(l);
    return items ? *items : std::vector<Value>{};
}

// Distance sequence of a method for a call; none when not applicable.
std::optional<std::vector<std::uint64_t>> distances(const Method& m, const Value* args, std::size_t n, bool by_name) {
    std::size_t k = m.specialisers.size();
    if (!(k == n || (k < n && m.rest))) return std::nullopt;
    std::vector<std::uint64_t> d;
    Value top = builtin_class("<top>");
    for (std::size_t i = 0; i < k; ++i) {
        if (by_name && m.specialisers[i] == top) {
            d.push_back(kTopDistance);
            continue;
        }
        auto pos = class_position(args[i], m.specialisers[i]);
        if (!pos) return std::nullopt;
        d.push_back(*pos);
    }
    return d;
}

// The index of the most specific applicable method.
std::optional<std::size_t> choose(const std::vector<Method>& methods, const Value* args, std::size_t n,
                                  bool by_name) {
    std::optional<std::size_t> best;
    std::vector<std::uint64_t> best_d;
    for (std::size_t i = 0; i < methods.size(); ++i) {
        auto d = distances(methods[i], args, n, by_name);
        if (!d) continue;
        if (by_name && std::all_of(d->begin(), d->end(), [](std::uint64_t x) { return x == kTopDistance; })) continue;
        // Lexicographic order; a prefix is smaller; ties keep the earlier method.
        if (!best || *d < best_d) {
            best = i;
            best_d = *d;
        }
    }
    return best;
}

void replace_or_append(std::vector<Method>& methods, Method m) {
    std::erase_if(methods, [&](const Method& o) { return o.rest == m.rest && o.specialisers == m.specialisers; });
    methods.push_back(std::move(m));
}

Value new_generic(Value name, Value fallback, Method m) {
    Value g = make_foreign<Generic>();
    Generic* gen = as_generic(g);
    gen->name = name;
    gen->fallback = fallback;
    gen->methods.push_back(std::move(m));
    return g;
}

} // namespace

Class* as_class(Value v) { return as_foreign<Class>(v); }
Generic* as_generic(Value v) { return as_foreign<Generic>(v); }
Instance* as_instance(Value v) { return as_foreign<Instance>(v); }

void Class::print(std::string& out, bool) const {
    out += "#<<class> ";
    printer::print(name, out, false);
    out += ">";
}

void Generic::print(std::string& out, bool) const {
    out += "#<<generic> ";
    printer::print(name, out, false);
    out += " (" + std::to_string(methods.size()) + ")>";
}

std::optional<Value> Generic::apply(Value self, const Value* args, std::size_t n) {
    // Choose first, then release the list: the method may add methods here.
    std::optional<Value> procedure;
    if (auto i = choose(methods, args, n, false)) procedure = methods[*i].procedure;
    if (procedure) return eval::apply(*procedure, args, n);
    if (fallback != kFalse) return eval::apply(fallback, args, n);
    std::vector<Value> call{name};
    call.insert(call.end(), args, args + n);
    return kos_error("", "No applicable method for ~S in call ~S", {self, Value::list(call.data(), call.size())});
}

void Instance::print(std::string& out, bool write) const {
    auto self = instance_value(this);
    if (self) {
        Value margs[2] = {*self, kFalse};
        std::optional<Value> method = lookup_method_by_name(write ? "write" : "display", margs, 2);
        if (!method && !write) method = lookup_method_by_name("write", margs, 2);
        if (method) {
            Value port = port::open_output_string();
            Value pargs[2] = {*self, port};
            Value r = eval::apply(*method, pargs, 2);
            if (!r.failed()) {
                out += port::as_port(port)->buffer_contents().value_or("");
                return;
            }
            // A failing printing method falls back to the plain form.
            error::set_pending(kFalse, kNil);
        }
    }
    out += "#<";
    if (Class* k = as_class(klass)) printer::print(k->name, out, false);
    out += " " + hex_address(this) + ">";
}

std::optional<Value> instance_value(const Instance* payload) {
    auto& reg = tables().instances;
    auto it = reg.find(payload);
    if (it == reg.end()) return std::nullopt;
    return it->second;
}

Value make_class(std::string_view name, const std::vector<Value>& supers, std::vector<SlotDef> slots) {
    Value kv = make_foreign<Class>();
    Class* k = as_class(kv);
    k->name = intern(name);
    k->slots = std::move(slots);
    k->precedence.push_back(kv);
    for (Value s : supers) {
        Class* sc = as_class(s);
        if (sc == nullptr) continue;
        for (Value c : sc->precedence)
            if (std::find(k->precedence.begin(), k->precedence.end(), c) == k->precedence.end())
                k->precedence.push_back(c);
    }
    auto top = std::find_if(k->precedence.begin(), k->precedence.end(),
                            [](Value c) { return symbol_name(as_class(c)->name) == "<top>"; });
    if (top != k->precedence.end() && top + 1 != k->precedence.end()) {
        Value t = *top;
        k->precedence.erase(top);
        k->precedence.push_back(t);
    }
    return kv;
}

void define_builtin_class(std::string_view name, const std::vector<std::string_view>& supers) {
    std::vector<Value> s;
    for (auto n : supers) s.push_back(builtin_class(n));
    Value k = make_class(name, s, {});
    tables().classes[std::string(name)] = k;
    module::module_ensure_local_variable(module::core_module(), intern(name)).as<Variable>()->value = k;
}

Value builtin_class(std::string_view name) {
    auto& c = tables().classes;
    auto it = c.find(std::string(name));
    if (it == c.end()) {
        std::string msg = "unknown builtin class ";
        msg += name;
        fatal(msg.c_str());
    }
    return it->second;
}

Value foreign_class(std::string_view type_name) {
    auto& c = tables().classes;
    auto it = c.find(std::string(type_name));
    if (it != c.end()) return it->second;
    Value k = make_class("<" + std::string(type_name) + ">", {builtin_class("<top>")}, {});
    c[std::string(type_name)] = k;
    return k;
}

Value class_of(Value v) {
    View w = view(v);
    switch (w.kind) {
    case View::Fixnum:
    case View::Big: return builtin_class("<integer>");
    case View::RatioK: return builtin_class("<fraction>");
    case View::RealK: return builtin_class("<real>");
    case View::ComplexK: return builtin_class("<complex>");
    case View::Bool: return builtin_class("<boolean>");
    case View::Char: return builtin_class("<char>");
    case View::Null: return builtin_class("<null>");
    case View::PairK: return builtin_class("<pair>");
    case View::SymbolK: return builtin_class("<symbol>");
    case View::KeywordK: return builtin_class("<keyword>");
    case View::StringK: return builtin_class("<string>");
    case View::VectorK: return builtin_class("<vector>");
    case View::ClosureK:
    case View::PrimitiveK: return builtin_class("<procedure>");
    case View::ForeignK: {
        if (as_class(v) != nullptr) return builtin_class("<class>");
        if (Instance* i = as_instance(v)) return i->klass;
        if (as_generic(v) != nullptr) return builtin_class("<generic>");
        Object* o = v.as<Foreign>()->object();
        if (o->is_procedure()) return builtin_class("<procedure>");
        return foreign_class(o->type_name());
    }
    default: return builtin_class("<top>");
    }
}

std::optional<std::size_t> class_position(Value v, Value klass) {
    Class* k = as_class(class_of(v));
    if (k == nullptr) return std::nullopt;
    auto it = std::find(k->precedence.begin(), k->precedence.end(), klass);
    if (it == k->precedence.end()) return std::nullopt;
    return static_cast<std::size_t>(it - k->precedence.begin());
}

namespace {

std::optional<std::size_t> slot_index(std::string_view subr, Value klass, Value slot) {
    Class* k = as_class(klass);
    if (k != nullptr) {
        for (std::size_t i = 0; i < k->slots.size(); ++i)
            if (k->slots[i].name == slot) return i;
    }
    kos_error(subr, "No slot with name `~S' in object ~S", {slot, klass});
    return std::nullopt;
}

Value slot_set(Value instance, Value slot, Value value) {
    Instance* inst = as_instance(instance);
    if (inst == nullptr) return error::wrong_type_expecting("slot-set!", 1, "instance", instance);
    auto i = slot_index("slot-set!", inst->klass, slot);
    if (!i) return kThrown;
    if (*i < inst->slot_values.size()) inst->slot_values[*i] = value;
    return kUnspecified;
}

} // namespace

Value slot_ref(Value instance, Value slot) {
    Instance* inst = as_instance(instance);
    if (inst == nullptr) return error::wrong_type_expecting("slot-ref", 1, "instance", instance);
    auto i = slot_index("slot-ref", inst->klass, slot);
    if (!i) return kThrown;
    Value v = *i < inst->slot_values.size() ? inst->slot_values[*i] : kUndefined;
    if (v == kUndefined) return kos_error("slot-ref", "Slot `~S' is unbound in object ~S", {slot, instance});
    return v;
}

Value make_instance(Value klass, const Value* args, std::size_t n) {
    Class* k = as_class(klass);
    if (k == nullptr) return error::wrong_type_expecting("make", 1, "class", klass);
    std::vector<Value> values;
    for (const SlotDef& s : k->slots) {
        Value v = kUndefined;
        bool found = false;
        if (n >= 2 && s.init_keyword != kFalse) {
            for (std::size_t i = 0; i + 1 < n; i += 2) {
                if (args[i] == s.init_keyword) {
                    if (args[i + 1] != kUndefined) {
                        v = args[i + 1];
                        found = true;
                    }
                    break;
                }
            }
        }
        if (!found && s.init_value) {
            v = *s.init_value;
        } else if (!found && s.init_thunk) {
            v = eval::apply(*s.init_thunk, nullptr, 0);
            if (v.failed()) return v;
        }
        values.push_back(v);
    }
    Value iv = make_foreign<Instance>();
    Instance* inst = as_instance(iv);
    inst->klass = klass;
    inst->slot_values = std::move(values);
    tables().instances[inst] = iv;
    return iv;
}

Value add_method(Value current, Value name, Method method) {
    if (Generic* g = as_generic(current)) {
        replace_or_append(g->methods, std::move(method));
        return current;
    }
    if (current.type_code() == PRIMITIVE) {
        std::string key(current.as<Primitive>()->name_text());
        replace_or_append(tables().methods[key], std::move(method));
        return current;
    }
    if (applicable(current)) return new_generic(name, current, std::move(method));
    return new_generic(name, kFalse, std::move(method));
}

std::optional<Value> lookup_method_by_name(std::string_view name, const Value* args, std::size_t n) {
    auto& t = tables().methods;
    auto it = t.find(std::string(name));
    if (it == t.end()) return std::nullopt;
    auto i = choose(it->second, args, n, true);
    if (!i) return std::nullopt;
    return it->second[*i].procedure;
}

std::pair<bool, Value> dispatch_primitive(std::string_view name, const Value* args, std::size_t n) {
    auto p = lookup_method_by_name(name, args, n);
    if (!p) return {false, kFalse};
    return {true, eval::apply(*p, args, n)};
}

// ---- Scheme primitives ----

namespace {

std::optional<Value> number_hook(std::string_view subr, Value args) {
    auto items = list_or_empty(args);
    auto [handled, r] = dispatch_primitive(subr, items.data(), items.size());
    if (!handled) return std::nullopt;
    return r;
}

Value prim_make_class(const Value* a, std::size_t) {
    std::vector<Value> supers = Value::is_list(a[1]) ? list_or_empty(a[1]) : std::vector<Value>{};
    for (Value s : supers)
        if (as_class(s) == nullptr) return error::wrong_type_expecting("define-class", 2, "class", s);
    std::vector<SlotDef> slots;
    auto add_unique = [&](const SlotDef& s) {
        for (const SlotDef& o : slots)
            if (o.name == s.name) return;
        slots.push_back(s);
    };
    for (Value s : supers)
        for (const SlotDef& d : as_class(s)->slots) add_unique(d);
    for (Value l = a[2]; l.is_pair(); l = cdr(l)) {
        Value spec = car(l);
        if (!spec.is_pair()) return error::misc("define-class", "bad slot specification: ~S", {spec});
        SlotDef d;
        d.name = car(spec);
        for (Value o = cdr(spec); o.is_pair() && cdr(o).is_pair(); o = cdr(cdr(o))) {
            Value key = car(o);
            Value val = car(cdr(o));
            if (!is_keyword(key)) continue;
            std::string_view k = symbol_name(keyword_symbol(key));
            if (k == "init-value") d.init_value = val;
            else if (k == "init-thunk") d.init_thunk = val;
            else if (k == "init-keyword") d.init_keyword = val;
        }
        std::erase_if(slots, [&](const SlotDef& o) { return o.name == d.name; });
        slots.push_back(d);
    }
    if (supers.empty()) supers.push_back(builtin_class("<object>"));
    std::string name = is_symbol(a[0]) ? std::string(symbol_name(a[0])) : "<anonymous>";
    return make_class(name, supers, std::move(slots));
}

Value prim_define_accessor(const Value* a, std::size_t) {
    Value name = a[0];
    Value current = a[1];
    Value klass = a[2];
    Value slot = a[3];
    std::string kind = is_symbol(a[4]) ? std::string(symbol_name(a[4])) : "accessor";
    Value getter = prims::make_native("slot-getter", [slot](const Value* args, std::size_t n) -> Value {
        if (n != 1) return error::misc("slot-ref", "expected one argument", {});
        return slot_ref(args[0], slot);
    });
    Value setter = prims::make_native("slot-setter", [slot](const Value* args, std::size_t n) -> Value {
        if (n != 2) return error::misc("slot-set!", "expected two arguments", {});
        return slot_set(args[0], slot, args[1]);
    });
    Value top = builtin_class("<top>");
    if (kind == "setter") return add_method(current, name, Method{{klass, top}, setter, false});
    Value r = add_method(current, name, Method{{klass}, getter, false});
    if (kind == "accessor") {
        if (Generic* g = as_generic(r)) g->setter = add_method(g->setter, name, Method{{klass, top}, setter, false});
    }
    return r;
}

Value prim_define_method(const Value* a, std::size_t) {
    std::vector<Value> specs = Value::is_list(a[2]) ? list_or_empty(a[2]) : std::vector<Value>{};
    for (Value s : specs)
        if (as_class(s) == nullptr) return error::wrong_type_expecting("define-method", 1, "class", s);
    Value procedure = a[4];
    if (procedure.type_code() == CLOSURE) {
        compile::Lambda* L = procedure.as<Closure>()->lambda;
        if (L->name == kFalse) L->name = a[0];
    }
    return add_method(a[1], a[0], Method{specs, procedure, a[3] != kFalse});
}

Value prim_make_generic(const Value* a, std::size_t) {
    if (as_generic(a[1]) != nullptr) return a[1];
    Value g = make_foreign<Generic>();
    Generic* gen = as_generic(g);
    gen->name = a[0];
    gen->fallback = applicable(a[1]) ? a[1] : kFalse;
    return g;
}

Value prim_make(const Value* a, std::size_t n) { return make_instance(a[0], a + 1, n - 1); }
Value prim_slot_ref(const Value* a, std::size_t) { return slot_ref(a[0], a[1]); }
Value prim_slot_set(const Value* a, std::size_t) { return slot_set(a[0], a[1], a[2]); }
Value prim_slot_boundp(const Value* a, std::size_t) {
    Instance* inst = as_instance(a[0]);
    if (inst == nullptr) return error::wrong_type_expecting("slot-bound?", 1, "instance", a[0]);
    auto i = slot_index("slot-bound?", inst->klass, a[1]);
    if (!i) return kThrown;
    return Value::boolean(*i < inst->slot_values.size() && inst->slot_values[*i] != kUndefined);
}
Value prim_slot_existsp(const Value* a, std::size_t) {
    Instance* inst = as_instance(a[0]);
    if (inst == nullptr) return error::wrong_type_expecting("slot-exists?", 1, "instance", a[0]);
    Class* k = as_class(inst->klass);
    if (k == nullptr) return kFalse;
    for (const SlotDef& s : k->slots)
        if (s.name == a[1]) return kTrue;
    return kFalse;
}
Value prim_class_of(const Value* a, std::size_t) { return class_of(a[0]); }
Value prim_is_a(const Value* a, std::size_t) {
    if (as_class(a[1]) == nullptr) return error::wrong_type_expecting("is-a?", 2, "class", a[1]);
    return Value::boolean(class_position(a[0], a[1]).has_value());
}

#define CLASS_ARG(subr)                                                                            \
    Class* k = as_class(a[0]);                                                                     \
    if (k == nullptr) return error::wrong_type_expecting(subr, 1, "class", a[0])

Value prim_class_name(const Value* a, std::size_t) {
    CLASS_ARG("class-name");
    return k->name;
}
Value prim_class_slots(const Value* a, std::size_t) {
    CLASS_ARG("class-slots");
    std::vector<Value> out;
    for (const SlotDef& s : k->slots) out.push_back(Value::list({s.name}));
    return Value::list(out.data(), out.size());
}
Value prim_class_direct_supers(const Value* a, std::size_t) {
    CLASS_ARG("class-direct-supers");
    if (k->precedence.size() < 2) return kNil;
    return Value::list({k->precedence[1]});
}
Value prim_class_precedence_list(const Value* a, std::size_t) {
    CLASS_ARG("class-precedence-list");
    return Value::list(k->precedence.data(), k->precedence.size());
}
#undef CLASS_ARG

Value prim_instancep(const Value* a, std::size_t) { return Value::boolean(as_instance(a[0]) != nullptr); }
Value prim_generic_function_name(const Value* a, std::size_t) {
    Generic* g = as_generic(a[0]);
    if (g == nullptr) return error::wrong_type("generic-function-name", 1, a[0]);
    return g->name;
}

// ---- the definition forms ----

Value kw(std::string_view name) { return syntax::core_ident(name); }
Value builtin(std::string_view name) { return module::core_ref(name); }
Value quoted(Value x) { return Value::list({kw("quote"), x}); }

error::Thrown bad(std::string_view message, Value form) {
    return error::syntax_violation(kFalse, message, syntax::contains_ident(form) ? syntax::strip_syntax(form) : form,
                                   kFalse);
}

// (if (defined? 'NAME) NAME #f)
Value current_value(Value name) {
    return Value::list({kw("if"), Value::list({builtin("defined?"), quoted(name)}), name, kFalse});
}

Value rewrite_define_class(compile::Compiler&, Value form) {
    auto e = Value::list_to_vec(form);
    if (!e || e->size() < 3) return bad("bad define-class", form);
    Value name = (*e)[1];
    std::vector<Value> supers = Value::is_list((*e)[2]) ? list_or_empty((*e)[2]) : std::vector<Value>{};
    Value list_proc = builtin("list");
    std::vector<Value> slot_exprs;
    std::vector<Value> accessors;
    for (std::size_t i = 3; i < e->size(); ++i) {
        Value item = (*e)[i];
        if (is_keyword(item)) {
            ++i; // class options have no effect
            continue;
        }
        Value slot;
        std::vector<Value> opts;
        if (syntax::is_identifier(item)) {
            slot = item;
        } else if (item.is_pair() && Value::is_list(item)) {
            auto parts = list_or_empty(item);
            slot = parts[0];
            opts.assign(parts.begin() + 1, parts.end());
        } else {
            return bad("bad slot definition", item);
        }
        std::vector<Value> expr{list_proc, quoted(slot)};
        for (std::size_t j = 0; j + 1 < opts.size(); j += 2) {
            Value key = opts[j];
            Value val = opts[j + 1];
            if (!is_keyword(key)) continue;
            std::string_view k = symbol_name(keyword_symbol(key));
            if (k == "init-value" || k == "init-thunk" || k == "init-keyword") {
                expr.push_back(key);
                expr.push_back(val);
            } else if (k == "init-form") {
                expr.push_back(keyword_str("init-thunk"));
                expr.push_back(Value::list({kw("lambda"), kNil, val}));
            } else if (k == "getter" || k == "setter" || k == "accessor") {
                accessors.push_back(Value::list(
                    {kw("define"), val,
                     Value::list({builtin("%define-accessor"), quoted(val), current_value(val), name, quoted(slot),
                                  quoted(intern(k))})}));
            }
        }
        slot_exprs.push_back(Value::list(expr.data(), expr.size()));
    }
    std::vector<Value> super_list{list_proc};
    super_list.insert(super_list.end(), supers.begin(), supers.end());
    std::vector<Value> slot_list{list_proc};
    slot_list.insert(slot_list.end(), slot_exprs.begin(), slot_exprs.end());
    Value make = Value::list({builtin("%make-class"), quoted(name), Value::list(super_list.data(), super_list.size()),
                              Value::list(slot_list.data(), slot_list.size())});
    std::vector<Value> body{kw("begin"), Value::list({kw("define"), name, make})};
    body.insert(body.end(), accessors.begin(), accessors.end());
    return Value::list(body.data(), body.size());
}

Value rewrite_define_method(compile::Compiler&, Value form) {
    auto e = Value::list_to_vec(form);
    if (!e || e->size() < 3 || !(*e)[1].is_pair()) return bad("bad define-method", form);
    Value name = car((*e)[1]);
    if (!syntax::is_identifier(name)) return bad("unsupported define-method target", form);
    std::vector<Value> vars;
    std::vector<Value> specs{builtin("list")};
    Value p = cdr((*e)[1]);
    for (; p.is_pair(); p = cdr(p)) {
        Value param = car(p);
        auto two = Value::list_to_vec(param);
        if (param.is_pair() && two && two->size() == 2) {
            vars.push_back((*two)[0]);
            specs.push_back((*two)[1]);
        } else {
            vars.push_back(param);
            specs.push_back(kw("<top>"));
        }
    }
    Value formals = Value::list_with_tail(vars.data(), vars.size(), p);
    std::vector<Value> lambda{kw("lambda"), formals};
    lambda.insert(lambda.end(), e->begin() + 2, e->end());
    Value call = Value::list({builtin("%define-method"), quoted(name), current_value(name),
                              Value::list(specs.data(), specs.size()), Value::boolean(p != kNil),
                              Value::list(lambda.data(), lambda.size())});
    return Value::list({kw("define"), name, call});
}

Value rewrite_define_generic(compile::Compiler&, Value form) {
    auto e = Value::list_to_vec(form);
    if (!e || e->size() != 2) return bad("bad define-generic", form);
    Value name = (*e)[1];
    return Value::list(
        {kw("define"), name, Value::list({builtin("%make-generic"), quoted(name), current_value(name)})});
}

} // namespace

void install_kos_bindings() {
    define_builtin_class("<top>", {});
    define_builtin_class("<object>", {"<top>"});
    define_builtin_class("<class>", {"<object>"});
    define_builtin_class("<generic>", {"<object>"});
    define_builtin_class("<number>", {"<top>"});
    define_builtin_class("<complex>", {"<number>"});
    define_builtin_class("<real>", {"<complex>"});
    define_builtin_class("<fraction>", {"<real>"});
    define_builtin_class("<integer>", {"<real>"});
    define_builtin_class("<boolean>", {"<top>"});
    define_builtin_class("<char>", {"<top>"});
    define_builtin_class("<list>", {"<top>"});
    define_builtin_class("<pair>", {"<list>"});
    define_builtin_class("<null>", {"<list>"});
    define_builtin_class("<symbol>", {"<top>"});
    define_builtin_class("<keyword>", {"<top>"});
    define_builtin_class("<string>", {"<top>"});
    define_builtin_class("<vector>", {"<top>"});
    define_builtin_class("<procedure>", {"<top>"});
    define_builtin_class("<hashtable>", {"<top>"});
    number::DISPATCH_HOOK = number_hook;
    compile::defrewrite("define-class", rewrite_define_class);
    compile::defrewrite("define-method", rewrite_define_method);
    compile::defrewrite("define-generic", rewrite_define_generic);
    using module::defprim;
    defprim("%make-class", 3, 0, false, prim_make_class);
    defprim("%define-accessor", 5, 0, false, prim_define_accessor);
    defprim("%define-method", 5, 0, false, prim_define_method);
    defprim("%make-generic", 2, 0, false, prim_make_generic);
    defprim("make", 1, 0, true, prim_make);
    defprim("make-instance", 1, 0, true, prim_make);
    defprim("slot-ref", 2, 0, false, prim_slot_ref);
    defprim("slot-set!", 3, 0, false, prim_slot_set);
    defprim("slot-bound?", 2, 0, false, prim_slot_boundp);
    defprim("slot-exists?", 2, 0, false, prim_slot_existsp);
    defprim("class-of", 1, 0, false, prim_class_of);
    defprim("is-a?", 2, 0, false, prim_is_a);
    defprim("class-name", 1, 0, false, prim_class_name);
    defprim("class-slots", 1, 0, false, prim_class_slots);
    defprim("class-direct-supers", 1, 0, false, prim_class_direct_supers);
    defprim("class-precedence-list", 1, 0, false, prim_class_precedence_list);
    defprim("instance?", 1, 0, false, prim_instancep);
    defprim("generic-function-name", 1, 0, false, prim_generic_function_name);
    register_record_primitives();
}

} // namespace kestrun_scheme::kos

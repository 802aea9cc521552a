#include "scheme/module.hpp"

#include <algorithm>

#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/printer.hpp"

namespace kestrun_scheme::module {

using namespace value;

thread_local ModuleLoader MODULE_LOADER = nullptr;

namespace {

struct Cells {
    Value core{0};
    Value root{0};
    Value current{0};
    Value builtins{0};
    std::unordered_map<std::uint64_t, Value> relocated;
};

Cells& cells() {
    thread_local Cells c;
    return c;
}

Value directory_kind() { return KESTRUN_SYM("directory"); }
Value interface_kind() { return KESTRUN_SYM("interface"); }

Module& checked(Value m) {
    Module* mod = as_module(m);
    if (mod == nullptr) fatal("module");
    return *mod;
}

Value var_value(Value var) { return var.as<Variable>()->value; }

} // namespace

std::uint64_t filter_bit(Value symbol) { return std::uint64_t{1} << ((symbol.bits * 0x9E3779B97F4A7C15ull) >> 58); }

Value Module::lookup_local(Value self, Value symbol) {
    if ((filter & filter_bit(symbol)) != 0) {
        auto it = obarray.find(symbol.bits);
        if (it != obarray.end()) return it->second;
    }
    if (binder != kFalse) {
        Value args[3] = {self, symbol, kFalse};
        Value b = binder;
        Value r = eval::apply(b, args, 3);
        // A binder that fails counts as a miss; its error stays pending unreported.
        if (!r.failed() && r.type_code() == VARIABLE) return r;
    }
    return kFalse;
}

void Module::print(std::string& out, bool) const {
    out += kind == interface_kind() ? "#<interface " : "#<directory ";
    printer::print(name, out, true);
    out += ">";
}

Module* as_module(Value v) { return as_foreign<Module>(v); }

Value make_module(Value name, Value kind) {
    Value m = make_foreign<Module>();
    Module* mod = as_module(m);
    mod->name = name;
    mod->kind = kind;
    return m;
}

Value registry_root() {
    Cells& c = cells();
    if (c.root.bits == 0) c.root = make_module(kNil, directory_kind());
    return c.root;
}

Value core_module() {
    Cells& c = cells();
    if (c.core.bits == 0) {
        Value name = Value::list({intern("kscheme")});
        c.core = make_module(name, directory_kind());
        as_module(c.core)->public_interface = c.core;
        register_module(name, c.core);
    }
    return c.core;
}

Value builtins_module() {
    Cells& c = cells();
    if (c.builtins.bits == 0) c.builtins = make_module(Value::list({intern("%builtins")}), directory_kind());
    return c.builtins;
}

Value current_module() {
    Cells& c = cells();
    if (c.current.bits == 0) c.current = define_module(Value::list({intern("kscheme-user")}));
    return c.current;
}

Value set_current_module(Value m) {
    Value old = current_module();
    cells().current = m;
    return old;
}

std::unordered_map<std::uint64_t, Value>& relocated() { return cells().relocated; }

// ---- the registry ----

void register_module(Value name, Value module) {
    if (!name.is_pair()) return;
    Value at = registry_root();
    std::vector<Value> prefix;
    for (Value l = name; l.is_pair(); l = cdr(l)) {
        Value component = car(l);
        prefix.push_back(component);
        Module& cur = checked(at);
        if (cur.submodules == kFalse) cur.submodules = hashtable::make_table();
        if (!cdr(l).is_pair()) {
            hashtable::table_set(cur.submodules, component, module, 0);
            return;
        }
        auto next = hashtable::table_ref(cur.submodules, component, 0);
        if (next && as_module(*next) != nullptr) {
            at = *next;
            continue;
        }
        Value dir = make_module(Value::list(prefix.data(), prefix.size()), directory_kind());
        hashtable::table_set(cur.submodules, component, dir, 0);
        at = dir;
    }
}

std::optional<Value> find_registered(Value name) {
    Value at = registry_root();
    for (Value l = name; l.is_pair(); l = cdr(l)) {
        Module* m = as_module(at);
        if (m == nullptr || hashtable::as_table(m->submodules) == nullptr) return std::nullopt;
        auto next = hashtable::table_ref(m->submodules, car(l), 0);
        if (!next || as_module(*next) == nullptr) return std::nullopt;
        at = *next;
    }
    return at;
}

Value define_module(Value name) {
    core_module();
    if (auto found = find_registered(name)) return *found;
    Value m = make_module(name, directory_kind());
    Value iface = make_module(name, interface_kind());
    Module* mod = as_module(m);
    mod->public_interface = iface;
    mod->uses.push_back(core_module());
    register_module(name, m);
    return m;
}

Value resolve_module(Value name) {
    core_module();
    if (auto found = find_registered(name)) return *found;
    if (name.is_pair() && is_symbol(car(name))) {
        static constexpr std::string_view kLibraryRoots[] = {"oop",    "srfi",   "rnrs",    "sxml",    "kscheme",
                                                             "system", "scheme", "texinfo", "language"};
        std::string_view first = symbol_name(car(name));
        // Library names exist from start-up; a missing one is made empty, never loaded.
        for (std::string_view r : kLibraryRoots)
            if (first == r) return define_module(name);
    }
    if (MODULE_LOADER != nullptr) {
        int r = MODULE_LOADER(name);
        if (r == 2) return kThrown;
        if (auto found = find_registered(name)) return *found;
        if (r == 1) return define_module(name);
    }
    return error::misc("resolve-module", "no code for module ~S", {name});
}

// ---- lookup and binding ----

Value module_local_variable(Value module, Value symbol) {
    Module* m = as_module(module);
    if (m == nullptr) return kFalse;
    return m->lookup_local(module, symbol);
}

Value module_variable(Value module, Value symbol) {
    Module* m = as_module(module);
    if (m == nullptr) return kFalse;
    Value v = m->lookup_local(module, symbol);
    if (v != kFalse) return v;
    // By index: a binder may change the list while it is walked.
    for (std::size_t i = m->uses.size(); i > 0; --i) {
        if (i > m->uses.size()) continue;
        Value u = m->uses[i - 1];
        Module* used = as_module(u);
        if (used == nullptr) continue;
        v = used->lookup_local(u, symbol);
        if (v != kFalse) return v;
    }
    if (m->kind == interface_kind()) return kFalse;
    Value core = core_module();
    if (module != core) {
        v = as_module(core)->lookup_local(core, symbol);
        if (v != kFalse) return v;
    }
    if (module == cells().builtins) {
        auto it = cells().relocated.find(symbol.bits);
        if (it != cells().relocated.end()) return it->second;
    }
    return kFalse;
}

std::optional<Value> module_ref(Value module, Value symbol) {
    Value var = module_variable(module, symbol);
    if (var == kFalse || var_value(var) == kUndefined) return std::nullopt;
    return var_value(var);
}

std::optional<Value> module_add(Value module, Value symbol, Value variable) {
    Module& m = checked(module);
    m.filter |= filter_bit(symbol);
    auto it = m.obarray.find(symbol.bits);
    if (it != m.obarray.end()) {
        Value old = it->second;
        it->second = variable;
        return old;
    }
    m.obarray.emplace(symbol.bits, variable);
    if (std::find(m.names.begin(), m.names.end(), symbol) == m.names.end()) m.names.push_back(symbol);
    return std::nullopt;
}

bool module_remove(Value module, Value symbol) {
    Module& m = checked(module);
    if (m.obarray.erase(symbol.bits) == 0) return false;
    std::erase(m.names, symbol);
    return true;
}

Value module_ensure_local_variable(Value module, Value symbol) {
    Module& m = checked(module);
    if ((m.filter & filter_bit(symbol)) != 0) {
        auto it = m.obarray.find(symbol.bits);
        if (it != m.obarray.end()) return it->second;
    }
    Value var = make_variable(kUndefined);
    module_add(module, symbol, var);
    return var;
}

Value module_define(Value module, Value symbol, Value value) {
    Value var = module_ensure_local_variable(module, symbol);
    var.as<Variable>()->value = value;
    return var;
}

void module_use(Value module, Value interface) {
    Module& m = checked(module);
    std::erase(m.uses, interface);
    m.uses.push_back(interface);
}

void module_export(Value module, Value internal, Value external) {
    Module& m = checked(module);
    Value var = m.lookup_local(module, internal);
    if (var == kFalse) var = module_ensure_local_variable(module, internal);
    if (m.public_interface != kFalse && m.public_interface != module && as_module(m.public_interface) != nullptr)
        module_add(m.public_interface, external, var);
}

std::vector<std::pair<Value, Value>> module_bindings(Value module) {
    std::vector<std::pair<Value, Value>> out;
    Module* m = as_module(module);
    if (m == nullptr) return out;
    for (Value s : m->names) {
        auto it = m->obarray.find(s.bits);
        if (it != m->obarray.end()) out.emplace_back(s, it->second);
    }
    return out;
}

Value public_interface(Value module) {
    Module* m = as_module(module);
    return m == nullptr ? kFalse : m->public_interface;
}

Value custom_interface(Value source, const std::optional<std::vector<Selection>>& select,
                       const std::optional<std::string>& prefix, Value hide) {
    Module& src = checked(source);
    Value out = make_module(src.name, interface_kind());
    auto named = [&](Value s) {
        if (!prefix) return s;
        return intern(*prefix + std::string(symbol_name(s)));
    };
    if (!select) {
        for (auto& [s, var] : module_bindings(source)) {
            bool hidden = false;
            for (Value h = hide; h.is_pair(); h = cdr(h))
                if (car(h) == s) hidden = true;
            if (!hidden) module_add(out, named(s), var);
        }
        return out;
    }
    for (const Selection& sel : *select) {
        Value var = src.lookup_local(source, sel.source);
        if (var == kFalse) return error::misc("resolve-interface", "no binding `~A' in module ~A", {sel.source, src.name});
        module_add(out, is_symbol(sel.local) ? named(sel.local) : sel.local, var);
    }
    return out;
}

Value use_module_spec(Value module, Value spec) {
    if (!spec.is_pair()) return error::syntax_violation(kFalse, "bad module specification", spec, kFalse);
    bool plain = is_symbol(car(spec));
    Value name = plain ? spec : car(spec);
    Value target = resolve_module(name);
    if (target.failed()) return target;
    Value iface = public_interface(target);
    if (iface == kFalse) iface = target;
    if (plain) {
        module_use(module, iface);
        return iface;
    }
    std::optional<std::vector<Selection>> select;
    std::optional<std::string> prefix;
    Value hide = kNil;
    bool any = false;
    Value opts = cdr(spec);
    std::vector<Value> items;
    Value l = opts;
    for (; l.is_pair(); l = cdr(l)) items.push_back(car(l));
    if (l != kNil) items.clear();
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
        if (!is_keyword(items[i])) continue;
        std::string_view k = symbol_name(keyword_symbol(items[i]));
        Value v = items[i + 1];
        if (k == "hide") {
            any = true;
            hide = Value::is_list(v) ? v : kNil;
        } else if (k == "select") {
            any = true;
            select.emplace();
            if (v.is_pair()) {
                for (Value s = v; s.is_pair(); s = cdr(s)) {
                    Value e = car(s);
                    if (e.is_pair()) select->push_back({car(e), cdr(e)});
                    else select->push_back({e, e});
                }
            }
        } else if (k == "prefix") {
            any = true;
            if (is_symbol(v)) prefix = std::string(symbol_name(v));
            else prefix.reset();
        }
    }
    if (!any) {
        module_use(module, iface);
        return iface;
    }
    Value custom = custom_interface(iface, select, prefix, hide);
    if (custom.failed()) return custom;
    module_use(module, custom);
    return custom;
}

// ---- registration of native code ----

Value defprim(std::string_view name, std::uint16_t req, std::uint16_t opt, bool rest, PrimFn fn) {
    Value p = make_primitive(name, req, opt, rest, fn);
    Value var = module_ensure_local_variable(core_module(), intern(name));
    var.as<Variable>()->value = p;
    return p;
}

Value defvar(std::string_view name, Value value) { return module_define(core_module(), intern(name), value); }

Value core_ref(std::string_view name) {
    Value var = module_variable(builtins_module(), intern(name));
    if (var == kFalse || var_value(var) == kUndefined) {
        std::string msg = "core binding `";
        msg += name;
        msg += "` is missing";
        fatal(msg.c_str());
    }
    return var_value(var);
}

CoreRefs core_refs(std::string_view a, std::string_view b, std::string_view c) {
    return {core_ref(a), core_ref(b), core_ref(c)};
}

// ---- Scheme primitives ----

namespace {

#define MODULE_ARG(subr, pos)                                                                      \
    Module* m = as_module(a[pos - 1]);                                                             \
    if (m == nullptr) return error::wrong_type_expecting(subr, pos, "module", a[pos - 1])

Value prim_current_module(const Value*, std::size_t) { return current_module(); }
Value prim_set_current_module(const Value* a, std::size_t) {
    MODULE_ARG("set-current-module", 1);
    (void)m;
    return set_current_module(a[0]);
}
Value prim_modulep(const Value* a, std::size_t) { return Value::boolean(as_module(a[0]) != nullptr); }
Value prim_make_module(const Value*, std::size_t) { return make_module(kNil, directory_kind()); }

Value prim_resolve_module(const Value* a, std::size_t n) {
    if (auto found = find_registered(a[0])) return *found;
    Value r = resolve_module(a[0]);
    if (!r.failed()) return r;
    error::set_pending(kFalse, kNil); // resolve-module reports no failure
    for (std::size_t i = 1; i < n; ++i)
        if (a[i] == kFalse) return kFalse;
    return define_module(a[0]);
}
Value prim_resolve_interface(const Value* a, std::size_t) {
    Value r = resolve_module(a[0]);
    if (r.failed()) return r;
    Value i = public_interface(r);
    return i == kFalse ? r : i;
}
Value prim_module_public_interface(const Value* a, std::size_t) { return public_interface(a[0]); }
Value prim_set_module_public_interface(const Value* a, std::size_t) {
    MODULE_ARG("set-module-public-interface!", 1);
    m->public_interface = a[1];
    return kUnspecified;
}
Value prim_module_export_all(const Value* a, std::size_t) {
    MODULE_ARG("module-export-all!", 1);
    m->public_interface = a[0];
    return kUnspecified;
}
Value prim_module_name(const Value* a, std::size_t) {
    MODULE_ARG("module-name", 1);
    return m->name;
}
Value prim_set_module_name(const Value* a, std::size_t) {
    MODULE_ARG("set-module-name!", 1);
    m->name = a[1];
    return kUnspecified;
}
Value prim_module_kind(const Value* a, std::size_t) {
    MODULE_ARG("module-kind", 1);
    return m->kind;
}
Value prim_module_uses(const Value* a, std::size_t) {
    MODULE_ARG("module-uses", 1);
    return Value::list(m->uses.data(), m->uses.size());
}
Value prim_module_use(const Value* a, std::size_t) {
    MODULE_ARG("module-use!", 1);
    (void)m;
    if (as_module(a[1]) == nullptr) return error::wrong_type_expecting("module-use!", 2, "module", a[1]);
    module_use(a[0], a[1]);
    return kUnspecified;
}
Value prim_module_use_interfaces(const Value* a, std::size_t) {
    MODULE_ARG("module-use-interfaces!", 1);
    for (Value l = a[1]; l.is_pair(); l = cdr(l)) {
        std::erase(m->uses, car(l));
        m->uses.push_back(car(l));
    }
    return kUnspecified;
}
Value prim_module_binder(const Value* a, std::size_t) {
    MODULE_ARG("module-binder", 1);
    return m->binder;
}
Value prim_set_module_binder(const Value* a, std::size_t) {
    MODULE_ARG("set-module-binder!", 1);
    m->binder = a[1];
    return kUnspecified;
}
Value prim_module_submodules(const Value* a, std::size_t) {
    MODULE_ARG("module-submodules", 1);
    if (m->submodules == kFalse) m->submodules = hashtable::make_table();
    return m->submodules;
}
Value prim_set_module_submodules(const Value* a, std::size_t) {
    MODULE_ARG("set-module-submodules!", 1);
    m->submodules = a[1];
    return kUnspecified;
}
Value prim_module_variable(const Value* a, std::size_t) {
    MODULE_ARG("module-variable", 1);
    (void)m;
    return module_variable(a[0], a[1]);
}
Value prim_module_local_variable(const Value* a, std::size_t) {
    MODULE_ARG("module-local-variable", 1);
    return m->lookup_local(a[0], a[1]);
}
Value prim_module_make_local_var(const Value* a, std::size_t) {
    MODULE_ARG("module-make-local-var!", 1);
    (void)m;
    return module_ensure_local_variable(a[0], a[1]);
}
Value prim_module_ensure_local_variable(const Value* a, std::size_t) {
    MODULE_ARG("module-ensure-local-variable!", 1);
    (void)m;
    return module_ensure_local_variable(a[0], a[1]);
}
Value prim_module_add(const Value* a, std::size_t) {
    MODULE_ARG("module-add!", 1);
    (void)m;
    module_add(a[0], a[1], a[2]);
    return kUnspecified;
}
Value prim_module_remove(const Value* a, std::size_t) {
    MODULE_ARG("module-remove!", 1);
    (void)m;
    return Value::boolean(module_remove(a[0], a[1]));
}
Value prim_module_clear(const Value* a, std::size_t) {
    MODULE_ARG("module-clear!", 1);
    m->obarray.clear();
    m->names.clear();
    return kUnspecified;
}
Value prim_module_define(const Value* a, std::size_t) {
    MODULE_ARG("module-define!", 1);
    (void)m;
    module_define(a[0], a[1], a[2]);
    return kUnspecified;
}
Value prim_module_set(const Value* a, std::size_t) {
    MODULE_ARG("module-set!", 1);
    (void)m;
    Value var = module_variable(a[0], a[1]);
    if (var == kFalse) return error::unbound_variable(a[1]);
    var.as<Variable>()->value = a[2];
    return kUnspecified;
}
Value prim_module_ref(const Value* a, std::size_t n) {
    MODULE_ARG("module-ref", 1);
    (void)m;
    if (auto v = module_ref(a[0], a[1])) return *v;
    if (n > 2) return a[2];
    return error::misc("", "No variable named ~S ~S ~S", {a[1], intern("in"), a[0]});
}
Value prim_module_definedp(const Value* a, std::size_t) {
    if (as_module(a[0]) == nullptr) return error::wrong_type_expecting("module-defined?", 1, "module", a[0]);
    return Value::boolean(module_ref(a[0], a[1]).has_value());
}
Value prim_module_boundp(const Value* a, std::size_t) {
    if (as_module(a[0]) == nullptr) return error::wrong_type_expecting("module-bound?", 1, "module", a[0]);
    return Value::boolean(module_ref(a[0], a[1]).has_value());
}
Value prim_module_locally_boundp(const Value* a, std::size_t) {
    MODULE_ARG("module-locally-bound?", 1);
    Value var = m->lookup_local(a[0], a[1]);
    return Value::boolean(var != kFalse && var_value(var) != kUndefined);
}
Value prim_module_symbol_binding(const Value* a, std::size_t n) {
    MODULE_ARG("module-symbol-binding", 1);
    (void)m;
    if (auto v = module_ref(a[0], a[1])) return *v;
    if (n > 2) return a[2];
    return error::unbound_variable(a[1]);
}

std::pair<Value, Value> export_pair(Value e) {
    if (e.is_pair()) return {car(e), cdr(e)};
    return {e, e};
}

Value prim_module_export(const Value* a, std::size_t) {
    MODULE_ARG("module-export!", 1);
    (void)m;
    for (Value l = a[1]; l.is_pair(); l = cdr(l)) {
        auto [in, ex] = export_pair(car(l));
        module_export(a[0], in, ex);
    }
    return kUnspecified;
}
Value prim_module_re_export(const Value* a, std::size_t) {
    MODULE_ARG("module-re-export!", 1);
    for (Value l = a[1]; l.is_pair(); l = cdr(l)) {
        auto [in, ex] = export_pair(car(l));
        Value var = module_variable(a[0], in);
        if (var == kFalse) return error::misc("re-export", "Undefined variable: ~S", {in});
        if (m->public_interface != kFalse && m->public_interface != a[0] && as_module(m->public_interface) != nullptr)
            module_add(m->public_interface, ex, var);
    }
    return kUnspecified;
}
template <bool Collect> Value module_walk(const char* subr, const Value* a) {
    if (as_module(a[1]) == nullptr) return error::wrong_type_expecting(subr, 2, "module", a[1]);
    std::vector<Value> out;
    for (auto& [s, var] : module_bindings(a[1])) {
        Value args[2] = {s, var};
        Value r = eval::apply(a[0], args, 2);
        if (r.failed()) return r;
        if (Collect) out.push_back(r);
    }
    if (Collect) return Value::list(out.data(), out.size());
    return kUnspecified;
}
Value prim_module_map(const Value* a, std::size_t) { return module_walk<true>("module-map", a); }
Value prim_module_for_each(const Value* a, std::size_t) { return module_walk<false>("module-for-each", a); }

Value prim_variablep(const Value* a, std::size_t) { return Value::boolean(a[0].type_code() == VARIABLE); }
Value prim_make_variable(const Value* a, std::size_t) { return make_variable(a[0]); }
Value prim_make_undefined_variable(const Value*, std::size_t) { return make_variable(kUndefined); }
Value prim_variable_ref(const Value* a, std::size_t) {
    if (a[0].type_code() != VARIABLE) return error::wrong_type("variable-ref", 1, a[0]);
    Value v = var_value(a[0]);
    if (v == kUndefined) return error::misc("variable-ref", "Unbound variable: ~S", {a[0]});
    return v;
}
Value prim_variable_set(const Value* a, std::size_t) {
    if (a[0].type_code() != VARIABLE) return error::wrong_type("variable-set!", 1, a[0]);
    a[0].as<Variable>()->value = a[1];
    return kUnspecified;
}
Value prim_variable_boundp(const Value* a, std::size_t) {
    if (a[0].type_code() != VARIABLE) return error::wrong_type("variable-bound?", 1, a[0]);
    return Value::boolean(var_value(a[0]) != kUndefined);
}
Value prim_variable_unset(const Value* a, std::size_t) {
    if (a[0].type_code() != VARIABLE) return error::wrong_type("variable-unset!", 1, a[0]);
    a[0].as<Variable>()->value = kUndefined;
    return kUnspecified;
}
Value prim_definedp(const Value* a, std::size_t n) {
    Value m = n > 1 ? a[1] : current_module();
    if (as_module(m) == nullptr) return kFalse;
    return Value::boolean(module_ref(m, a[0]).has_value());
}
Value prim_the_root_module(const Value*, std::size_t) { return core_module(); }
Value prim_nested_ref_module(const Value* a, std::size_t) {
    auto found = find_registered(a[1]);
    return found ? *found : kFalse;
}
Value prim_module_observe(const Value*, std::size_t) { return kFalse; }
Value prim_module_modified(const Value*, std::size_t) { return kUnspecified; }

#undef MODULE_ARG

} // namespace

void register_primitives() {
    defprim("current-module", 0, 0, false, prim_current_module);
    defprim("interaction-environment", 0, 0, false, prim_current_module);
    defprim("set-current-module", 1, 0, false, prim_set_current_module);
    defprim("module?", 1, 0, false, prim_modulep);
    defprim("make-module", 0, 1, false, prim_make_module);
    defprim("resolve-module", 1, 0, true, prim_resolve_module);
    defprim("resolve-interface", 1, 0, true, prim_resolve_interface);
    defprim("module-public-interface", 1, 0, false, prim_module_public_interface);
    defprim("set-module-public-interface!", 2, 0, false, prim_set_module_public_interface);
    defprim("module-export-all!", 1, 0, false, prim_module_export_all);
    defprim("module-name", 1, 0, false, prim_module_name);
    defprim("set-module-name!", 2, 0, false, prim_set_module_name);
    defprim("module-kind", 1, 0, false, prim_module_kind);
    defprim("module-uses", 1, 0, false, prim_module_uses);
    defprim("module-use!", 2, 0, false, prim_module_use);
    defprim("module-use-interfaces!", 2, 0, false, prim_module_use_interfaces);
    defprim("module-binder", 1, 0, false, prim_module_binder);
    defprim("set-module-binder!", 2, 0, false, prim_set_module_binder);
    defprim("module-submodules", 1, 0, false, prim_module_submodules);
    defprim("set-module-submodules!", 2, 0, false, prim_set_module_submodules);
    defprim("module-variable", 2, 0, false, prim_module_variable);
    defprim("module-local-variable", 2, 0, false, prim_module_local_variable);
    defprim("module-make-local-var!", 2, 0, false, prim_module_make_local_var);
    defprim("module-ensure-local-variable!", 2, 0, false, prim_module_ensure_local_variable);
    defprim("module-add!", 3, 0, false, prim_module_add);
    defprim("module-remove!", 2, 0, false, prim_module_remove);
    defprim("module-clear!", 1, 0, false, prim_module_clear);
    defprim("module-define!", 3, 0, false, prim_module_define);
    defprim("module-set!", 3, 0, false, prim_module_set);
    defprim("module-ref", 2, 1, false, prim_module_ref);
    defprim("module-defined?", 2, 0, false, prim_module_definedp);
    defprim("module-bound?", 2, 0, false, prim_module_boundp);
    defprim("module-locally-bound?", 2, 0, false, prim_module_locally_boundp);
    defprim("module-symbol-binding", 2, 1, false, prim_module_symbol_binding);
    defprim("module-export!", 2, 0, false, prim_module_export);
    defprim("module-re-export!", 2, 0, false, prim_module_re_export);
    defprim("module-map", 2, 0, false, prim_module_map);
    defprim("module-for-each", 2, 0, false, prim_module_for_each);
    defprim("variable?", 1, 0, false, prim_variablep);
    defprim("make-variable", 1, 0, false, prim_make_variable);
    defprim("make-undefined-variable", 0, 0, false, prim_make_undefined_variable);
    defprim("variable-ref", 1, 0, false, prim_variable_ref);
    defprim("variable-set!", 2, 0, false, prim_variable_set);
    defprim("variable-bound?", 1, 0, false, prim_variable_boundp);
    defprim("variable-unset!", 1, 0, false, prim_variable_unset);
    defprim("defined?", 1, 1, false, prim_definedp);
    defprim("the-root-module", 0, 0, false, prim_the_root_module);
    defprim("the-scm-module", 0, 0, false, prim_the_root_module);
    defprim("nested-ref-module", 2, 0, false, prim_nested_ref_module);
    defprim("module-observe", 2, 0, false, prim_module_observe);
    defprim("module-modified", 1, 0, false, prim_module_modified);
}

} // namespace kestrun_scheme::module

#include "scheme/module.hpp"

#include <map>

#include "scheme/error.hpp"
#include "scheme/printer.hpp"

namespace kestrun_scheme::module {

using namespace value;

thread_local ModuleLoader MODULE_LOADER = nullptr;

namespace {

struct Cells {
    Value core = kThrown;
    Value root = kThrown;
    Value current = kThrown;
    Value builtins = kThrown;
    std::map<std::string, Value> registry; // written name -> module
};

Cells& cells() {
    thread_local Cells c;
    return c;
}

std::string key_of(Value name) { return printer::write_string(name); }

Value directory_kind() { return KESTRUN_SYM("directory"); }

} // namespace

void Module::print(std::string& out, bool) const {
    out += "#<directory ";
    printer::print(name, out, true);
    out += ">";
}

Module* as_module(Value v) { return as_foreign<Module>(v); }

Value make_module(Value name) {
    Value m = make_foreign<Module>();
    Module* mod = as_module(m);
    mod->name = name;
    mod->kind = directory_kind();
    return m;
}

Value core_module() {
    Cells& c = cells();
    if (c.core.bits == 0) {
        Value name = Value::list({intern("kscheme")});
        c.core = make_module(name);
        as_module(c.core)->public_interface = c.core;
        registry_root();
        c.registry[key_of(name)] = c.core;
    }
    return c.core;
}

Value registry_root() {
    Cells& c = cells();
    if (c.root.bits == 0) c.root = make_module(kNil);
    return c.root;
}

Value builtins_module() {
    Cells& c = cells();
    if (c.builtins.bits == 0) {
        c.builtins = make_module(Value::list({intern("%builtins")}));
        as_module(c.builtins)->uses.push_back(core_module());
    }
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

Value define_module(Value name) {
    Cells& c = cells();
    core_module();
    std::string key = key_of(name);
    auto it = c.registry.find(key);
    if (it != c.registry.end()) return it->second;
    Value m = make_module(name);
    Module* mod = as_module(m);
    // A new module sees the core bindings; its public interface starts empty.
    mod->uses.push_back(core_module());
    Value iface = make_module(name);
    mod->public_interface = iface;
    c.registry.emplace(key, m);
    return m;
}

Value resolve_module(Value name) {
    Cells& c = cells();
    core_module();
    auto it = c.registry.find(key_of(name));
    if (it != c.registry.end()) return it->second;
    if (MODULE_LOADER != nullptr) {
        int r = MODULE_LOADER(name);
        if (r == 2) return kThrown;
        if (r == 1) {
            it = c.registry.find(key_of(name));
            if (it != c.registry.end()) return it->second;
        }
    }
    return error::misc("resolve-module", "no code for module ~S", {name});
}

namespace {
Value lookup(Module* m, Value symbol, int depth) {
    auto it = m->bindings.find(symbol.bits);
    if (it != m->bindings.end()) return it->second;
    if (depth > 64) return kFalse;
    for (auto u = m->uses.rbegin(); u != m->uses.rend(); ++u) {
        Value v = lookup(as_module(*u), symbol, depth + 1);
        if (v != kFalse) return v;
    }
    return kFalse;
}
} // namespace

Value module_variable(Value module, Value symbol) {
    Module* m = as_module(module);
    if (m == nullptr) return kFalse;
    return lookup(m, symbol, 0);
}

Value module_ensure_local_variable(Value module, Value symbol) {
    Module* m = as_module(module);
    if (m == nullptr) fatal("module_ensure_local_variable: not a module");
    auto it = m->bindings.find(symbol.bits);
    if (it != m->bindings.end()) return it->second;
    Value var = make_variable(kUndefined);
    m->bindings.emplace(symbol.bits, var);
    m->order.push_back(symbol);
    return var;
}

void module_add(Value module, Value symbol, Value variable) {
    Module* m = as_module(module);
    auto [it, fresh] = m->bindings.insert_or_assign(symbol.bits, variable);
    (void)it;
    if (fresh) m->order.push_back(symbol);
}

std::vector<std::pair<Value, Value>> module_bindings(Value module) {
    Module* m = as_module(module);
    std::vector<std::pair<Value, Value>> out;
    for (Value s : m->order) out.emplace_back(s, m->bindings.at(s.bits));
    return out;
}

bool use_module_spec(Value module, Value spec) {
    if (!spec.is_pair()) {
        error::syntax_violation(kFalse, "bad module specification", spec, kFalse);
        return false;
    }
    Value name = spec;
    Value options = kNil;
    if (car(spec).is_pair()) {
        name = car(spec);
        options = cdr(spec);
    }
    Value target = resolve_module(name);
    if (target.failed()) return false;
    Module* t = as_module(target);
    Value iface = t->public_interface == kFalse ? target : t->public_interface;
    if (options == kNil) {
        as_module(module)->uses.push_back(iface);
        return true;
    }
    // Selection, hiding, prefix and renaming make a custom interface.
    Value select = kFalse;
    Value hide = kNil;
    Value prefix = kFalse;
    for (Value o = options; o.is_pair() && cdr(o).is_pair(); o = cdr(cdr(o))) {
        Value k = car(o);
        std::string_view kn = is_keyword(k) ? symbol_name(keyword_symbol(k)) : std::string_view{};
        if (kn == "select") select = car(cdr(o));
        else if (kn == "hide") hide = car(cdr(o));
        else if (kn == "prefix") prefix = car(cdr(o));
    }
    Value custom = make_module(name);
    Module* src = as_module(iface);
    auto hidden = [&](Value s) {
        for (Value h = hide; h.is_pair(); h = cdr(h))
            if (car(h) == s) return true;
        return false;
    };
    auto add = [&](Value local, Value exported) {
        Value var = lookup(src, local, 0);
        if (var == kFalse || hidden(local)) return;
        Value nm = exported;
        if (is_symbol(prefix)) nm = intern(std::string(symbol_name(prefix)) + std::string(symbol_name(exported)));
        module_add(custom, nm, var);
    };
    if (select != kFalse) {
        for (Value s = select; s.is_pair(); s = cdr(s)) {
            Value e = car(s);
            if (e.is_pair()) add(car(e), cdr(e));
            else add(e, e);
        }
    } else {
        for (Value s : src->order) add(s, s);
    }
    as_module(module)->uses.push_back(custom);
    return true;
}

Value defprim(std::string_view name, std::uint16_t req, std::uint16_t opt, bool rest, PrimFn fn) {
    Value p = make_primitive(name, req, opt, rest, fn);
    Value var = module_ensure_local_variable(core_module(), intern(name));
    var.as<Variable>()->value = p;
    return p;
}

Value core_ref(std::string_view name) {
    Value var = module_variable(builtins_module(), intern(name));
    if (var == kFalse || var.as<Variable>()->value == kUndefined) {
        std::string msg = "missing core binding: ";
        msg += name;
        fatal(msg.c_str());
    }
    return var.as<Variable>()->value;
}

namespace {

Value prim_current_module(const Value*, std::size_t) { return current_module(); }
Value prim_set_current_module(const Value* a, std::size_t) {
    if (as_module(a[0]) == nullptr) return error::wrong_type_expecting("set-current-module", 1, "module", a[0]);
    return set_current_module(a[0]);
}
Value prim_resolve_module(const Value* a, std::size_t) { return resolve_module(a[0]); }
Value prim_modulep(const Value* a, std::size_t) { return Value::boolean(as_module(a[0]) != nullptr); }

} // namespace

void register_primitives() {
    defprim("current-module", 0, 0, false, prim_current_module);
    defprim("set-current-module", 1, 0, false, prim_set_current_module);
    defprim("resolve-module", 1, 0, true, prim_resolve_module);
    defprim("module?", 1, 0, false, prim_modulep);
}

} // namespace kestrun_scheme::module

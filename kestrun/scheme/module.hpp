#pragma once
// Modules: named tables of variables with used interfaces, a public interface
// and a registry tree; the registration path of native primitives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "scheme/value.hpp"

namespace kestrun_scheme::module {

using value::Value;

class Module : public value::Object {
public:
    std::vector<Value> uses;                           // last added is searched first
    std::vector<Value> names;                          // symbols in order of first binding
    Value name = value::kNil;
    std::unordered_map<std::uint64_t, Value> obarray; // symbol word -> variable
    Value public_interface = value::kFalse;
    Value kind = value::kFalse;
    Value submodules = value::kFalse; // #f or a hash table: name component -> module
    Value binder = value::kFalse;
    std::uint64_t filter = 0;

    // Own bindings, then the binder; a miss is #f.
    Value lookup_local(Value self, Value symbol);

    std::string_view type_name() const override { return "module"; }
    void print(std::string& out, bool write) const override;
};

// The filter bit of a symbol.
std::uint64_t filter_bit(Value symbol);

Module* as_module(Value v);
Value make_module(Value name, Value kind);

Value core_module();
Value registry_root();
Value current_module();
// Replaces the current module; returns the previous one.
Value set_current_module(Value m);
Value builtins_module();

// The registered module of that name, created (with its interface) when missing.
Value define_module(Value name);
// The registered module, created for library prefixes or loaded; 0 with an error.
Value resolve_module(Value name);
// The registered module of that name, if any (the empty list is the root).
std::optional<Value> find_registered(Value name);
void register_module(Value name, Value module);

// Full lookup: the variable, or #f (variables are never #f).
Value module_variable(Value module, Value symbol);
// The bound value, or none.
std::optional<Value> module_ref(Value module, Value symbol);
// Local lookup (own bindings, then binder): the variable, or #f.
Value module_local_variable(Value module, Value symbol);
Value module_ensure_local_variable(Value module, Value symbol);
Value module_define(Value module, Value symbol, Value value);
// Binds the symbol to the variable object; the previous variable, if any.
std::optional<Value> module_add(Value module, Value symbol, Value variable);
// Removes the symbol from the own bindings and the names order.
bool module_remove(Value module, Value symbol);
void module_use(Value module, Value interface);
void module_export(Value module, Value internal, Value external);
std::vector<std::pair<Value, Value>> module_bindings(Value module);
Value public_interface(Value module);

struct Selection {
    Value source;
    Value local;
};
// A new interface module over the source interface; 0 with an error.
Value custom_interface(Value source, const std::optional<std::vector<Selection>>& select,
                       const std::optional<std::string>& prefix, Value hide);
// Adds the interface named by spec to the module's uses: the interface, or 0.
Value use_module_spec(Value module, Value spec);

// Makes a primitive and binds it in the core module.
Value defprim(std::string_view name, std::uint16_t req, std::uint16_t opt, bool rest, value::PrimFn fn);
Value defvar(std::string_view name, Value value);
// The value of a %builtins variable; stops the interpreter when missing.
Value core_ref(std::string_view name);
struct CoreRefs {
    Value a, b, c;
};
CoreRefs core_refs(std::string_view a, std::string_view b, std::string_view c);

// Core bindings that library modules took out of (kscheme).
std::unordered_map<std::uint64_t, Value>& relocated();
// Builds the library modules, moving and sharing core names into them.
void relocate_library_bindings();

// Loads a module's file: 0 not found, 1 loaded, 2 failed (error pending).
using ModuleLoader = int (*)(Value name);
extern thread_local ModuleLoader MODULE_LOADER;

// Registers the module and variable primitives.
void register_primitives();

} // namespace kestrun_scheme::module

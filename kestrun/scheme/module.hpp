#pragma once
// Modules: named tables of variables with used modules and a public interface.

#include <cstdint>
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
    Value name = value::kNil;
    Value kind = value::kFalse;
    Value public_interface = value::kFalse;
    std::unordered_map<std::uint64_t, Value> bindings; // symbol word -> variable
    std::vector<Value> order;                          // symbols in binding order
    std::vector<Value> uses;

    std::string_view type_name() const override { return "module"; }
    void print(std::string& out, bool write) const override;
};

Module* as_module(Value v);
Value make_module(Value name);

Value core_module();
Value registry_root();
Value current_module();
// Replaces the current module; returns the previous one.
Value set_current_module(Value m);
Value builtins_module();

// The registered module of that name, created when missing.
Value define_module(Value name);
// The registered module, loading its file when needed; 0 with misc-error.
Value resolve_module(Value name);

// The variable visible under the symbol, or #f.
Value module_variable(Value module, Value symbol);
Value module_ensure_local_variable(Value module, Value symbol);
void module_add(Value module, Value symbol, Value variable);
std::vector<std::pair<Value, Value>> module_bindings(Value module);
// Adds the interface named by spec to the module's uses; false on error.
bool use_module_spec(Value module, Value spec);

// Makes a primitive and binds it in the core module.
Value defprim(std::string_view name, std::uint16_t req, std::uint16_t opt, bool rest, value::PrimFn fn);
// The value of a %builtins variable; stops the interpreter when missing.
Value core_ref(std::string_view name);

// Loads a module's file: 0 not found, 1 loaded, 2 failed (error pending).
using ModuleLoader = int (*)(Value name);
extern thread_local ModuleLoader MODULE_LOADER;

// Registers the module primitives (resolve-module, current-module, ...).
void register_primitives();

} // namespace kestrun_scheme::module

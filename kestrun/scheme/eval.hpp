#pragma once
// The evaluator, top-level evaluation and loading.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scheme/compile.hpp"
#include "scheme/value.hpp"

namespace kestrun_scheme::eval {

using value::Value;

inline constexpr std::size_t MAX_CALL_DEPTH = 180000;

// The primitive registered as apply (recognised in tail calls).
extern thread_local Value APPLY_PRIM;
// The primitive %values->list, which receives a values object unreduced.
extern thread_local Value VALUES_TO_LIST_PRIM;

// The Lambdas of the active closure calls, innermost last.
std::vector<compile::Lambda*>& calls();
// The names of the files being loaded, innermost last.
std::vector<Value>& loading();

// The one entry through which native code calls a Scheme procedure.
Value apply(Value f, const Value* args, std::size_t n);
std::size_t call_depth();
void unwind_calls(std::size_t depth);
Value call_closure(Value closure, const Value* args, std::size_t n);
// procedure, spread arguments; false with an error pending.
bool spread_apply_args(const Value* args, std::size_t n, Value& procedure, std::vector<Value>& out);
Value raise_stack_overflow();
Value resolve_global(compile::GlobalRef* ref);

Value eval_toplevel(Value form);
Value eval_in_module(Value form, Value module);
Value eval_str(std::string_view text);
Value load_file(std::string_view path);
void set_load_path(const std::vector<std::string>& dirs);
std::optional<std::string> search_load_path(std::string_view name);
int load_module_file(Value name);
void init_load_path();

} // namespace kestrun_scheme::eval

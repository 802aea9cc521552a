#pragma once
// Macro objects, syntax identifiers and expansion.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "scheme/compile.hpp"
#include "scheme/value.hpp"

namespace kestrun_scheme::syntax {

using value::Value;

// A syntax identifier: a symbol renamed into a module. Identifiers are
// interned per expansion scope, so one expansion's names bind only each other.
class Ident : public value::Object {
public:
    Value name = value::kFalse;   // the base symbol
    Value inner = value::kFalse;  // the wrapped symbol or identifier
    Value module = value::kFalse; // where a free use is looked up
    bool transparent = false;     // made by a top-level macro

    std::string_view type_name() const override { return "syntax"; }
    void print(std::string& out, bool write) const override;
};

class Macro : public value::Object {
public:
    // Core: compiled by the compiler itself; Native: a rewriter function;
    // Rules: syntax-rules clauses; Procedure: a hygienic transformer
    // procedure; Defmacro: a procedure applied to the stripped arguments.
    enum class Transformer { Core, Native, Rules, Procedure, Defmacro };
    Transformer kind = Transformer::Procedure;
    compile::CoreCompiler core = nullptr;
    compile::Rewriter rewriter = nullptr;
    Value procedure = value::kFalse;
    std::vector<Value> literals;                  // Rules
    std::vector<std::pair<Value, Value>> clauses; // Rules: (pattern, template)
    Value ellipsis = value::kFalse;               // Rules
    Value name = value::kFalse;
    Value module = value::kFalse;
    std::uint8_t top_level = 0;
    std::uint8_t second_flag = 0;
    int definition_kind = 0; // 0 expression, 1 begin, 2 define, 3 define-syntax

    std::string_view type_name() const override { return "macro"; }
    void print(std::string& out, bool write) const override;
};

Ident* as_ident(Value v);
Macro* as_macro(Value v);
bool is_identifier(Value v); // symbol or syntax identifier
// The symbol of a symbol or identifier.
Value ident_symbol(Value v);

bool contains_ident(Value datum);
Value strip_syntax(Value datum);

// A new macro object of the given kind (the kind's own fields are left empty).
Value make_macro(Macro::Transformer kind, Value name, Value module, std::uint8_t second_flag,
                 std::uint8_t top_level);

// The identifier interned for (x, module) in the current expansion scope; x
// itself when no scope is open.
Value wrap(Value x, Value module);
// A copy of the datum's pairs with every symbol wrapped for the module.
Value wrap_datum(Value datum, Value module);
// The identifier of a core keyword resolved in the builtins module, so that
// generated code cannot be captured by a user binding of the same name.
Value core_ident(std::string_view name);

// A pattern-variable binding of a match.
struct Binding {
    Value var;
    Value value;
    std::uint32_t depth;
};
struct MatchContext {
    std::vector<Value> literals;
    Value ellipsis;
    bool by_name;
};
// Matches form against pattern, appending to bindings; false on no match.
bool match_pattern(const MatchContext& ctx, Value pattern, Value form, std::vector<Binding>& bindings);
// The pattern variables of a pattern with their ellipsis depths, in pattern order.
std::vector<std::pair<Value, std::uint32_t>> pattern_vars(const MatchContext& ctx, Value pattern);
// Instantiates a template; 0 with a syntax error pending.
Value instantiate_template(Value tmpl, std::vector<Binding>& bindings, Value ellipsis, Value module,
                           bool by_name);

// Applies a non-core macro to a form; 0 with an error pending.
Value expand(compile::Compiler& c, Value macro, Value form);
// The name and macro of a define-syntax family form; none on failure.
std::optional<std::pair<Value, Value>> macro_from_definition(compile::Compiler& c, Value form, bool toplevel);

void register_primitives();

} // namespace kestrun_scheme::syntax

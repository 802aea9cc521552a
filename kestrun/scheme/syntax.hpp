#pragma once
// Macro objects, syntax identifiers and expansion.

#include <cstdint>
#include <optional>
#include <utility>

#include "scheme/compile.hpp"
#include "scheme/value.hpp"

namespace kestrun_scheme::syntax {

using value::Value;

// A syntax identifier: a symbol renamed into a module.
class Ident : public value::Object {
public:
    Value name = value::kFalse;
    Value inner = value::kFalse;
    Value module = value::kFalse;
    bool module_bound = false;

    std::string_view type_name() const override { return "syntax"; }
    void print(std::string& out, bool write) const override;
};

class Macro : public value::Object {
public:
    enum class Transformer { Core, Rewriter, Procedure, MacroProcedure };
    Transformer kind = Transformer::Procedure;
    compile::CoreCompiler core = nullptr;
    compile::Rewriter rewriter = nullptr;
    Value procedure = value::kFalse;
    Value name = value::kFalse;
    Value module = value::kFalse;
    std::uint8_t flags = 0;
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

// Applies a non-core macro to a form; 0 with an error pending.
Value expand(compile::Compiler& c, Value macro, Value form);
// The name and macro of a define-syntax family form; none on failure.
std::optional<std::pair<Value, Value>> macro_from_definition(compile::Compiler& c, Value form, bool toplevel);

void register_primitives();

} // namespace kestrun_scheme::syntax

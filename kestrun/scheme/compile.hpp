#pragma once
// The compiler: a form into a tree of nodes with resolved variables.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "scheme/reader.hpp"
#include "scheme/value.hpp"

namespace kestrun_scheme::compile {

using value::Value;

struct VarInfo {
    Value name;
    std::uint32_t slot;
    bool captured;
    bool assigned;
    bool boxed;
    bool late;
    bool pattern;               // a syntax-case pattern variable
    std::uint32_t pattern_depth; // its ellipsis depth
};

struct CaptureSrc {
    std::uint32_t from_capture; // 0: slot of the creating frame; 1: capture of its closure
    std::uint32_t index;
};

// The shared reference to a module variable, one per (module, symbol).
struct GlobalRef {
    Value symbol;
    Value module;
    value::Variable* cell;
    static GlobalRef* intern(Value module, Value symbol);
};

enum class Kind : std::uint8_t {
    Const, Local, Captured, Global, SetLocal, SetCaptured, SetGlobal, Bind, DefaultArg, Reserve, Init,
    Define, If, Seq, And, Or, Closure, Call,
};

struct Lambda;

struct Node {
    Kind kind;
    bool tail;
    std::uint32_t index; // capture index
    std::uint32_t count; // nodes / vars / arguments
    Value value;         // Const
    VarInfo* var;
    GlobalRef* ref;
    Node* a;             // value, test, callee, default
    Node* b;             // then
    Node* c;             // else
    Node** nodes;        // Seq, And, Or, Call arguments
    VarInfo** vars;      // Reserve
    Lambda* lambda;      // Closure
};

struct KeyParam {
    Value keyword;
    VarInfo* var;
};

struct Lambda {
    CaptureSrc* captures;
    std::uint32_t capture_count;
    std::uint32_t* boxed_param_slots;
    std::uint32_t boxed_count;
    bool boxed_computed;
    KeyParam* keys;
    std::uint32_t key_count;
    VarInfo** params;
    std::uint32_t param_count;
    Value name;
    VarInfo* rest;
    Node* body;
    Value docstring;
    bool has_location;
    reader::SourceLoc location;
    Value module;
    Value formals;
    std::uint32_t required_count;
    std::uint32_t optional_count;
    std::uint32_t frame_size;
    bool key_seen;
    bool allow_other_keys;
};

struct Bound {
    VarInfo* var;  // null for a macro binding
    Value macro;
};

struct Resolved {
    enum Kind { NotFound, Local, Captured, Macro } kind = NotFound;
    VarInfo* var = nullptr;
    std::uint32_t index = 0;
    Value macro;
};

struct Scope {
    std::vector<std::pair<Value, Bound>> bindings;
    std::vector<std::pair<VarInfo*, CaptureSrc>> captures;
    Scope* parent = nullptr;
    std::uint32_t next_slot = 0;

    VarInfo* declare(Value name, bool late);
    Resolved lookup(Value name);
};

struct CompileCtx {
    bool tail;
    bool toplevel;
    bool definitions;
};

struct ParsedFormals {
    std::vector<Value> required;
    std::vector<std::pair<Value, std::optional<Value>>> optional;
    struct Key {
        Value name;
        std::optional<Value> init;
        Value keyword;
    };
    std::vector<Key> keys;
    std::optional<Value> rest;
    bool key_seen = false;
    bool allow_other_keys = false;
};

// Parses a parameter list; none with a syntax-error pending.
std::optional<ParsedFormals> parse_formals(Value formals, bool keyword_syntax);

// Compile results are nodes, or null with an error pending.
class Compiler {
public:
    Value module;
    std::optional<reader::SourceLoc> location;

    Node* compile(Value form, Scope& scope, CompileCtx ctx);
    Node* compile_seq(const std::vector<Value>& forms, Scope& scope, CompileCtx ctx);
    Node* compile_body(const std::vector<Value>& forms, Scope& scope, bool tail, Value whole_form);
    Node* compile_let_body(const std::vector<Value>& forms, Scope& scope, bool tail);
    Node* compile_lambda(Value name, Value formals, const ParsedFormals& parsed, const std::vector<Value>& body,
                         Scope& scope, std::optional<reader::SourceLoc> loc);
    Node* compile_lambda_of(Value name, Value formals, const ParsedFormals& parsed, std::vector<Value> body,
                            Scope& scope, std::optional<reader::SourceLoc> loc, Value whole_form);
    Lambda* compile_toplevel(Value form);
    bool define_syntax_form(Value form, Scope* scope);
    // The macro object the head names, or #f.
    Value head_macro(Scope* scope, Value head);
};

using CoreCompiler = Node* (*)(Compiler&, Value form, Scope& scope, CompileCtx ctx);
using Rewriter = Value (*)(Compiler&, Value form);

Value defcore(std::string_view name, CoreCompiler fn, int definition_kind);
Value defrewrite(std::string_view name, Rewriter fn);
void register_core_forms();

// Node builders.
Node* const_node(Value v);
Node* call_node(Node* callee, const std::vector<Node*>& args, bool tail);
// A call of a %builtins procedure, never in tail position.
Node* call_builtin(std::string_view name, const std::vector<Node*>& args);
// A reference to a variable of the current frame.
Node* local_node(VarInfo* var);
// Binds a variable of the current frame to a value.
Node* bind_node(VarInfo* var, Node* value);
Node* if_node(Node* test, Node* then, Node* otherwise);
Node* sequence_node(const std::vector<Node*>& nodes);

} // namespace kestrun_scheme::compile

#pragma once
// Context definitions (the \context blocks of output definitions) and the
// lists of context modifications (\with blocks) that change them.

#include <optional>
#include <string_view>

#include "engraver/input.hpp"
#include "scheme/value.hpp"

namespace kestrun::context_def {

using kestrun_scheme::value::Value;

// The child context types a definition accepts, the default child first.
struct AcceptanceSet {
    Value accepted = kestrun_scheme::value::kNil;
    Value default_child = kestrun_scheme::value::kNil;

    void accept_default(Value name);
    void deny(Value name);
    void accept(Value name);
};

// A list of context modifications, kept in the order added.
class ContextMod : public kestrun_scheme::value::Object {
public:
    Value mods = kestrun_scheme::value::kNil; // newest first
    Value self = kestrun_scheme::value::kFalse;

    static ContextMod* make();
    // A new object over the same modification list.
    ContextMod* copy() const;
    void add_context_mod(Value mod);
    // Each modification of the list, in order.
    void add_context_mods(Value list);
    // The modifications, oldest first.
    Value get_mods() const;

    std::string_view type_name() const override { return "Context_mod"; }
    void print(std::string& out, bool write) const override;
};

class ContextDef : public kestrun_scheme::value::Object {
public:
    Value translator_mods = kestrun_scheme::value::kNil;
    AcceptanceSet acceptance;
    Value property_ops = kestrun_scheme::value::kNil;
    Value description = kestrun_scheme::value::kNil;
    Value context_name;
    Value aliases = kestrun_scheme::value::kNil;
    Value group_type = kestrun_scheme::value::kNil;
    std::optional<input::Input> origin;
    Value grob_descriptions = kestrun_scheme::value::kNil;
    Value self = kestrun_scheme::value::kFalse;

    ContextDef();
    static ContextDef* make();
    // Applies one modification; malformed ones are reported and ignored.
    void add_context_mod(Value mod);
    ContextDef* clone_def() const;
    // The field named by the key, or none.
    std::optional<Value> lookup(Value key) const;
    // The translator names: the latest "consists" first, removed ones left out.
    Value translator_names(Value extra_mods) const;

    std::string_view type_name() const override { return "Context_def"; }
    void print(std::string& out, bool write) const override;
};

ContextDef* as_context_def(Value v);
ContextMod* as_context_mod(Value v);

void register_primitives();

} // namespace kestrun::context_def

#pragma once
// Context definitions, the templates from which contexts of one type are
// made (the \context blocks of output definitions), the modification lists
// of \with blocks that change them, and the accepted-children sets they
// carry.

#include <optional>
#include <string>
#include <vector>

#include "engraver/input.hpp"
#include "scheme/value.hpp"

namespace kestrun::output_def {
class OutputDef;
}
namespace kestrun::context {
class Context;
struct GlobalPart;
}

namespace kestrun::context_def {

using kestrun_scheme::value::Value;

// The accepted child context names, with the default child first when
// there is one; names compare with equal?.
struct AcceptanceSet {
    Value accepted = kestrun_scheme::value::kNil;
    // The default child's name, or '() for a bottom context.
    Value default_child = kestrun_scheme::value::kNil;

    // Adds the name behind the default child (or in front); nothing for
    // the default child itself; a name accepted twice is listed twice.
    void accept(Value name);
    // Removes every occurrence; clears the default child when it is the name.
    void deny(Value name);
    // Moves the name to the front and makes it the default child.
    void accept_default(Value name);
};

class ContextDef : public kestrun_scheme::value::Object {
public:
    // (consists name) and (remove name) entries, newest first.
    Value translator_mods = kestrun_scheme::value::kNil;
    AcceptanceSet acceptance;
    // Whole push, pop, assign, unset and apply modifications, newest first.
    Value property_ops = kestrun_scheme::value::kNil;
    Value description = kestrun_scheme::value::kNil;
    Value context_name;
    // Other names of the type, newest first.
    Value aliases = kestrun_scheme::value::kNil;
    // Engraver_group, Performer_group, Score_engraver, Score_performer.
    Value group_type = kestrun_scheme::value::kNil;
    std::optional<input::Input> origin;
    // For the Global definition: grob name to default property alist.
    Value grob_descriptions = kestrun_scheme::value::kNil;
    Value self = kestrun_scheme::value::kFalse;

    ContextDef();

    // A new, empty definition.
    static ContextDef* make();

    // A new, unattached context of this type with the user's operations
    // (their accepts, denies and default-child entries applied); the global
    // part makes it a global context. None with an error pending.
    context::Context* instantiate(Value ops, const context::GlobalPart* global) const;

    // Applies one modification; malformed and unknown ones are reported as
    // programming errors and change nothing.
    void add_context_mod(Value modification);
    // The translator names (or other designators), the most recently
    // consisted first, with the extra modifications applied after the
    // definition's own.
    Value translator_names(Value extra_mods) const;
    // The chain of default children from the start name to a bottom
    // definition; empty (after a warning) when it breaks.
    static std::vector<ContextDef*> path_to_bottom_context(const output_def::OutputDef& odef, Value start);
    // The shortest chain of definitions, each accepted by the one before,
    // from this definition to one of the wanted type; the first level uses
    // the given accepted list.
    std::vector<ContextDef*> path_to_acceptable_context(Value type, const output_def::OutputDef& odef,
                                                        Value accepted) const;
    // A field by its name; none for any other key.
    std::optional<Value> lookup(Value key) const;
    Value to_alist() const;
    ContextDef* clone_def() const;

    std::string_view type_name() const override { return "Context_def"; }
    void print(std::string& out, bool write) const override;
};

ContextDef* as_context_def(Value v);

// The definition bound to the name in the output definition's scope chain;
// none when the first bound value is not a definition, or nothing is bound.
ContextDef* find_context_def(const output_def::OutputDef& odef, Value name);

// A name given as a string or a symbol, as a symbol; other values as they are.
Value name_symbol(Value v);

// The modifications of a \with block, newest first.
class ContextMod : public kestrun_scheme::value::Object {
public:
    Value mods = kestrun_scheme::value::kNil;
    Value self = kestrun_scheme::value::kFalse;

    static ContextMod* make();
    // Its get_mods gives the list's elements; an improper list gives none.
    static ContextMod* from_list(Value list);

    void add_context_mod(Value modification);
    // Adds the elements of the list in their order.
    void add_context_mods(Value list);
    // A new object sharing the list.
    ContextMod* copy() const;
    // The modifications in the order they were added.
    Value get_mods() const;

    std::string_view type_name() const override { return "Context_mod"; }
    void print(std::string& out, bool write) const override;
};

ContextMod* as_context_mod(Value v);

void register_primitives();

} // namespace kestrun::context_def

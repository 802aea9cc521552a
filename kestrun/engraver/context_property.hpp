#pragma once
// Grob property stacks: the overrides, reverts and temporary overrides that
// contexts make to the default properties of grobs, kept per grob name as a
// stack in front of the parent context's description, with a flattened copy
// rebuilt only when something changed; and the application of whole lists
// of property operations to a context.

#include <cstdint>
#include <string>

#include "scheme/value.hpp"

namespace kestrun::context {
class Context;
}

namespace kestrun::context_property {

using kestrun_scheme::value::Value;

class GrobProperties : public kestrun_scheme::value::Object {
public:
    // This context's entries, newest first, sharing the based-on tail.
    Value alist;
    // The parent's cooked description the alist was built on.
    Value based_on;
    // The alist flattened, valid while cooked_from is the alist.
    Value cooked;
    Value cooked_from;
    // Entries in front of the tail whose key is not a symbol.
    std::int32_t nested = 0;

    GrobProperties(Value a, Value b, Value c, Value cf, std::int32_t n)
        : alist(a), based_on(b), cooked(c), cooked_from(cf), nested(n) {}

    static Value make(Value alist, Value based_on, Value cooked, Value cooked_from, std::int32_t nested);

    std::string_view type_name() const override { return "Grob_properties"; }
    void print(std::string& out, bool write) const override;
};

GrobProperties* as_grob_properties(Value v);

// One context's view of one grob name's description.
class GrobPropertyInfo {
public:
    GrobPropertyInfo(context::Context& c, Value grob_name) : context_(c), symbol_(grob_name) {}

    // The new entry, '() when nothing was pushed, or 0 with an error.
    Value push(Value path, Value value);
    // False with an error pending.
    bool pop(Value path);
    void matched_pop(Value entry);
    // The marker, '() or 0 with an error.
    Value temporary_override(Value path, Value value);
    Value temporary_revert(Value path);
    // The cooked description as seen from the context; 0 with an error.
    Value updated();

private:
    GrobProperties* find();
    // Makes this context's object when it has none; false with an error.
    bool create();

    context::Context& context_;
    Value symbol_;
    GrobProperties* props_ = nullptr;
};

// Applies push, pop, assign, apply and unset entries in list order; false
// with an error pending (the operations before it stay applied).
bool apply_property_operations(context::Context& c, Value operations);

void register_primitives();

} // namespace kestrun::context_property

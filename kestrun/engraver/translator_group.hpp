#pragma once
// Translator groups: the translators of one context in calling order, their
// listeners connected to the context's dispatchers, and the walks that call
// one operation on every translator of a context subtree. What a group does
// beyond that depends on its kind (plain, engraver, performer).

#include <memory>
#include <string>
#include <string_view>

#include "scheme/value.hpp"

namespace kestrun::context {
class Context;
}

namespace kestrun::translator {
class Translator;
}

namespace kestrun::translator_group {

using kestrun_scheme::value::Value;

class TranslatorGroup;

// The behaviour of one kind of group. Operations return false with a
// Scheme error pending.
class TranslatorGroupImpl {
public:
    virtual ~TranslatorGroupImpl() = default;
    virtual std::string_view class_name() const = 0;
    // An engraver group; a performer group.
    virtual bool is_layout() const = 0;
    virtual bool is_midi() const = 0;
    virtual bool connect_to_context(TranslatorGroup& group, context::Context& context);
    virtual bool disconnect_from_context(TranslatorGroup& group);
    virtual bool initialize(TranslatorGroup&) { return true; }
    virtual bool finalize(TranslatorGroup&) { return true; }
};

class TranslatorGroup : public kestrun_scheme::value::Object {
public:
    std::unique_ptr<TranslatorGroupImpl> impl;
    Value self = kestrun_scheme::value::kFalse;
    // Translator values in calling order.
    Value translators = kestrun_scheme::value::kNil;
    // Set while connected.
    context::Context* context = nullptr;

    explicit TranslatorGroup(std::unique_ptr<TranslatorGroupImpl> i) : impl(std::move(i)) {}

    static TranslatorGroup* make(std::unique_ptr<TranslatorGroupImpl> impl);
    // A plain group without translators or context.
    static TranslatorGroup* new_plain();

    // Connects the group's own child-building listener and every
    // translator's listeners to the context.
    bool base_connect_to_context(context::Context& context);
    // Undoes it, translators first.
    bool base_disconnect_from_context();

    std::string_view type_name() const override { return "Translator_group"; }
    void print(std::string& out, bool write) const override;
};

TranslatorGroup* as_translator_group(Value v);

// The group kind table: kinds are entered at engine start.
using GroupCreator = std::unique_ptr<TranslatorGroupImpl> (*)();
void add_group_kind(std::string_view name, GroupCreator creator);
// A new, unconnected group of the kind named by the symbol; an unknown kind
// is a fatal error.
TranslatorGroup* get_translator_group(Value name);

using TranslatorStep = bool (*)(translator::Translator&);
using GroupStep = bool (*)(TranslatorGroup&);
bool translator_initialize(translator::Translator& t);
bool translator_finalize(translator::Translator& t);
bool group_initialize(TranslatorGroup& g);
bool group_finalize(TranslatorGroup& g);

// Direction -1 (down: a group before its translators, a context before
// its children), 1 (up: children first, translators before their group)
// or 0 (nothing called). The first failure ends the walk.
bool recurse_over_translators(context::Context& context, TranslatorStep translator_step, GroupStep group_step,
                              int direction);
// The time-step operation of that index (0 start, 1 stop, 2 pre-process,
// 3 process, 4 process-acknowledged) over the subtree.
bool precomputed_recurse_over_translators(context::Context& context, int index, int direction);

void register_primitives();

} // namespace kestrun::translator_group

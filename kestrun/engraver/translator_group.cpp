#include "engraver/translator_group.hpp"

#include <utility>
#include <vector>

#include "engraver/context.hpp"
#include "engraver/dispatcher.hpp"
#include "engraver/listener.hpp"
#include "engraver/prob.hpp"
#include "engraver/scheme_engraver.hpp"
#include "engraver/translator.hpp"
#include "engraver/translator_ctors.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"

namespace kestrun::translator_group {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
using translator::Translator;
using val::car;
using val::cdr;

namespace {

// The translators of a group list, in order.
std::vector<Translator*> group_translators(Value list) {
    std::vector<Translator*> out;
    for (Value t = list; t.is_pair(); t = cdr(t))
        if (Translator* tr = translator::as_translator(car(t))) out.push_back(tr);
    return out;
}

class PlainGroup : public TranslatorGroupImpl {
public:
    std::string_view class_name() const override { return "Translator_group"; }
    bool is_layout() const override { return false; }
    bool is_midi() const override { return false; }
};

bool create_child_translator(Value target, Value event);

Value child_translator_listener(const TranslatorGroup& g) {
    return listener::Listener::make(
        listener::method_procedure("Translator_group::create_child_translator", create_child_translator), g.self);
}

// The translator that the element of a translator list stands for; #f
// (or another value) when there is none, 0 with an error pending.
Value make_translator_for(Value element, context::Context& c) {
    Value designator = element;
    if (val::is_symbol(designator)) designator = translator_ctors::get_translator_creator(designator);
    if (Value::is_procedure(designator)) {
        Value r = kestrun_scheme::eval::apply(designator, &c.self, 1);
        if (r.failed()) return r;
        designator = val::single(r);
    }
    if (designator == val::kNil || designator.is_pair())
        return Translator::make(&c, std::make_unique<scheme_engraver::SchemeEngraver>(designator))->self;
    return designator;
}

bool create_child_translator(Value target, Value event) {
    if (as_translator_group(target) == nullptr) return true;
    prob::Prob* ev = prob::as_stream_event(event);
    if (ev == nullptr) return true;
    context::Context* c = context::as_context(ev->get_property(KESTRUN_SYM("context")));
    if (c == nullptr) return true;
    if (c->definition == nullptr) val::fatal("context definition");
    TranslatorGroup* group = get_translator_group(c->definition->group_type);
    std::vector<Value> front;
    std::vector<Value> last;
    for (Value t = c->definition->translator_names(c->definition_mods); t.is_pair(); t = cdr(t)) {
        Value element = car(t);
        Value made = make_translator_for(element, *c);
        if (made.failed()) return false;
        Translator* tr = translator::as_translator(made);
        if (tr == nullptr) {
            warn::warning("cannot find: `" + kestrun_scheme::printer::write_string(element) + "'");
            continue;
        }
        if (tr->impl->must_be_last()) last.push_back(made);
        else front.insert(front.begin(), made);
    }
    std::vector<Value> kept;
    for (const std::vector<Value>* part : {&front, &last}) {
        for (Value v : *part) {
            const translator::TranslatorImpl& impl = *translator::as_translator(v)->impl;
            if (group->impl->is_layout() ? impl.is_layout() : !group->impl->is_midi() || impl.is_midi())
                kept.push_back(v);
        }
    }
    group->translators = Value::list(kept.data(), kept.size());
    c->implementation = group;
    if (!group->impl->connect_to_context(*group, *c)) return false;
    return recurse_over_translators(*c, translator_initialize, group_initialize, -1);
}

// (event class . method) of a translator's listener entry; wrong-type-arg
// of cdr for an entry that is not a pair.
bool listener_entry_parts(Value entry, Value& event_class, Value& method) {
    if (!entry.is_pair()) {
        err::wrong_type("cdr", 1, entry);
        return false;
    }
    event_class = car(entry);
    method = cdr(entry);
    return true;
}

} // namespace

bool TranslatorGroupImpl::connect_to_context(TranslatorGroup& group, context::Context& c) {
    return group.base_connect_to_context(c);
}

bool TranslatorGroupImpl::disconnect_from_context(TranslatorGroup& group) {
    return group.base_disconnect_from_context();
}

TranslatorGroup* TranslatorGroup::make(std::unique_ptr<TranslatorGroupImpl> impl) {
    Value v = val::make_foreign<TranslatorGroup>(std::move(impl));
    TranslatorGroup* g = as_translator_group(v);
    g->self = v;
    return g;
}

TranslatorGroup* TranslatorGroup::new_plain() { return make(std::make_unique<PlainGroup>()); }

bool TranslatorGroup::base_connect_to_context(context::Context& c) {
    if (context != nullptr)
        warn::programming_error("translator group is already connected to context " + context->context_name());
    context = &c;
    c.event_source->add_listener(child_translator_listener(*this), KESTRUN_SYM("AnnounceNewContext"));
    for (Translator* tr : group_translators(translators)) {
        for (Value t = tr->impl->listener_list(); t.is_pair(); t = cdr(t)) {
            Value event_class;
            Value method;
            if (!listener_entry_parts(car(t), event_class, method)) return false;
            c.events_below->add_listener(listener::Listener::make(method, tr->self), event_class);
        }
        if (!tr->impl->connect_to_context(*tr)) return false;
    }
    return true;
}

bool TranslatorGroup::base_disconnect_from_context() {
    if (context == nullptr) return true;
    for (Translator* tr : group_translators(translators)) {
        if (!tr->impl->disconnect_from_context(*tr)) return false;
        for (Value t = tr->impl->listener_list(); t.is_pair(); t = cdr(t)) {
            Value event_class;
            Value method;
            if (!listener_entry_parts(car(t), event_class, method)) return false;
            context->events_below->remove_listener(listener::Listener::make(method, tr->self), event_class);
        }
    }
    context->event_source->remove_listener(child_translator_listener(*this), KESTRUN_SYM("AnnounceNewContext"));
    context = nullptr;
    return true;
}

void TranslatorGroup::print(std::string& out, bool) const {
    out += "#<Translator_group ";
    out += impl->class_name();
    out += kestrun_scheme::printer::display_string(translators);
    out += " >";
}

TranslatorGroup* as_translator_group(Value v) { return val::as_foreign<TranslatorGroup>(v); }

namespace {

std::vector<std::pair<std::string, GroupCreator>>& group_kinds() {
    thread_local std::vector<std::pair<std::string, GroupCreator>> kinds;
    return kinds;
}

} // namespace

void add_group_kind(std::string_view name, GroupCreator creator) {
    group_kinds().emplace_back(std::string(name), creator);
}

TranslatorGroup* get_translator_group(Value name) {
    std::string_view text = val::is_symbol(name) ? val::symbol_name(name) : std::string_view();
    for (const auto& [kind, creator] : group_kinds())
        if (kind == text) return TranslatorGroup::make(creator());
    warn::error("Couldn't find translator type " + kestrun_scheme::printer::write_string(name) +
                " (should be Engraver_group, Performer_group, Score_engraver or Score_performer)");
}

bool translator_initialize(Translator& t) { return t.impl->initialize(t); }
bool translator_finalize(Translator& t) { return t.impl->finalize(t); }
bool group_initialize(TranslatorGroup& g) { return g.impl->initialize(g); }
bool group_finalize(TranslatorGroup& g) { return g.impl->finalize(g); }

bool recurse_over_translators(context::Context& c, TranslatorStep translator_step, GroupStep group_step,
                              int direction) {
    TranslatorGroup* g = c.implementation;
    if (direction == -1 && g != nullptr) {
        if (!group_step(*g)) return false;
        for (Translator* tr : group_translators(g->translators))
            if (!translator_step(*tr)) return false;
    }
    for (Value t = c.children; t.is_pair(); t = cdr(t))
        if (context::Context* child = context::as_context(car(t)))
            if (!recurse_over_translators(*child, translator_step, group_step, direction)) return false;
    if (direction == 1 && g != nullptr) {
        for (Translator* tr : group_translators(g->translators))
            if (!translator_step(*tr)) return false;
        if (!group_step(*g)) return false;
    }
    return true;
}

namespace {

bool run_timestep_operation(Translator& tr, int index) {
    translator::TranslatorImpl& impl = *tr.impl;
    switch (index) {
    case 0: return impl.start_translation_timestep(tr);
    case 1: return impl.stop_translation_timestep(tr);
    case 2: return impl.pre_process_music(tr);
    case 3: return impl.process_music(tr);
    default: return impl.process_acknowledged(tr);
    }
}

bool run_group_timestep(TranslatorGroup* g, int index) {
    if (g == nullptr) return true;
    for (Translator* tr : group_translators(g->translators))
        if (!run_timestep_operation(*tr, index)) return false;
    return true;
}

} // namespace

bool precomputed_recurse_over_translators(context::Context& c, int index, int direction) {
    if (direction == -1 && !run_group_timestep(c.implementation, index)) return false;
    for (Value t = c.children; t.is_pair(); t = cdr(t))
        if (context::Context* child = context::as_context(car(t)))
            if (!precomputed_recurse_over_translators(*child, index, direction)) return false;
    if (direction == 1 && !run_group_timestep(c.implementation, index)) return false;
    return true;
}

namespace {

Value tg_translator_groupp(const Value* a, std::size_t) { return Value::boolean(as_translator_group(a[0]) != nullptr); }

} // namespace

void register_primitives() {
    kestrun_scheme::module::defprim("vd:translator-group?", 1, 0, false, tg_translator_groupp);
}

} // namespace kestrun::translator_group

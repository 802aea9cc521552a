// The context tree: creation from definitions and events, re-parenting and
// removal, properties with their type checks and one-shot restoration,
// finalizations, and the search for contexts by type and id.

#include "engraver/context.hpp"

#include <vector>

#include "engraver/context_property.hpp"
#include "engraver/dispatcher.hpp"
#include "engraver/listener.hpp"
#include "engraver/output_def.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/translator_group.hpp"
#include "engraver/type_check.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"

namespace kestrun::context {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace ht = kestrun_scheme::hashtable;
using context_def::ContextDef;
using val::car;
using val::cdr;
using val::cons;

namespace {

Value translation_type_key() { return KESTRUN_SYM("translation-type?"); }

// The contexts of a children list, in order.
std::vector<Context*> context_children(Value list) {
    std::vector<Context*> out;
    for (Value t = list; t.is_pair(); t = cdr(t))
        if (Context* c = as_context(car(t))) out.push_back(c);
    return out;
}

// ---- listener methods of contexts ----

bool context_acknowledge_infant(Value target, Value event) {
    Context* c = listener_target(target);
    if (c == nullptr) return false;
    c->infant_event = prob::as_stream_event(event) != nullptr ? event : val::kFalse;
    return true;
}

bool context_remove_context(Value target, Value) {
    Context* c = listener_target(target);
    if (c == nullptr) return false;
    if (translator_group::TranslatorGroup* g = c->implementation)
        if (!g->impl->disconnect_from_context(*g)) return false;
    c->disconnect_from_parent();
    return true;
}

bool context_change_parent(Value target, Value event) {
    Context* c = listener_target(target);
    if (c == nullptr) return false;
    prob::Prob* ev = prob::as_stream_event(event);
    if (ev == nullptr) return true;
    Context* new_parent = as_context(ev->get_property(KESTRUN_SYM("context")));
    if (new_parent == nullptr) return true;
    c->disconnect_from_parent();
    new_parent->add_context(*c);
    return true;
}

// The call that gives the context back its present state of the property.
Value property_restore_call(Context& c, Value symbol) {
    if (std::optional<Value> v = c.own_property(symbol))
        return Value::list({kestrun_scheme::module::core_ref("vd:context-set-property!"), c.self, symbol, *v});
    return Value::list({kestrun_scheme::module::core_ref("vd:context-unset-property"), c.self, symbol});
}

// A SetProperty (or, with unset, an UnsetProperty) event heard by the
// target: the checked value is stored in (or the symbol removed from) the
// target's own table, after a one-shot restoration is registered when the
// event asks for it.
bool context_property_event(Value target, Value event, bool unset) {
    Context* c = listener_target(target);
    if (c == nullptr) return false;
    prob::Prob* ev = prob::as_stream_event(event);
    if (ev == nullptr) return true;
    Value symbol = ev->get_property(KESTRUN_SYM("symbol"));
    if (!val::is_symbol(symbol)) return true;
    std::optional<Value> value;
    if (!unset) value = ev->get_property(KESTRUN_SYM("value"));
    type_check::Assignment a = type_check::check_assignment(symbol, value, translation_type_key());
    if (a.failed()) return false;
    if (a.symbol == val::kFalse) return true;
    if (ev->get_property(KESTRUN_SYM("once")) == val::kTrue)
        if (!c->add_global_finalization(property_restore_call(*c, a.symbol))) return false;
    if (!unset) ht::table_set(c->properties, a.symbol, a.value, ht::Eq);
    else if (ht::HashTable* t = ht::as_table(c->properties)) t->remove(a.symbol, ht::Eq);
    return true;
}

bool context_set_property_from_event(Value target, Value event) { return context_property_event(target, event, false); }

bool context_unset_property_from_event(Value target, Value event) {
    return context_property_event(target, event, true);
}

bool context_create_context_from_event(Value target, Value event);

Value context_method(std::string_view name) {
    if (name == "Context::create_context_from_event")
        return listener::method_procedure(name, context_create_context_from_event);
    if (name == "Context::remove_context") return listener::method_procedure(name, context_remove_context);
    if (name == "Context::change_parent") return listener::method_procedure(name, context_change_parent);
    if (name == "Context::set_property_from_event")
        return listener::method_procedure(name, context_set_property_from_event);
    if (name == "Context::unset_property_from_event")
        return listener::method_procedure(name, context_unset_property_from_event);
    return listener::method_procedure(name, context_acknowledge_infant);
}


bool context_create_context_from_event(Value target, Value event) {
    Context* c = listener_target(target);
    if (c == nullptr) return false;
    prob::Prob* ev = prob::as_stream_event(event);
    if (ev == nullptr) return true;
    std::string new_id = Value::as_string(ev->get_property(KESTRUN_SYM("id"))).value_or("");
    Value ops = ev->get_property(KESTRUN_SYM("ops"));
    Value type = ev->get_property(KESTRUN_SYM("type"));
    std::vector<ContextDef*> path = c->path_to_acceptable_context(type);
    if (path.size() != 1) {
        warn::programming_error("Invalid CreateContext event: Cannot create " +
                                std::string(val::is_symbol(type) ? val::symbol_name(type) : "") + " context");
        return true;
    }
    Context* fresh = path[0]->instantiate(ops, nullptr);
    if (fresh == nullptr) return false;
    fresh->id = new_id;
    add_own_listener(*fresh, "Context::create_context_from_event", "CreateContext");
    add_own_listener(*fresh, "Context::remove_context", "RemoveContext");
    add_own_listener(*fresh, "Context::change_parent", "ChangeParent");
    add_own_listener(*fresh, "Context::set_property_from_event", "SetProperty");
    add_own_listener(*fresh, "Context::unset_property_from_event", "UnsetProperty");
    fresh->events_below->register_as_listener(*fresh->event_source);
    c->add_context(*fresh);
    if (!context_property::apply_property_operations(*fresh, oldest_first(path[0]->property_ops))) return false;
    if (!context_property::apply_property_operations(*fresh, ops)) return false;
    return c->send_stream_event(KESTRUN_SYM("AnnounceNewContext"), nullptr,
                                {{KESTRUN_SYM("context"), fresh->self}, {KESTRUN_SYM("creator"), event}});
}

} // namespace

void add_own_listener(Context& c, std::string_view method, std::string_view event_class) {
    c.event_source->add_listener(listener::Listener::make(context_method(method), c.self), val::intern(event_class));
}

Value oldest_first(Value newest_first) {
    Value out = val::kNil;
    for (Value t = newest_first; t.is_pair(); t = cdr(t)) out = cons(car(t), out);
    return out;
}

} // namespace kestrun::context

// ---- creation ----

namespace kestrun::context_def {

context::Context* ContextDef::instantiate(Value ops, const context::GlobalPart* global_part) const {
    namespace val = kestrun_scheme::value;
    namespace err = kestrun_scheme::error;
    namespace ht = kestrun_scheme::hashtable;
    using context::Context;
    using val::car;
    using val::cdr;
    context_def::AcceptanceSet set{val::kNil, acceptance.default_child};
    {
        std::vector<Value> items;
        for (Value t = acceptance.accepted; t.is_pair(); t = cdr(t)) items.push_back(car(t));
        set.accepted = Value::list(items.data(), items.size());
    }
    for (Value t = ops; t.is_pair(); t = cdr(t)) {
        Value entry = car(t);
        if (!entry.is_pair()) {
            err::wrong_type("car", 1, entry);
            return nullptr;
        }
        Value tag = car(entry);
        const bool accepts = tag == KESTRUN_SYM("accepts");
        const bool denies = tag == KESTRUN_SYM("denies");
        const bool default_child = tag == KESTRUN_SYM("default-child");
        if (!accepts && !denies && !default_child) continue;
        std::optional<std::string> text =
            cdr(entry).is_pair() ? Value::as_string(car(cdr(entry))) : std::optional<std::string>();
        Value name = val::intern(text.value_or(""));
        if (accepts) set.accept(name);
        else if (denies) set.deny(name);
        else set.accept_default(name);
    }
    Value v = val::make_foreign<Context>(ht::make_table());
    Context* c = context::as_context(v);
    c->self = v;
    c->event_source = dispatcher::Dispatcher::make();
    c->events_below = dispatcher::Dispatcher::make();
    c->definition = const_cast<ContextDef*>(this);
    c->definition_mods = ops;
    c->acceptance = set;
    c->aliases = aliases;
    if (global_part != nullptr) c->global = *global_part;
    c->is_score = group_type == KESTRUN_SYM("Score_engraver") || group_type == KESTRUN_SYM("Score_performer");
    return c;
}

} // namespace kestrun::context_def

namespace kestrun::context {

void Context::add_context(Context& child) {
    std::vector<Value> items;
    for (Value t = children; t.is_pair(); t = cdr(t)) items.push_back(car(t));
    items.push_back(child.self);
    children = Value::list(items.data(), items.size());
    child.parent = this;
    const Context* top = root();
    child.init_moment = top->global ? top->global->now_mom : Moment();
    events_below->register_as_listener(*child.events_below);
}

void Context::disconnect_from_parent() {
    if (parent == nullptr) return;
    parent->events_below->unregister_as_listener(*events_below);
    std::vector<Value> kept;
    for (Value t = parent->children; t.is_pair(); t = cdr(t))
        if (car(t) != self) kept.push_back(car(t));
    parent->children = Value::list(kept.data(), kept.size());
    parent = nullptr;
}

Found Context::create_context(ContextDef& def, std::string_view child_id, Value ops) {
    infant_event = val::kFalse;
    Value infant = listener::Listener::make(context_method("Context::acknowledge_infant"), self);
    Value announce = KESTRUN_SYM("AnnounceNewContext");
    event_source->add_listener(infant, announce);
    const bool sent = send_stream_event(KESTRUN_SYM("CreateContext"), nullptr,
                                        {{KESTRUN_SYM("ops"), ops},
                                         {KESTRUN_SYM("type"), def.context_name},
                                         {KESTRUN_SYM("id"), Value::str(child_id)}});
    event_source->remove_listener(infant, announce);
    if (!sent) return std::nullopt;
    if (prob::Prob* ev = prob::as_stream_event(infant_event)) {
        Context* made = as_context(ev->get_property(KESTRUN_SYM("context")));
        if (made != nullptr && made->parent == this) return made;
    }
    warn::programming_error("create_context: can't locate newly created context");
    return nullptr;
}

bool Context::check_removal() {
    for (Context* child : context_children(children)) {
        if (!child->check_removal()) return false;
        if (child->children != val::kNil || child->iterator_count != 0 || global) continue;
        if (!translator_group::recurse_over_translators(*child, translator_group::translator_finalize,
                                                        translator_group::group_finalize, 1))
            return false;
        Value ev = make_stream_event(KESTRUN_SYM("RemoveContext"));
        if (ev.failed() || !child->event_source->dispatch(ev)) return false;
    }
    return true;
}

// ---- searching ----

bool Context::matches(Value type, std::string_view wanted_id) const {
    if (!wanted_id.empty() && wanted_id != id) return false;
    if (type == val::kNil) return true;
    if (type == KESTRUN_SYM("Bottom")) return acceptance.default_child == val::kNil;
    return is_alias(type);
}

bool Context::is_alias(Value name) const {
    if (definition != nullptr && name == definition->context_name) return true;
    for (Value t = aliases; t.is_pair(); t = cdr(t))
        if (car(t) == name) return true;
    return false;
}

namespace {

// Creates the contexts of the path below the context, reusing an existing
// score context for an intermediate step; the last one gets the id and
// the operations.
Found create_along_path(Context& start, const std::vector<ContextDef*>& path, int mode, std::string_view wanted_id,
                        Value ops) {
    Context* current = &start;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i + 1 < path.size()) {
            Context* reuse = nullptr;
            for (Context* child : context_children(current->children)) {
                if (child->is_score && child->definition != nullptr &&
                    child->definition->context_name == path[i]->context_name &&
                    child->path_to_acceptable_context(path[i + 1]->context_name).size() == 1) {
                    reuse = child;
                    break;
                }
            }
            if (reuse != nullptr) {
                current = reuse;
                continue;
            }
        }
        const bool last = i + 1 == path.size();
        Found made = last ? current->create_context(*path[i], wanted_id, ops)
                          : current->create_context(*path[i], mode == 2 ? "\\new" : "", val::kNil);
        if (!made || *made == nullptr) return made;
        current = *made;
    }
    return current;
}

} // namespace

Found Context::find_or_create_context(int mode, int direction, Value type, std::string_view wanted_id, Value ops) {
    for (Context* c = this; c != nullptr; c = c->parent) {
        if (mode != 2 && c->matches(type, wanted_id)) return c;
        if (direction != 1) {
            if (mode != 2) {
                for (Context* child : context_children(c->children)) {
                    Found r = child->find_or_create_context(1, -1, type, wanted_id, val::kNil);
                    if (!r || *r != nullptr) return r;
                }
            }
            if (mode != 1) {
                std::vector<ContextDef*> path = c->path_to_acceptable_context(type);
                if (!path.empty()) return create_along_path(*c, path, mode, wanted_id, ops);
            }
        }
        if (direction == -1) return nullptr;
    }
    return nullptr;
}

Found Context::find_create_context(int mode, int direction, Value type, std::string_view wanted_id, Value ops) {
    if (mode != 2 && direction == 0) {
        for (int d : {-1, 1}) {
            Found r = find_or_create_context(1, d, type, wanted_id, val::kNil);
            if (!r) return r;
            if (*r != nullptr) return (*r)->global ? nullptr : *r;
        }
    }
    if (mode == 1 || !val::is_symbol(type)) {
        if (mode == 2) return nullptr;
        mode = 1;
        ops = val::kNil;
    }
    Found r = find_or_create_context(mode, direction, type, wanted_id, ops);
    if (r && *r != nullptr && (*r)->global) return nullptr;
    return r;
}

Context* Context::root() {
    Context* c = this;
    while (c->parent != nullptr) c = c->parent;
    return c;
}

const Context* Context::root() const {
    const Context* c = this;
    while (c->parent != nullptr) c = c->parent;
    return c;
}

Context* Context::global_context() {
    Context* r = root();
    return r->global ? r : nullptr;
}

const Context* Context::global_context() const {
    const Context* r = root();
    return r->global ? r : nullptr;
}

Moment Context::current_moment() const {
    const Context* g = global_context();
    return g != nullptr ? g->global->now_mom : Moment();
}

output_def::OutputDef* Context::output_def() const {
    const Context* g = global_context();
    return g != nullptr ? g->global->output_def : nullptr;
}

// ---- properties ----

std::optional<Value> Context::own_property(Value symbol) const {
    return ht::table_ref(properties, symbol, ht::Eq);
}

std::optional<Value> Context::find_property(Value symbol) const {
    for (const Context* c = this; c != nullptr; c = c->parent)
        if (std::optional<Value> v = c->own_property(symbol)) return v;
    return std::nullopt;
}

Value Context::get_property(Value symbol) const { return find_property(symbol).value_or(val::kNil); }

bool Context::set_property(Value symbol, Value value) {
    type_check::Assignment a = type_check::check_assignment(symbol, value, translation_type_key());
    if (a.failed()) return false;
    if (val::is_symbol(a.symbol)) ht::table_set(properties, a.symbol, a.value, ht::Eq);
    return true;
}

bool Context::unset_property(Value symbol) {
    type_check::Assignment a = type_check::check_assignment(symbol, std::nullopt, translation_type_key());
    if (a.failed()) return false;
    if (val::is_symbol(a.symbol))
        if (ht::HashTable* t = ht::as_table(properties)) t->remove(a.symbol, ht::Eq);
    return true;
}

bool Context::where_defined(Value symbol, Context*& where, Value& value) const {
    where = nullptr;
    value = val::kNil;
    auto walk = [this, &where, &value](Value s) {
        for (const Context* c = this; c != nullptr; c = c->parent) {
            if (std::optional<Value> v = c->own_property(s)) {
                where = const_cast<Context*>(c);
                value = *v;
                return true;
            }
        }
        return false;
    };
    if (walk(symbol)) return true;
    Value deprecation = KESTRUN_VD_VAR("deprecated-getter-object-property");
    if (!Value::is_procedure(deprecation)) return true;
    Value key = translation_type_key();
    Value object = kestrun_scheme::eval::apply(deprecation, &key, 1);
    if (object.failed()) return false;
    Value desc = type_check::deprecated_getter_desc(symbol, val::single(object));
    if (desc.failed()) return false;
    if (desc == val::kFalse) return true;
    if (!desc.is_pair()) {
        err::wrong_type("car", 1, desc);
        return false;
    }
    Value rest = cdr(desc);
    if (!rest.is_pair()) {
        err::wrong_type("cdr", 1, desc);
        return false;
    }
    if (!car(rest).is_pair()) {
        err::wrong_type("car", 1, car(rest));
        return false;
    }
    Value converter = car(car(rest));
    if (!walk(car(desc))) return true;
    Value converted = kestrun_scheme::eval::apply(converter, &value, 1);
    if (converted.failed()) {
        where = nullptr;
        return false;
    }
    value = val::single(converted);
    return true;
}

bool Context::add_finalization(Value call) {
    return set_property(KESTRUN_SYM("finalizations"), cons(call, get_property(KESTRUN_SYM("finalizations"))));
}

bool Context::add_global_finalization(Value call) {
    Context* g = global_context();
    if (g == nullptr) {
        warn::programming_error("no global context");
        return true;
    }
    return g->add_finalization(call);
}

bool Context::apply_finalizations() {
    Value calls = get_property(KESTRUN_SYM("finalizations"));
    if (!set_property(KESTRUN_SYM("finalizations"), val::kNil)) return false;
    for (Value t = calls; t.is_pair(); t = cdr(t)) {
        Value call = car(t);
        if (!call.is_pair()) {
            err::wrong_type("car", 1, call);
            return false;
        }
        std::vector<Value> args;
        Value a = cdr(call);
        for (; a.is_pair(); a = cdr(a)) args.push_back(car(a));
        if (a != val::kNil) {
            err::wrong_type("cdr", 1, a);
            return false;
        }
        if (kestrun_scheme::eval::apply(car(call), args.data(), args.size()).failed()) return false;
    }
    return true;
}

// ---- events ----

Value make_stream_event(Value class_symbol) {
    Value cls = kestrun_scheme::eval::apply(KESTRUN_VD_VAR("vd:make-event-class"), &class_symbol, 1);
    if (cls.failed()) return cls;
    return prob::Prob::new_stream_event(val::single(cls), val::kNil)->self;
}

bool Context::send_stream_event(Value event_class, const input::Input* origin,
                                std::initializer_list<std::pair<Value, Value>> props) {
    Value ev = make_stream_event(event_class);
    if (ev.failed()) return false;
    prob::Prob* e = prob::as_stream_event(ev);
    if (origin != nullptr) e->set_property(KESTRUN_SYM("origin"), origin->to_value());
    for (const auto& [symbol, value] : props) e->set_property(symbol, value);
    return event_source->dispatch(ev);
}

// ---- text ----

std::string Context::context_name() const {
    if (definition == nullptr || !val::is_symbol(definition->context_name)) return {};
    return std::string(val::symbol_name(definition->context_name));
}

std::string Context::diagnostic_id(Value type, std::string_view id_text) {
    std::string out = kestrun_scheme::printer::write_string(type);
    if (!id_text.empty()) {
        out += " = ";
        out += id_text;
    }
    return out;
}

Value Context::get_output() const {
    if (!children.is_pair()) return val::kNil;
    Context* first = as_context(car(children));
    return first != nullptr ? first->get_property(KESTRUN_SYM("output")) : val::kNil;
}

void Context::print(std::string& out, bool) const {
    out += "#<Context ";
    out += context_name();
    if (!id.empty()) {
        out += " = ";
        out += id;
    }
    out += '>';
}

Context* as_context(Value v) { return val::as_foreign<Context>(v); }

Context* listener_target(Value v) {
    Context* c = as_context(v);
    if (c == nullptr) err::wrong_type_expecting("listener", 1, "Context", v);
    return c;
}

Context* context_arg(std::string_view identifier, std::int64_t position, Value v) {
    Context* c = as_context(v);
    scm::assert_type(c != nullptr, identifier, position, v, "Context");
    return c;
}

} // namespace kestrun::context

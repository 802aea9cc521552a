#include "engraver/dispatcher.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "engraver/listener.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"

namespace kestrun::dispatcher {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace ht = kestrun_scheme::hashtable;
using val::car;
using val::cdr;
using val::cons;

namespace {

// A priority word as a number; anything but an integer counts as 0.
std::int64_t priority_of(Value v) { return v.is_fixnum() ? v.fixnum_value() : 0; }

bool forward_to_dispatcher(Value target, Value event) {
    Dispatcher* d = as_dispatcher(target);
    return d == nullptr || d->dispatch(event);
}

// The listener through which an upstream dispatcher reaches this one.
Value forwarding_listener(const Dispatcher& d) {
    return listener::Listener::make(listener::method_procedure("Dispatcher::dispatch", forward_to_dispatcher),
                                    d.self_value);
}

Value call_listener(Value callback, Value event) {
    if (const listener::Listener* l = listener::as_listener(callback)) return l->call(event);
    return kestrun_scheme::eval::apply(callback, &event, 1);
}

} // namespace

Dispatcher* Dispatcher::make() {
    Value v = val::make_foreign<Dispatcher>(ht::make_table());
    Dispatcher* d = as_dispatcher(v);
    d->self_value = v;
    return d;
}

Value Dispatcher::class_listeners(Value event_class) const {
    return ht::table_ref(listeners, event_class, ht::Eq).value_or(val::kNil);
}

bool Dispatcher::is_listened_class(Value event_class) const { return class_listeners(event_class).is_pair(); }

void Dispatcher::add_listener(Value callback, Value event_class, std::int64_t priority) {
    Value list = class_listeners(event_class);
    if (!list.is_pair()) {
        for (Value t = dispatchers; t.is_pair(); t = cdr(t)) {
            Value entry = car(t);
            if (!entry.is_pair()) continue;
            if (Dispatcher* upstream = as_dispatcher(car(entry)))
                upstream->add_listener(forwarding_listener(*this), event_class, priority_of(cdr(entry)));
        }
        listen_classes = cons(event_class, listen_classes);
    }
    std::vector<Value> before;
    Value t = list;
    for (; t.is_pair(); t = cdr(t)) {
        Value entry = car(t);
        if (entry.is_pair() && priority_of(car(entry)) > priority) break;
        before.push_back(entry);
    }
    Value rest = cons(cons(Value::integer(priority), callback), t);
    ht::table_set(listeners, event_class, Value::list_with_tail(before.data(), before.size(), rest), ht::Eq);
}

void Dispatcher::remove_listener(Value callback, Value event_class) {
    std::optional<Value> found = ht::table_ref(listeners, event_class, ht::Eq);
    if (!found) {
        warn::programming_error("remove_listener called with incorrect class.");
        return;
    }
    std::vector<Value> before;
    Value t = *found;
    for (; t.is_pair(); t = cdr(t)) {
        Value entry = car(t);
        if (entry.is_pair() && listener::same_listener(cdr(entry), callback)) break;
        before.push_back(entry);
    }
    if (!t.is_pair()) {
        warn::warning("Attempting to remove nonexisting listener.");
        return;
    }
    Value list = Value::list_with_tail(before.data(), before.size(), cdr(t));
    ht::table_set(listeners, event_class, list, ht::Eq);
    if (list.is_pair()) return;
    for (Value d = dispatchers; d.is_pair(); d = cdr(d)) {
        Value entry = car(d);
        if (!entry.is_pair()) continue;
        if (Dispatcher* upstream = as_dispatcher(car(entry)))
            upstream->remove_listener(forwarding_listener(*this), event_class);
    }
    std::vector<Value> kept;
    for (Value c = listen_classes; c.is_pair(); c = cdr(c))
        if (car(c) != event_class) kept.push_back(car(c));
    listen_classes = Value::list(kept.data(), kept.size());
}

void Dispatcher::register_as_listener(Dispatcher& upstream) {
    // A refused request still uses up a number at the upstream.
    const std::int32_t reserved = upstream.next_priority();
    for (Value t = dispatchers; t.is_pair(); t = cdr(t)) {
        if (car(t).is_pair() && car(car(t)) == upstream.self_value) {
            warn::warning("Already listening to dispatcher, ignoring request");
            return;
        }
    }
    dispatchers = cons(cons(upstream.self_value, Value::integer(reserved)), dispatchers);
    for (Value c = listen_classes; c.is_pair(); c = cdr(c))
        upstream.add_listener(forwarding_listener(*this), car(c), reserved);
}

void Dispatcher::unregister_as_listener(Dispatcher& upstream) {
    std::vector<Value> kept;
    for (Value t = dispatchers; t.is_pair(); t = cdr(t))
        if (!(car(t).is_pair() && car(car(t)) == upstream.self_value)) kept.push_back(car(t));
    dispatchers = Value::list(kept.data(), kept.size());
    for (Value c = listen_classes; c.is_pair(); c = cdr(c))
        upstream.remove_listener(forwarding_listener(*this), car(c));
}

bool Dispatcher::dispatch(Value event) {
    prob::Prob* ev = prob::as_stream_event(event);
    if (ev == nullptr) {
        err::wrong_type_expecting("vd:dispatch", 1, "Stream_event", event);
        return false;
    }
    Value classes = ev->get_property(KESTRUN_SYM("class"));
    if (!classes.is_pair()) {
        ev->warning("Event class should be a list");
        return true;
    }
    // (head priority, remaining list), ordered by head priority.
    std::vector<std::pair<std::int64_t, Value>> pending;
    auto head_priority = [](Value list, std::int64_t& out) -> bool {
        Value entry = car(list);
        if (!entry.is_pair()) {
            err::wrong_type("car", 1, entry);
            return false;
        }
        out = priority_of(car(entry));
        return true;
    };
    for (Value c = classes; c.is_pair(); c = cdr(c)) {
        Value list = class_listeners(car(c));
        if (!list.is_pair()) continue;
        std::int64_t p = 0;
        if (!head_priority(list, p)) return false;
        auto pos = std::find_if(pending.begin(), pending.end(), [p](const auto& e) { return e.first > p; });
        pending.insert(pos, {p, list});
    }
    std::int64_t marker = -1;
    while (!pending.empty()) {
        auto [p, list] = pending.front();
        pending.erase(pending.begin());
        if (p != marker) {
            Value r = call_listener(cdr(car(list)), event);
            if (r.failed()) return false;
        }
        marker = p;
        Value rest = cdr(list);
        if (!rest.is_pair()) continue;
        std::int64_t q = 0;
        if (!head_priority(rest, q)) return false;
        auto pos = std::find_if(pending.begin(), pending.end(), [q](const auto& e) { return e.first >= q; });
        pending.insert(pos, {q, rest});
    }
    return true;
}

Value Dispatcher::listened_types() const {
    Value out = val::kNil;
    if (ht::HashTable* t = ht::as_table(listeners))
        for (const auto& [cls, list] : t->entries())
            if (list.is_pair()) out = cons(cls, out);
    return out;
}

void Dispatcher::print(std::string& out, bool) const {
    Value alist = val::kNil;
    Value to_alist = KESTRUN_VD_VAR("hash-table->alist");
    if (Value::is_procedure(to_alist)) {
        Value r = kestrun_scheme::eval::apply(to_alist, &listeners, 1);
        if (!r.failed()) alist = val::single(r);
    } else if (ht::HashTable* t = ht::as_table(listeners)) {
        for (const auto& [cls, list] : t->entries()) alist = cons(cons(cls, list), alist);
    }
    out += "#<Dispatcher ";
    out += kestrun_scheme::printer::write_string(alist);
    out += ">";
}

Dispatcher* as_dispatcher(Value v) { return val::as_foreign<Dispatcher>(v); }

// ---- Scheme primitives ----

namespace {

Dispatcher* dispatcher_arg(std::string_view subr, std::int64_t pos, Value v) {
    Dispatcher* d = as_dispatcher(v);
    if (d == nullptr) err::wrong_type_expecting(subr, pos, "Dispatcher", v);
    return d;
}

Value d_dispatcherp(const Value* a, std::size_t) { return Value::boolean(as_dispatcher(a[0]) != nullptr); }
Value d_listenerp(const Value* a, std::size_t) { return Value::boolean(listener::as_listener(a[0]) != nullptr); }
Value d_make_dispatcher(const Value*, std::size_t) { return Dispatcher::make()->self_value; }

Value d_connect_dispatchers(const Value* a, std::size_t) {
    Dispatcher* to = dispatcher_arg("vd:connect-dispatchers", 1, a[0]);
    if (to == nullptr) return err::Thrown{};
    Dispatcher* from = dispatcher_arg("vd:connect-dispatchers", 2, a[1]);
    if (from == nullptr) return err::Thrown{};
    to->register_as_listener(*from);
    return val::kUnspecified;
}

Value d_disconnect_dispatchers(const Value* a, std::size_t) {
    Dispatcher* to = dispatcher_arg("vd:disconnect-dispatchers", 1, a[0]);
    if (to == nullptr) return err::Thrown{};
    Dispatcher* from = dispatcher_arg("vd:disconnect-dispatchers", 2, a[1]);
    if (from == nullptr) return err::Thrown{};
    to->unregister_as_listener(*from);
    return val::kUnspecified;
}

Value d_add_listener(const Value* a, std::size_t n) {
    if (!Value::is_procedure(a[0])) return err::wrong_type_expecting("vd:add-listener", 1, "procedure", a[0]);
    Dispatcher* d = dispatcher_arg("vd:add-listener", 2, a[1]);
    if (d == nullptr) return err::Thrown{};
    for (std::size_t i = 2; i < n; ++i) {
        if (!val::is_symbol(a[i]))
            return err::wrong_type_expecting("vd_add_listener", static_cast<std::int64_t>(i + 1), "symbol", a[i]);
        d->add_listener(a[0], a[i], d->next_priority());
    }
    return val::kUnspecified;
}

Value d_listened_event_types(const Value* a, std::size_t) {
    Dispatcher* d = dispatcher_arg("vd:listened-event-types", 1, a[0]);
    if (d == nullptr) return err::Thrown{};
    return d->listened_types();
}

Value d_listened_event_classp(const Value* a, std::size_t) {
    Dispatcher* d = dispatcher_arg("vd:listened-event-class?", 1, a[0]);
    if (d == nullptr) return err::Thrown{};
    if (!a[1].is_pair()) return err::wrong_type_expecting("vd:listened-event-class?", 2, "pair", a[1]);
    for (Value t = a[1]; t.is_pair(); t = cdr(t))
        if (d->is_listened_class(car(t))) return val::kTrue;
    return val::kFalse;
}

Value d_broadcast(const Value* a, std::size_t) {
    Dispatcher* d = dispatcher_arg("vd:broadcast", 1, a[0]);
    if (d == nullptr) return err::Thrown{};
    if (prob::as_stream_event(a[1]) == nullptr)
        return err::wrong_type_expecting("vd:broadcast", 2, "Stream_event", a[1]);
    if (!d->dispatch(a[1])) return err::Thrown{};
    return val::kUnspecified;
}

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:dispatcher?", 1, 0, false, d_dispatcherp);
    defprim("vd:listener?", 1, 0, false, d_listenerp);
    defprim("vd:make-dispatcher", 0, 0, false, d_make_dispatcher);
    defprim("vd:connect-dispatchers", 2, 0, false, d_connect_dispatchers);
    defprim("vd:disconnect-dispatchers", 2, 0, false, d_disconnect_dispatchers);
    defprim("vd:add-listener", 2, 0, true, d_add_listener);
    defprim("vd:listened-event-types", 1, 0, false, d_listened_event_types);
    defprim("vd:listened-event-class?", 2, 0, false, d_listened_event_classp);
    defprim("vd:broadcast", 2, 0, false, d_broadcast);
}

} // namespace kestrun::dispatcher

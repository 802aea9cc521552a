#include "engraver/prob.hpp"

#include "engraver/general.hpp"
#include "engraver/program_option.hpp"
#include "engraver/scm.hpp"
#include "engraver/type_check.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"
#include "scheme/stack.hpp"

namespace kestrun::prob {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;

namespace {

// The first pair of the alist whose key is the symbol (elements that are
// not pairs are passed over); the 0 word when there is none.
Value prob_alist_pair(Value alist, Value symbol) {
    for (Value l = alist; l.is_pair(); l = val::cdr(l)) {
        Value e = val::car(l);
        if (e.is_pair() && val::car(e) == symbol) return e;
    }
    return Value();
}

bool prob_list_holds(Value list, Value symbol) {
    for (Value l = list; l.is_pair(); l = val::cdr(l))
        if (val::car(l) == symbol) return true;
    return false;
}

Prob* allocate_prob(Value type, Value immutable, Prob::Kind kind) {
    Value v = val::make_foreign<Prob>(type, immutable, kind);
    Prob* p = as_prob(v);
    p->self = v;
    return p;
}

} // namespace

// ---- making ----

Prob* Prob::make(Value type, Value immutable) { return allocate_prob(type, immutable, plain); }

Prob* Prob::new_music(Value init) {
    Prob* p = allocate_prob(KESTRUN_SYM("Music"), init, music);
    Value length = p->get_property(KESTRUN_SYM("length-callback"));
    p->length_callback =
        Value::is_procedure(length) ? length : kestrun_scheme::module::core_ref("vd:music::duration-length-callback");
    p->start_callback = p->get_property(KESTRUN_SYM("start-callback"));
    return p;
}

Prob* Prob::new_stream_event(Value class_value, Value props) {
    return allocate_prob(KESTRUN_SYM("Stream_event"), val::cons(val::cons(KESTRUN_SYM("class"), class_value), props),
                         stream_event);
}

// ---- properties ----

Value Prob::get_property(Value symbol) const {
    Value e = prob_alist_pair(mutable_properties, symbol);
    if (e.failed()) e = prob_alist_pair(immutable_properties, symbol);
    return e.failed() ? val::kNil : val::cdr(e);
}

void Prob::set_property(Value symbol, Value value) {
    if (kind == music && program_option::DO_INTERNAL_TYPE_CHECKING) {
        // The check prints its own diagnostics; the value is stored anyway.
        type_check::check_assignment(symbol, value, KESTRUN_SYM("music-type?"));
    }
    Value e = prob_alist_pair(mutable_properties, symbol);
    if (!e.failed()) val::pair_of(e)->cdr = value;
    else mutable_properties = val::cons(val::cons(symbol, value), mutable_properties);
}

bool Prob::is_mus_type(std::string_view type_name) const { return is_music_type(val::intern(type_name)); }

bool Prob::is_music_type(Value symbol) const { return prob_list_holds(get_property(KESTRUN_SYM("types")), symbol); }

bool Prob::in_event_class(Value symbol) const { return prob_list_holds(get_property(KESTRUN_SYM("class")), symbol); }

std::string Prob::name() const {
    Value n = get_property(KESTRUN_SYM("name"));
    if (val::is_symbol(n)) return std::string(val::symbol_name(n));
    return std::string(kind_name(kind));
}

// ---- origins and diagnostics ----

const input::Input* Prob::origin() const { return input::as_input(get_property(KESTRUN_SYM("origin"))); }

void Prob::set_spot(const input::Input& where) { set_property(KESTRUN_SYM("origin"), where.to_value()); }

void Prob::warning(std::string_view message) const {
    if (const input::Input* o = origin()) o->warning(message);
    else warn::warning(message);
}

void Prob::programming_error(std::string_view message) const {
    if (const input::Input* o = origin()) o->programming_error(message);
    else warn::programming_error(message);
}

// ---- length and start ----

namespace {

// The moment a length or start callback gives for the Prob: zero when the
// callback is no procedure or gives something else; none with its error.
std::optional<Moment> callback_moment(Value callback, Value self) {
    if (!Value::is_procedure(callback)) return Moment();
    Value r = kestrun_scheme::eval::apply(callback, &self, 1);
    if (r.failed()) return std::nullopt;
    const Moment* m = moment::as_moment(r);
    return m != nullptr ? *m : Moment();
}

} // namespace

std::optional<Moment> Prob::get_length() const {
    if (const Moment* m = moment::as_moment(get_property(KESTRUN_SYM("length")))) return *m;
    return callback_moment(length_callback, self);
}

std::optional<Moment> Prob::start_mom() const { return callback_moment(start_callback, self); }

// ---- copying ----

Value Prob::clone_prob() const {
    Prob* p = allocate_prob(type, immutable_properties, kind);
    p->length_callback = length_callback;
    p->start_callback = start_callback;
    switch (kind) {
    case plain: p->mutable_properties = deep_copy(mutable_properties); break;
    case music: p->mutable_properties = music_deep_copy(mutable_properties); break;
    case stream_event: p->mutable_properties = event_deep_copy(mutable_properties); break;
    }
    return p->self;
}

namespace {

// A copy of the list's spine; each element and the final tail copied by
// the element copier.
template <class F> Value copy_list_with(Value list, F&& copy) {
    Value head = val::kNil;
    val::Pair* last = nullptr;
    Value at = list;
    for (; at.is_pair(); at = val::cdr(at)) {
        Value cell = val::cons(copy(val::car(at)), val::kNil);
        if (last == nullptr) head = cell;
        else last->cdr = cell;
        last = val::pair_of(cell);
    }
    last->cdr = copy(at);
    return head;
}

} // namespace

Value deep_copy(Value v) {
    if (v.is_pair()) return copy_list_with(v, deep_copy);
    if (val::is_vector(v)) {
        std::vector<Value> items = v.as<val::Vector>()->to_vec();
        for (Value& e : items) e = deep_copy(e);
        return Value::vector(std::move(items));
    }
    return v;
}

Value music_deep_copy(Value v) {
    if (v.is_pair()) return copy_list_with(v, music_deep_copy);
    if (const Prob* m = as_music(v)) return m->clone_prob();
    return v;
}

Value event_deep_copy(Value v) {
    // Each pair becomes a new pair of the copies of its head and tail; the
    // tails are followed in a loop so that long lists need no deep stack.
    if (v.is_pair()) return copy_list_with(v, event_deep_copy);
    if (const Prob* e = as_stream_event(v)) return e->clone_prob();
    return v;
}

void set_origin(Value v, Value origin) {
    if (v.is_pair()) {
        for (Value l = v; l.is_pair(); l = val::cdr(l)) set_origin(val::car(l), origin);
        return;
    }
    if (Prob* m = as_music(v)) m->set_property(KESTRUN_SYM("origin"), origin);
}

// ---- music to stream events ----

Value Prob::to_event() const {
    if (kestrun_scheme::stack::host_stack_low()) return kestrun_scheme::eval::raise_stack_overflow();
    Value name_value = get_property(KESTRUN_SYM("name"));
    std::string class_name =
        general::camel_case_to_lisp_identifier(val::is_symbol(name_value) ? val::symbol_name(name_value) : "");
    Value class_symbol = val::intern(class_name);
    if (!is_music_type(class_symbol)) warn::programming_error("Not a music type");

    Value class_value = kestrun_scheme::eval::apply(KESTRUN_VD_VAR("vd:make-event-class"), &class_symbol, 1);
    if (class_value.failed()) return class_value;
    Prob* e = new_stream_event(class_value, mutable_properties);

    std::optional<Moment> length = get_length();
    if (!length) return err::Thrown{};
    if (length->is_nonzero()) e->set_property(KESTRUN_SYM("length"), Moment::to_value(*length));

    Value articulations = e->get_property(KESTRUN_SYM("articulations"));
    if (articulations.is_pair()) {
        std::vector<Value> events;
        for (Value l = articulations; l.is_pair(); l = val::cdr(l)) {
            const Prob* a = as_music(val::car(l));
            if (a == nullptr) continue;
            Value ev = a->to_event();
            if (ev.failed()) return ev;
            events.push_back(ev);
        }
        e->set_property(KESTRUN_SYM("articulations"), Value::list(events.data(), events.size()));
    }
    e->set_property(KESTRUN_SYM("music-cause"), self);
    return e->self;
}

namespace {

// The first element of the event's "class" list when it is a symbol.
std::string event_class_name(const Prob& event) {
    Value c = event.get_property(KESTRUN_SYM("class"));
    if (!c.is_pair() || !val::is_symbol(val::car(c))) return {};
    return std::string(val::symbol_name(val::car(c)));
}

} // namespace

void warn_reassign_event_ptr(const Prob& stored, const Prob& incoming) {
    if (val::equal(stored.self, incoming.self)) return;
    stored.warning("conflict with event: `" + event_class_name(stored) + "'");
    incoming.warning("discarding event: `" + event_class_name(incoming) + "'");
}

// ---- Scheme object behaviour ----

std::string_view kind_name(Prob::Kind k) {
    switch (k) {
    case Prob::music: return "Music";
    case Prob::stream_event: return "Stream_event";
    case Prob::plain: break;
    }
    return "Prob";
}

void Prob::print(std::string& out, bool) const {
    out += "#<Prob: ";
    kestrun_scheme::printer::print(type, out, false);
    out += " C++: ";
    out += kind_name(kind);
    kestrun_scheme::printer::print(mutable_properties, out, true);
    kestrun_scheme::printer::print(immutable_properties, out, true);
    out += " >\n";
}

namespace {

// Passes over leading (origin . x) entries.
Value skip_origin_entries(Value l) {
    while (l.is_pair() && val::car(l).is_pair() && val::car(val::car(l)) == KESTRUN_SYM("origin")) l = val::cdr(l);
    return l;
}

// Both alists hold the same keys with equal? values in the same order,
// origins left out.
bool prob_alists_equal(Value a, Value b) {
    while (true) {
        a = skip_origin_entries(a);
        b = skip_origin_entries(b);
        if (!a.is_pair()) return !b.is_pair();
        if (!b.is_pair()) return false;
        Value ea = val::car(a);
        Value eb = val::car(b);
        if (!ea.is_pair() || !eb.is_pair()) return false;
        if (val::car(ea) != val::car(eb) || !val::equal(val::cdr(ea), val::cdr(eb))) return false;
        a = val::cdr(a);
        b = val::cdr(b);
    }
}

} // namespace

bool Prob::equal(Value other) const {
    const Prob* o = as_prob(other);
    if (o == nullptr || o->kind != kind) return false;
    return prob_alists_equal(immutable_properties, o->immutable_properties) &&
           prob_alists_equal(mutable_properties, o->mutable_properties);
}

// ---- lookups ----

Prob* as_prob(Value v) { return val::as_foreign<Prob>(v); }

Prob* as_music(Value v) {
    Prob* p = as_prob(v);
    return p != nullptr && p->kind == Prob::music ? p : nullptr;
}

Prob* as_stream_event(Value v) {
    Prob* p = as_prob(v);
    return p != nullptr && p->kind == Prob::stream_event ? p : nullptr;
}

Prob* music_arg(std::string_view identifier, std::int64_t position, Value v) {
    Prob* m = as_music(v);
    scm::assert_type(m != nullptr, identifier, position, v, "Music");
    return m;
}

Value make_music_by_name(std::string_view name) {
    Value symbol = val::intern(name);
    Value m = kestrun_scheme::eval::apply(KESTRUN_VD_VAR("make-music"), &symbol, 1);
    if (m.failed()) return m;
    if (as_music(m) == nullptr) return scm::wrong_type_named("make-music", 0, m, "Music");
    return m;
}

} // namespace kestrun::prob

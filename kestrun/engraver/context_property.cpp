#include "engraver/context_property.hpp"

#include <vector>

#include "engraver/context.hpp"
#include "engraver/nested_property.hpp"
#include "engraver/type_check.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"

namespace kestrun::context_property {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace ht = kestrun_scheme::hashtable;
namespace np = kestrun::nested_property;
using val::car;
using val::cdr;
using val::cons;

Value GrobProperties::make(Value alist, Value based_on, Value cooked, Value cooked_from, std::int32_t nested) {
    return val::make_foreign<GrobProperties>(alist, based_on, cooked, cooked_from, nested);
}

void GrobProperties::print(std::string& out, bool) const { out += "#<Grob_properties>"; }

GrobProperties* as_grob_properties(Value v) { return val::as_foreign<GrobProperties>(v); }

namespace {

Value backend_type_key() { return KESTRUN_SYM("backend-type?"); }

// A path that pop and temporary reverts accept: a pair whose first element
// is a symbol.
bool is_symbol_path(Value path) {
    if (path.is_pair() && val::is_symbol(car(path))) return true;
    warn::programming_error("Grob property path should be list of symbols.");
    return false;
}

// The first tail in front of the stop whose entry is a pair under the key
// (identity); none.
std::optional<Value> grob_entry_tail(Value key, Value alist, Value stop) {
    for (Value t = alist; t.is_pair() && t != stop; t = cdr(t))
        if (car(t).is_pair() && car(car(t)) == key) return t;
    return std::nullopt;
}

} // namespace

GrobProperties* GrobPropertyInfo::find() {
    if (props_ == nullptr) {
        if (std::optional<Value> v = context_.own_property(symbol_)) props_ = as_grob_properties(*v);
    }
    return props_;
}

bool GrobPropertyInfo::create() {
    if (find() != nullptr) return true;
    context::Context* global = context_.global_context();
    if (global == nullptr || global == &context_) return true;
    std::optional<Value> base = global->own_property(symbol_);
    if (!base) return true;
    GrobProperties* g = as_grob_properties(*base);
    if (g == nullptr) {
        warn::programming_error("Grob definition expected");
        return true;
    }
    Value fresh = GrobProperties::make(g->alist, g->alist, g->alist, g->alist, 0);
    if (!context_.set_property(symbol_, fresh)) return false;
    find();
    return true;
}

Value GrobPropertyInfo::push(Value path, Value value) {
    if (!create()) return err::Thrown{};
    GrobProperties* g = find();
    if (g == nullptr) return val::kNil;
    if (!path.is_pair()) return err::wrong_type("car", 1, path);
    Value first = car(path);
    if (cdr(path).is_pair()) {
        Value nested_value = np::nested_create_alist(cdr(path), value);
        type_check::Assignment a = type_check::check_assignment(first, nested_value, backend_type_key());
        if (a.failed()) return err::Thrown{};
        if (a.symbol == val::kFalse) return val::kNil;
        if (a.symbol != first) {
            warn::programming_error("deprecation not supported in this case");
            return val::kNil;
        }
        Value entry = cons(path, value);
        g->alist = cons(entry, g->alist);
        ++g->nested;
        return entry;
    }
    type_check::Assignment a = type_check::check_assignment(first, value, backend_type_key());
    if (a.failed()) return err::Thrown{};
    if (a.symbol == val::kFalse) return val::kNil;
    Value entry = cons(a.symbol, a.value);
    g->alist = cons(entry, g->alist);
    return entry;
}

bool GrobPropertyInfo::pop(Value path) {
    GrobProperties* g = find();
    if (g == nullptr || !is_symbol_path(path)) return true;
    Value alist = g->alist;
    if (cdr(path).is_pair()) {
        std::optional<Value> t = np::assoc_tail(path, g->alist, g->based_on);
        if (!t) return true;
        alist = np::partial_list_copy(g->alist, *t, cdr(*t));
        if (alist == g->alist) return true;
        --g->nested;
    } else if (std::optional<Value> t = grob_entry_tail(car(path), g->alist, g->based_on)) {
        alist = np::partial_list_copy(g->alist, *t, cdr(*t));
    }
    if (alist == g->based_on) {
        props_ = nullptr;
        return context_.unset_property(symbol_);
    }
    g->alist = alist;
    return true;
}

void GrobPropertyInfo::matched_pop(Value entry) {
    if (!entry.is_pair()) return;
    GrobProperties* g = find();
    if (g == nullptr || !g->alist.is_pair() || g->alist == g->based_on) return;
    Value t = g->alist;
    while (t.is_pair() && t != g->based_on && car(t) != entry) t = cdr(t);
    if (!t.is_pair() || t == g->based_on) return;
    if (car(entry) == val::kFalse) {
        Value hidden = cdr(entry);
        g->alist = np::partial_list_copy(g->alist, t, cons(hidden, cdr(t)));
        if (hidden.is_pair() && val::is_symbol(car(hidden))) --g->nested;
    } else {
        g->alist = np::partial_list_copy(g->alist, t, cdr(t));
        if (!val::is_symbol(car(entry))) --g->nested;
    }
}

Value GrobPropertyInfo::temporary_override(Value path, Value value) {
    Value entry = push(path, value);
    if (entry.failed() || !entry.is_pair()) return entry;
    GrobProperties* g = find();
    if (val::is_symbol(car(entry))) ++g->nested;
    Value marker = cons(val::kTrue, entry);
    g->alist = cons(marker, cdr(g->alist));
    return marker;
}

Value GrobPropertyInfo::temporary_revert(Value path) {
    GrobProperties* g = find();
    if (g == nullptr || !is_symbol_path(path)) return val::kNil;
    std::optional<Value> t;
    if (cdr(path).is_pair()) {
        t = np::assoc_tail(path, g->alist, g->based_on);
        if (!t) return val::kNil;
    } else {
        t = grob_entry_tail(car(path), g->alist, g->based_on);
        if (!t) return val::kNil;
        ++g->nested;
    }
    Value marker = cons(val::kFalse, car(*t));
    g->alist = np::partial_list_copy(g->alist, *t, cons(marker, cdr(*t)));
    return marker;
}

Value GrobPropertyInfo::updated() {
    GrobProperties* g = find();
    context::Context* holder = g != nullptr ? &context_ : nullptr;
    if (g == nullptr) {
        for (context::Context* c = &context_; c != nullptr; c = c->parent) {
            if (std::optional<Value> v = c->own_property(symbol_)) {
                g = as_grob_properties(*v);
                holder = c;
                break;
            }
        }
        if (g == nullptr) return val::kNil;
    }
    Value parent_view = val::kNil;
    if (holder->parent != nullptr) {
        parent_view = GrobPropertyInfo(*holder->parent, symbol_).updated();
        if (parent_view.failed()) return parent_view;
    }
    if (parent_view != g->based_on) {
        g->alist = np::partial_list_copy(g->alist, g->based_on, parent_view);
        g->based_on = parent_view;
    }
    if (g->alist == g->cooked_from) return g->cooked;
    Value cooked = np::nalist_to_alist(g->alist, g->nested);
    if (cooked.failed()) return cooked;
    g->cooked_from = g->alist;
    g->cooked = cooked;
    return cooked;
}

// ---- lists of operations ----

namespace {

// car and cdr of a part of an operation; wrong-type-arg of car or cdr.
bool op_car(Value v, Value& out) {
    if (!v.is_pair()) {
        err::wrong_type("car", 1, v);
        return false;
    }
    out = car(v);
    return true;
}

bool op_cdr(Value v, Value& out) {
    if (!v.is_pair()) {
        err::wrong_type("cdr", 1, v);
        return false;
    }
    out = cdr(v);
    return true;
}

bool apply_one_operation(context::Context& c, Value element) {
    Value head;
    Value args;
    if (!op_car(element, head) || !op_cdr(element, args)) return false;
    if (!val::is_symbol(head)) return true;
    const std::string_view name = val::symbol_name(head);
    if (name == "push" || name == "pop") {
        Value grob;
        Value rest;
        if (!op_car(args, grob) || !op_cdr(args, rest)) return false;
        GrobPropertyInfo info(c, grob);
        if (name == "pop") return info.pop(rest);
        Value value;
        Value path;
        if (!op_car(rest, value) || !op_cdr(rest, path)) return false;
        return !info.push(path, value).failed();
    }
    if (name == "assign") {
        Value property;
        Value rest;
        Value value;
        if (!op_car(args, property) || !op_cdr(args, rest) || !op_car(rest, value)) return false;
        type_check::Assignment a = type_check::check_assignment(property, value, KESTRUN_SYM("translation-type?"));
        if (a.failed()) return false;
        if (val::is_symbol(a.symbol)) ht::table_set(c.properties, a.symbol, a.value, ht::Eq);
        return true;
    }
    if (name == "apply") {
        Value procedure;
        Value rest;
        if (!op_car(args, procedure) || !op_cdr(args, rest)) return false;
        std::vector<Value> call_args{c.self};
        for (Value t = rest; t.is_pair(); t = cdr(t)) call_args.push_back(car(t));
        return !kestrun_scheme::eval::apply(procedure, call_args.data(), call_args.size()).failed();
    }
    if (name == "unset") {
        Value property;
        if (!op_car(args, property)) return false;
        return c.unset_property(property);
    }
    return true;
}

} // namespace

bool apply_property_operations(context::Context& c, Value operations) {
    for (Value t = operations; t.is_pair(); t = cdr(t))
        if (!apply_one_operation(c, car(t))) return false;
    return true;
}

// ---- Scheme primitives ----

namespace {

Value cp_make_grob_properties(const Value* a, std::size_t) {
    if (!Value::is_list(a[0])) return err::wrong_type_expecting("vd:make-grob-properties", 1, "list", a[0]);
    return GrobProperties::make(a[0], val::kNil, a[0], a[0], 0);
}

Value cp_grob_propertiesp(const Value* a, std::size_t) { return Value::boolean(as_grob_properties(a[0]) != nullptr); }

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:make-grob-properties", 1, 0, false, cp_make_grob_properties);
    defprim("vd:grob-properties?", 1, 0, false, cp_grob_propertiesp);
}

} // namespace kestrun::context_property

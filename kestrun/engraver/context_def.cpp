#include "engraver/context_def.hpp"

#include <vector>

#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"

namespace kestrun::context_def {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
using val::car;
using val::cdr;
using val::cons;

namespace {

// The list without the elements equal? to name, order kept.
Value list_without(Value list, Value name) {
    std::vector<Value> kept;
    for (Value l = list; l.is_pair(); l = cdr(l))
        if (!val::equal(car(l), name)) kept.push_back(car(l));
    return Value::list(kept.data(), kept.size());
}

Value name_argument(Value v) { return val::is_string(v) ? val::intern(val::string_view_of(v)) : v; }

} // namespace

void AcceptanceSet::accept_default(Value name) {
    accepted = cons(name, list_without(accepted, name));
    default_child = name;
}

void AcceptanceSet::deny(Value name) {
    accepted = list_without(accepted, name);
    if (val::equal(default_child, name)) default_child = val::kNil;
}

void AcceptanceSet::accept(Value name) {
    if (val::equal(name, default_child)) return;
    if (accepted.is_pair() && default_child != val::kNil) {
        val::pair_of(accepted)->cdr = cons(name, cdr(accepted));
        return;
    }
    accepted = cons(name, accepted);
}

// ---- modification lists ----

ContextMod* ContextMod::make() {
    Value v = val::make_foreign<ContextMod>();
    ContextMod* m = as_context_mod(v);
    m->self = v;
    return m;
}

ContextMod* ContextMod::copy() const {
    ContextMod* m = make();
    m->mods = mods;
    return m;
}

void ContextMod::add_context_mod(Value mod) { mods = cons(mod, mods); }

void ContextMod::add_context_mods(Value list) {
    for (Value l = list; l.is_pair(); l = cdr(l)) add_context_mod(car(l));
}

Value ContextMod::get_mods() const {
    std::vector<Value> items;
    for (Value l = mods; l.is_pair(); l = cdr(l)) items.push_back(car(l));
    Value out = val::kNil;
    for (Value v : items) out = cons(v, out);
    return out;
}

void ContextMod::print(std::string& out, bool) const {
    out += "#<Context_mod ";
    out += kestrun_scheme::printer::display_string(get_mods());
    out += ">";
}

// ---- definitions ----

ContextDef::ContextDef() : context_name(val::intern("")) {}

ContextDef* ContextDef::make() {
    Value v = val::make_foreign<ContextDef>();
    ContextDef* d = as_context_def(v);
    d->self = v;
    return d;
}

void ContextDef::add_context_mod(Value mod) {
    auto [proper, length] = Value::list_len(mod);
    if (!proper || length < 2 || !val::is_symbol(car(mod))) {
        warn::programming_error("unknown context mod tag");
        return;
    }
    std::string_view tag = val::symbol_name(car(mod));
    Value second = car(cdr(mod));
    if (tag == "grob-descriptions") {
        grob_descriptions = second;
        return;
    }
    if (tag == "description") {
        description = second;
        return;
    }
    Value arg = name_argument(second);
    if (tag == "consists" || tag == "remove") translator_mods = cons(Value::list({car(mod), arg}), translator_mods);
    else if (tag == "accepts") acceptance.accept(arg);
    else if (tag == "denies") acceptance.deny(arg);
    else if (tag == "default-child") acceptance.accept_default(arg);
    else if (tag == "alias") aliases = cons(arg, aliases);
    else if (tag == "context-name") context_name = arg;
    else if (tag == "translator-type") group_type = arg;
    else if (tag == "push" || tag == "pop" || tag == "assign" || tag == "unset" || tag == "apply")
        property_ops = cons(mod, property_ops);
    else warn::programming_error("unknown context mod tag");
}

ContextDef* ContextDef::clone_def() const {
    ContextDef* d = make();
    Value keep = d->self;
    *d = *this;
    d->self = keep;
    std::vector<Value> items;
    for (Value l = acceptance.accepted; l.is_pair(); l = cdr(l)) items.push_back(car(l));
    d->acceptance.accepted = Value::list(items.data(), items.size());
    return d;
}

Value ContextDef::translator_names(Value extra_mods) const {
    std::vector<Value> sequence;
    for (Value l = translator_mods; l.is_pair(); l = cdr(l)) sequence.insert(sequence.begin(), car(l));
    for (Value l = extra_mods; l.is_pair(); l = cdr(l)) sequence.push_back(car(l));
    std::vector<Value> names; // oldest consists first
    for (Value entry : sequence) {
        auto [proper, length] = Value::list_len(entry);
        if (!proper || length < 2) continue;
        Value tag = car(entry);
        Value name = name_argument(car(cdr(entry)));
        bool consists = val::is_symbol(tag) && val::symbol_name(tag) == "consists";
        bool remove = val::is_symbol(tag) && val::symbol_name(tag) == "remove";
        if (!consists && !remove) continue;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (val::equal(names[i], name)) {
                names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        if (consists) names.push_back(name);
    }
    Value out = val::kNil;
    for (Value n : names) out = cons(n, out);
    return out;
}

std::optional<Value> ContextDef::lookup(Value key) const {
    if (!val::is_symbol(key)) return std::nullopt;
    std::string_view k = val::symbol_name(key);
    if (k == "aliases") return aliases;
    if (k == "accepts") return acceptance.accepted;
    if (k == "consists") return translator_names(val::kNil);
    if (k == "group-type") return group_type;
    if (k == "description") return description;
    if (k == "property-ops") return property_ops;
    if (k == "context-name") return context_name;
    if (k == "default-child") return acceptance.default_child;
    if (k == "grob-descriptions") return grob_descriptions;
    return std::nullopt;
}

void ContextDef::print(std::string& out, bool) const {
    out += "#<Context_def ";
    out += kestrun_scheme::printer::display_string(context_name);
    out += " ";
    if (origin) out += origin->location_string();
    out += ">";
}

ContextDef* as_context_def(Value v) { return val::as_foreign<ContextDef>(v); }
ContextMod* as_context_mod(Value v) { return val::as_foreign<ContextMod>(v); }

// ---- Scheme primitives ----

namespace {

Value vd_context_def_p(const Value* a, std::size_t) { return Value::boolean(as_context_def(a[0]) != nullptr); }
Value vd_context_mod_p(const Value* a, std::size_t) { return Value::boolean(as_context_mod(a[0]) != nullptr); }

Value vd_context_def_lookup(const Value* a, std::size_t n) {
    ContextDef* d = as_context_def(a[0]);
    if (!scm::assert_type(d != nullptr, "vd:context-def-lookup", 1, a[0], "Context_def")) return err::Thrown{};
    if (!scm::assert_type(val::is_symbol(a[1]), "vd:context-def-lookup", 2, a[1], "symbol")) return err::Thrown{};
    std::optional<Value> found = d->lookup(a[1]);
    if (!found || *found == val::kNil) return scm::is_given(a, n, 2) ? a[2] : val::kNil;
    return *found;
}

Value vd_context_def_modify(const Value* a, std::size_t) {
    ContextDef* d = as_context_def(a[0]);
    if (!scm::assert_type(d != nullptr, "vd:context-def-modify", 1, a[0], "Context_def")) return err::Thrown{};
    ContextMod* m = as_context_mod(a[1]);
    if (!scm::assert_type(m != nullptr, "vd:context-def-modify", 2, a[1], "Context_mod")) return err::Thrown{};
    ContextDef* copy = d->clone_def();
    for (Value l = m->get_mods(); l.is_pair(); l = cdr(l)) copy->add_context_mod(car(l));
    return copy->self;
}

Value vd_get_context_mods(const Value* a, std::size_t) {
    ContextMod* m = as_context_mod(a[0]);
    if (!scm::assert_type(m != nullptr, "vd:get-context-mods", 1, a[0], "Context_mod")) return err::Thrown{};
    return m->get_mods();
}

Value vd_add_context_mod(const Value* a, std::size_t) {
    ContextMod* m = as_context_mod(a[0]);
    if (!scm::assert_type(m != nullptr, "vd:add-context-mod", 1, a[0], "Context_mod")) return err::Thrown{};
    m->add_context_mod(a[1]);
    return val::kUnspecified;
}

Value vd_make_context_mod(const Value* a, std::size_t n) {
    ContextMod* m = ContextMod::make();
    if (scm::is_given(a, n, 0)) {
        if (!scm::assert_type(Value::is_list(a[0]), "vd:make-context-mod", 1, a[0], "list")) return err::Thrown{};
        m->add_context_mods(a[0]);
    }
    return m->self;
}

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:context-def?", 1, 0, false, vd_context_def_p);
    defprim("vd:context-mod?", 1, 0, false, vd_context_mod_p);
    defprim("vd:context-def-lookup", 2, 1, false, vd_context_def_lookup);
    defprim("vd:context-def-modify", 2, 0, false, vd_context_def_modify);
    defprim("vd:get-context-mods", 1, 0, false, vd_get_context_mods);
    defprim("vd:add-context-mod", 2, 0, false, vd_add_context_mod);
    defprim("vd:make-context-mod", 0, 1, false, vd_make_context_mod);
}

} // namespace kestrun::context_def

#include "engraver/context_def.hpp"

#include <algorithm>

#include "engraver/output_def.hpp"
#include "engraver/scm.hpp"
#include "engraver/vd_module.hpp"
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

// The list without any element equal? to the name.
Value list_without(Value list, Value name) {
    std::vector<Value> kept;
    for (Value t = list; t.is_pair(); t = cdr(t))
        if (!val::equal(car(t), name)) kept.push_back(car(t));
    return Value::list(kept.data(), kept.size());
}

Value copy_list(Value list) {
    std::vector<Value> items;
    for (Value t = list; t.is_pair(); t = cdr(t)) items.push_back(car(t));
    return Value::list(items.data(), items.size());
}

bool list_holds(Value list, Value item) {
    for (Value t = list; t.is_pair(); t = cdr(t))
        if (car(t) == item) return true;
    return false;
}

// Whether the value is a list of at least two elements.
bool has_two_elements(Value v) { return v.is_pair() && cdr(v).is_pair(); }

} // namespace

// ---- acceptance sets ----

void AcceptanceSet::accept(Value name) {
    if (val::equal(name, default_child)) return;
    if (accepted.is_pair() && default_child != val::kNil) accepted = cons(car(accepted), cons(name, cdr(accepted)));
    else accepted = cons(name, accepted);
}

void AcceptanceSet::deny(Value name) {
    accepted = list_without(accepted, name);
    if (val::equal(default_child, name)) default_child = val::kNil;
}

void AcceptanceSet::accept_default(Value name) {
    accepted = cons(name, list_without(accepted, name));
    default_child = name;
}

Value name_symbol(Value v) {
    if (std::optional<std::string> s = Value::as_string(v)) return val::intern(*s);
    return v;
}

// ---- definitions ----

ContextDef::ContextDef() : context_name(val::intern("")) {}

ContextDef* ContextDef::make() {
    Value v = val::make_foreign<ContextDef>();
    ContextDef* d = as_context_def(v);
    d->self = v;
    return d;
}

void ContextDef::add_context_mod(Value modification) {
    if (!has_two_elements(modification) || !val::is_symbol(car(modification))) {
        warn::programming_error("unknown context mod tag");
        return;
    }
    const std::string_view tag = val::symbol_name(car(modification));
    Value second = car(cdr(modification));
    if (tag == "grob-descriptions") {
        grob_descriptions = second;
        return;
    }
    if (tag == "description") {
        description = second;
        return;
    }
    Value arg = name_symbol(second);
    if (tag == "consists" || tag == "remove") {
        translator_mods = cons(Value::list({car(modification), arg}), translator_mods);
    } else if (tag == "accepts") {
        acceptance.accept(arg);
    } else if (tag == "denies") {
        acceptance.deny(arg);
    } else if (tag == "default-child") {
        acceptance.accept_default(arg);
    } else if (tag == "alias") {
        aliases = cons(arg, aliases);
    } else if (tag == "context-name") {
        context_name = arg;
    } else if (tag == "translator-type") {
        group_type = arg;
    } else if (tag == "push" || tag == "pop" || tag == "assign" || tag == "unset" || tag == "apply") {
        property_ops = cons(modification, property_ops);
    } else {
        warn::programming_error("unknown context mod tag");
    }
}

Value ContextDef::translator_names(Value extra_mods) const {
    std::vector<Value> sequence;
    for (Value t = translator_mods; t.is_pair(); t = cdr(t)) sequence.push_back(car(t));
    std::reverse(sequence.begin(), sequence.end());
    for (Value t = extra_mods; t.is_pair(); t = cdr(t)) sequence.push_back(car(t));
    // Names in the order of their latest consists.
    std::vector<Value> order;
    for (Value entry : sequence) {
        if (!has_two_elements(entry)) continue;
        Value tag = car(entry);
        Value name = name_symbol(car(cdr(entry)));
        const bool consists = tag == KESTRUN_SYM("consists");
        if (!consists && tag != KESTRUN_SYM("remove")) continue;
        order.erase(std::remove(order.begin(), order.end(), name), order.end());
        if (consists) order.push_back(name);
    }
    std::reverse(order.begin(), order.end());
    return Value::list(order.data(), order.size());
}

ContextDef* find_context_def(const output_def::OutputDef& odef, Value name) {
    if (!val::is_symbol(name)) return nullptr;
    std::optional<Value> v = odef.lookup_variable(name);
    return v ? as_context_def(*v) : nullptr;
}

std::vector<ContextDef*> ContextDef::path_to_bottom_context(const output_def::OutputDef& odef, Value start) {
    std::vector<ContextDef*> path;
    for (Value name = start; val::is_symbol(name);) {
        ContextDef* d = find_context_def(odef, name);
        if (d == nullptr) {
            warn::warning("cannot create default child context: " + std::string(val::symbol_name(name)));
            return {};
        }
        if (std::find(path.begin(), path.end(), d) != path.end()) {
            warn::warning("default child context begins a cycle: " + std::string(val::symbol_name(name)));
            return {};
        }
        path.push_back(d);
        name = d->acceptance.default_child;
    }
    return path;
}

namespace {

// How definitions are matched against a wanted type in one path search.
struct TypeMatch {
    Value type;
    bool by_name_only;
    bool matches(const ContextDef& d) const {
        if (by_name_only) return d.context_name == type;
        if (type == KESTRUN_SYM("Bottom")) return d.acceptance.default_child == val::kNil;
        return d.context_name == type || list_holds(d.aliases, type);
    }
};

std::vector<ContextDef*> search_acceptable_path(const ContextDef& current, Value accepted, const TypeMatch& match,
                                                const output_def::OutputDef& odef,
                                                std::vector<const ContextDef*>& exploring) {
    std::vector<ContextDef*> candidates;
    for (Value t = accepted; t.is_pair(); t = cdr(t))
        if (ContextDef* d = find_context_def(odef, car(t))) candidates.push_back(d);
    for (ContextDef* d : candidates)
        if (match.matches(*d)) return {d};
    std::vector<ContextDef*> best;
    exploring.push_back(&current);
    for (ContextDef* d : candidates) {
        if (std::find(exploring.begin(), exploring.end(), d) != exploring.end()) continue;
        std::vector<ContextDef*> below = search_acceptable_path(*d, d->acceptance.accepted, match, odef, exploring);
        if (!below.empty() && (best.empty() || below.size() + 1 < best.size())) {
            best.assign(1, d);
            best.insert(best.end(), below.begin(), below.end());
            if (below.size() == 1) break;
        }
    }
    exploring.pop_back();
    return best;
}

} // namespace

std::vector<ContextDef*> ContextDef::path_to_acceptable_context(Value type, const output_def::OutputDef& odef,
                                                                Value accepted) const {
    TypeMatch match{type, find_context_def(odef, type) != nullptr};
    std::vector<const ContextDef*> exploring;
    return search_acceptable_path(*this, accepted, match, odef, exploring);
}

std::optional<Value> ContextDef::lookup(Value key) const {
    if (!val::is_symbol(key)) return std::nullopt;
    const std::string_view k = val::symbol_name(key);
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

Value ContextDef::to_alist() const {
    std::vector<Value> pairs;
    pairs.push_back(cons(KESTRUN_SYM("grob-descriptions"), grob_descriptions));
    if (val::is_symbol(group_type)) pairs.push_back(cons(KESTRUN_SYM("group-type"), group_type));
    pairs.push_back(cons(KESTRUN_SYM("context-name"), context_name));
    pairs.push_back(cons(KESTRUN_SYM("property-ops"), property_ops));
    if (acceptance.default_child != val::kNil)
        pairs.push_back(cons(KESTRUN_SYM("default-child"), acceptance.default_child));
    pairs.push_back(cons(KESTRUN_SYM("accepts"), acceptance.accepted));
    pairs.push_back(cons(KESTRUN_SYM("aliases"), aliases));
    pairs.push_back(cons(KESTRUN_SYM("description"), description));
    pairs.push_back(cons(KESTRUN_SYM("consists"), translator_names(val::kNil)));
    return Value::list(pairs.data(), pairs.size());
}

ContextDef* ContextDef::clone_def() const {
    ContextDef* d = make();
    d->translator_mods = translator_mods;
    d->acceptance = {copy_list(acceptance.accepted), acceptance.default_child};
    d->property_ops = property_ops;
    d->description = description;
    d->context_name = context_name;
    d->aliases = aliases;
    d->group_type = group_type;
    d->origin = origin;
    d->grob_descriptions = grob_descriptions;
    return d;
}

void ContextDef::print(std::string& out, bool) const {
    out += "#<Context_def ";
    out += kestrun_scheme::printer::display_string(context_name);
    out += ' ';
    if (origin) out += origin->location_string();
    out += '>';
}

ContextDef* as_context_def(Value v) { return val::as_foreign<ContextDef>(v); }

// ---- modification lists ----

ContextMod* ContextMod::make() {
    Value v = val::make_foreign<ContextMod>();
    ContextMod* m = as_context_mod(v);
    m->self = v;
    return m;
}

ContextMod* ContextMod::from_list(Value list) {
    ContextMod* m = make();
    std::optional<std::vector<Value>> items = Value::list_to_vec(list);
    if (items)
        for (Value item : *items) m->mods = cons(item, m->mods);
    return m;
}

void ContextMod::add_context_mod(Value modification) { mods = cons(modification, mods); }

void ContextMod::add_context_mods(Value list) {
    for (Value t = list; t.is_pair(); t = cdr(t)) mods = cons(car(t), mods);
}

ContextMod* ContextMod::copy() const {
    ContextMod* m = make();
    m->mods = mods;
    return m;
}

Value ContextMod::get_mods() const {
    std::optional<std::vector<Value>> items = Value::list_to_vec(mods);
    if (!items) return val::kNil;
    std::reverse(items->begin(), items->end());
    return Value::list(items->data(), items->size());
}

void ContextMod::print(std::string& out, bool) const {
    out += "#<Context_mod ";
    out += kestrun_scheme::printer::display_string(get_mods());
    out += '>';
}

ContextMod* as_context_mod(Value v) { return val::as_foreign<ContextMod>(v); }

// ---- Scheme primitives ----

namespace {

ContextDef* context_def_arg(std::string_view subr, std::int64_t pos, Value v) {
    ContextDef* d = as_context_def(v);
    if (d == nullptr) err::wrong_type_expecting(subr, pos, "Context_def", v);
    return d;
}

ContextMod* context_mod_arg(std::string_view subr, std::int64_t pos, Value v) {
    ContextMod* m = as_context_mod(v);
    if (m == nullptr) err::wrong_type_expecting(subr, pos, "Context_mod", v);
    return m;
}

Value cd_context_defp(const Value* a, std::size_t) { return Value::boolean(as_context_def(a[0]) != nullptr); }
Value cd_context_modp(const Value* a, std::size_t) { return Value::boolean(as_context_mod(a[0]) != nullptr); }

Value cd_context_def_lookup(const Value* a, std::size_t n) {
    constexpr std::string_view subr = "vd:context-def-lookup";
    ContextDef* d = context_def_arg(subr, 1, a[0]);
    if (d == nullptr) return err::Thrown{};
    if (!val::is_symbol(a[1])) return err::wrong_type_expecting(subr, 2, "symbol", a[1]);
    std::optional<Value> v = d->lookup(a[1]);
    if (v && *v != val::kNil) return *v;
    return scm::is_given(a, n, 2) ? a[2] : val::kNil;
}

Value cd_context_def_modify(const Value* a, std::size_t) {
    constexpr std::string_view subr = "vd:context-def-modify";
    ContextDef* d = context_def_arg(subr, 1, a[0]);
    if (d == nullptr) return err::Thrown{};
    ContextMod* m = context_mod_arg(subr, 2, a[1]);
    if (m == nullptr) return err::Thrown{};
    ContextDef* copy = d->clone_def();
    for (Value t = m->get_mods(); t.is_pair(); t = cdr(t)) copy->add_context_mod(car(t));
    return copy->self;
}

Value cd_get_context_mods(const Value* a, std::size_t) {
    ContextMod* m = context_mod_arg("vd:get-context-mods", 1, a[0]);
    if (m == nullptr) return err::Thrown{};
    return m->get_mods();
}

Value cd_add_context_mod(const Value* a, std::size_t) {
    ContextMod* m = context_mod_arg("vd:add-context-mod", 1, a[0]);
    if (m == nullptr) return err::Thrown{};
    m->add_context_mod(a[1]);
    return val::kUnspecified;
}

Value cd_make_context_mod(const Value* a, std::size_t n) {
    if (!scm::is_given(a, n, 0)) return ContextMod::make()->self;
    if (!Value::is_list(a[0])) return err::wrong_type_expecting("vd:make-context-mod", 1, "list", a[0]);
    return ContextMod::from_list(a[0])->self;
}

// The bindings of the output definition's own scope whose value is a
// context definition bound under its own name, as (name . definition), in
// the reverse of the scope's binding order.
std::vector<std::pair<Value, ContextDef*>> own_context_defs(const output_def::OutputDef& odef) {
    std::vector<std::pair<Value, ContextDef*>> out;
    for (Value t = vd_module::module_to_alist(odef.scope); t.is_pair(); t = cdr(t)) {
        ContextDef* d = as_context_def(cdr(car(t)));
        if (d != nullptr && d->context_name == car(car(t))) out.emplace_back(car(car(t)), d);
    }
    return out;
}

Value cd_output_description(const Value* a, std::size_t) {
    output_def::OutputDef* o = output_def::as_output_def(a[0]);
    if (o == nullptr) return err::wrong_type_expecting("vd:output-description", 1, "Output_def", a[0]);
    std::vector<Value> out;
    for (const auto& [name, d] : own_context_defs(*o)) out.push_back(cons(name, d->to_alist()));
    return Value::list(out.data(), out.size());
}

Value cd_output_find_context_def(const Value* a, std::size_t n) {
    constexpr std::string_view subr = "vd:output-find-context-def";
    output_def::OutputDef* o = output_def::as_output_def(a[0]);
    if (o == nullptr) return err::wrong_type_expecting(subr, 1, "Output_def", a[0]);
    const bool named = scm::is_given(a, n, 1);
    if (named && !val::is_symbol(a[1])) return err::wrong_type_expecting(subr, 2, "symbol", a[1]);
    std::vector<Value> out;
    for (const auto& [name, d] : own_context_defs(*o)) {
        if (named) {
            const bool wanted = a[1] == KESTRUN_SYM("Bottom") ? d->acceptance.default_child == val::kNil
                                                              : d->context_name == a[1] || list_holds(d->aliases, a[1]);
            if (!wanted) continue;
        }
        out.push_back(cons(name, d->self));
    }
    return Value::list(out.data(), out.size());
}

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:context-def?", 1, 0, false, cd_context_defp);
    defprim("vd:context-mod?", 1, 0, false, cd_context_modp);
    defprim("vd:context-def-lookup", 2, 1, false, cd_context_def_lookup);
    defprim("vd:context-def-modify", 2, 0, false, cd_context_def_modify);
    defprim("vd:get-context-mods", 1, 0, false, cd_get_context_mods);
    defprim("vd:add-context-mod", 2, 0, false, cd_add_context_mod);
    defprim("vd:make-context-mod", 0, 1, false, cd_make_context_mod);
    defprim("vd:output-description", 1, 0, false, cd_output_description);
    defprim("vd:output-find-context-def", 1, 1, false, cd_output_find_context_def);
}

} // namespace kestrun::context_def

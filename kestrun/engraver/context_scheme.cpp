// The Scheme primitives that expose contexts and interpretation runs.

#include "engraver/context.hpp"
#include "engraver/context_property.hpp"
#include "engraver/dispatcher.hpp"
#include "engraver/music_output.hpp"
#include "engraver/output_def.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/translator_group.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/prims/control.hpp"

namespace kestrun::context {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace mod = kestrun_scheme::module;
using val::car;
using val::cdr;

namespace {

Context* ctx_arg(std::string_view subr, std::int64_t pos, Value v) {
    Context* c = as_context(v);
    if (c == nullptr) err::wrong_type_expecting(subr, pos, "Context", v);
    return c;
}

Context* global_arg(std::string_view subr, std::int64_t pos, Value v) {
    Context* c = as_context(v);
    if (c == nullptr || !c->global) {
        err::wrong_type_expecting(subr, pos, "Global_context", v);
        return nullptr;
    }
    return c;
}

bool symbol_arg(std::string_view subr, std::int64_t pos, Value v) {
    if (val::is_symbol(v)) return true;
    err::wrong_type_expecting(subr, pos, "symbol", v);
    return false;
}

#define KESTRUN_CONTEXT_ARG(var, subr)                                                             \
    Context* var = ctx_arg(subr, 1, a[0]);                                                         \
    if (var == nullptr) return err::Thrown {}

Value cx_contextp(const Value* a, std::size_t) { return Value::boolean(as_context(a[0]) != nullptr); }

Value cx_context_aliasp(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-alias?");
    if (!symbol_arg("vd:context-alias?", 2, a[1])) return err::Thrown{};
    return Value::boolean(c->is_alias(a[1]));
}

Value cx_context_current_moment(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-current-moment");
    return Moment::to_value(c->current_moment());
}

Value cx_context_id(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-id");
    return Value::str(c->id);
}

Value cx_context_name(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-name");
    return c->definition != nullptr ? c->definition->context_name : val::kNil;
}

Value cx_context_grob_definition(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-grob-definition");
    if (!symbol_arg("vd:context-grob-definition", 2, a[1])) return err::Thrown{};
    return context_property::GrobPropertyInfo(*c, a[1]).updated();
}

Value cx_context_pushpop_property(const Value* a, std::size_t n) {
    constexpr std::string_view subr = "vd:context-pushpop-property";
    KESTRUN_CONTEXT_ARG(c, subr);
    if (!symbol_arg(subr, 2, a[1]) || !symbol_arg(subr, 3, a[2])) return err::Thrown{};
    context_property::GrobPropertyInfo info(*c, a[1]);
    Value path = Value::list({a[2]});
    if (scm::is_given(a, n, 3)) {
        if (info.push(path, a[3]).failed()) return err::Thrown{};
    } else if (!info.pop(path)) {
        return err::Thrown{};
    }
    return val::kUnspecified;
}

Value cx_context_matched_pop_property(const Value* a, std::size_t) {
    constexpr std::string_view subr = "vd:context-matched-pop-property";
    KESTRUN_CONTEXT_ARG(c, subr);
    if (!symbol_arg(subr, 2, a[1])) return err::Thrown{};
    context_property::GrobPropertyInfo(*c, a[1]).matched_pop(a[2]);
    return val::kUnspecified;
}

Value cx_context_set_property_x(const Value* a, std::size_t) {
    constexpr std::string_view subr = "vd:context-set-property!";
    KESTRUN_CONTEXT_ARG(c, subr);
    if (!symbol_arg(subr, 2, a[1])) return err::Thrown{};
    if (!c->set_property(a[1], a[2])) return err::Thrown{};
    return val::kUnspecified;
}

Value keyword_argument_error(std::string_view message, Value keyword) {
    err::set_pending(KESTRUN_SYM("keyword-argument-error"),
                     Value::list({err::subr_value("vd:context-property"), Value::str(message), val::kNil,
                                  Value::list({keyword})}));
    return err::Thrown{};
}

Value cx_context_property(const Value* a, std::size_t n) {
    constexpr std::string_view subr = "vd:context-property";
    KESTRUN_CONTEXT_ARG(c, subr);
    if (!symbol_arg(subr, 2, a[1])) return err::Thrown{};
    std::optional<Value> positional;
    std::optional<Value> keyword_default;
    bool search_ancestors = true;
    std::size_t i = 2;
    if (i < n && !val::is_keyword(a[i])) positional = a[i++];
    for (; i < n; i += 2) {
        if (!val::is_keyword(a[i])) return keyword_argument_error("Invalid keyword", a[i]);
        if (i + 1 >= n) return keyword_argument_error("Keyword argument has no value", a[i]);
        const std::string_view name = val::symbol_name(val::keyword_symbol(a[i]));
        if (name == "default") keyword_default = a[i + 1];
        else if (name == "search-ancestors?") search_ancestors = a[i + 1] != val::kFalse;
        else return keyword_argument_error("Unrecognized keyword", a[i]);
    }
    Context* where = nullptr;
    Value value = val::kNil;
    if (!c->where_defined(a[1], where, value)) return err::Thrown{};
    if (where != nullptr && (search_ancestors || where == c)) {
        if (value == val::kNil) return positional.value_or(val::kNil);
        return value;
    }
    if (keyword_default) return *keyword_default;
    return positional.value_or(val::kNil);
}

Value cx_context_property_where_defined(const Value* a, std::size_t n) {
    constexpr std::string_view subr = "vd:context-property-where-defined";
    KESTRUN_CONTEXT_ARG(c, subr);
    if (!symbol_arg(subr, 2, a[1])) return err::Thrown{};
    Context* where = nullptr;
    Value value = val::kNil;
    if (!c->where_defined(a[1], where, value)) return err::Thrown{};
    if (where != nullptr) return where->self;
    return scm::is_given(a, n, 2) ? a[2] : val::kNil;
}

Value cx_context_unset_property(const Value* a, std::size_t) {
    constexpr std::string_view subr = "vd:context-unset-property";
    KESTRUN_CONTEXT_ARG(c, subr);
    if (!symbol_arg(subr, 2, a[1])) return err::Thrown{};
    if (!c->unset_property(a[1])) return err::Thrown{};
    return val::kUnspecified;
}

Value cx_context_parent(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-parent");
    return c->parent != nullptr ? c->parent->self : val::kFalse;
}

Value cx_context_children(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-children");
    std::vector<Value> items;
    for (Value t = c->children; t.is_pair(); t = cdr(t)) items.push_back(car(t));
    return Value::list(items.data(), items.size());
}

Value cx_context_find(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-find");
    if (!symbol_arg("vd:context-find", 2, a[1])) return err::Thrown{};
    Found r = c->find_or_create_context(1, 1, a[1], "", val::kNil);
    if (!r) return err::Thrown{};
    return *r != nullptr && !(*r)->global ? (*r)->self : val::kFalse;
}

Value cx_context_event_source(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-event-source");
    return c->event_source->self_value;
}

Value cx_context_events_below(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-events-below");
    return c->events_below->self_value;
}

Value cx_context_output_def(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:context-output-def");
    output_def::OutputDef* o = c->output_def();
    return o != nullptr ? o->self : val::kFalse;
}

Value cx_set_middle_c_x(const Value* a, std::size_t) {
    KESTRUN_CONTEXT_ARG(c, "vd:set-middle-C!");
    if (!set_middle_c(*c)) return err::Thrown{};
    return val::kUnspecified;
}

Value cx_context_mod_apply_x(const Value* a, std::size_t) {
    constexpr std::string_view subr = "vd:context-mod-apply!";
    KESTRUN_CONTEXT_ARG(c, subr);
    context_def::ContextMod* m = context_def::as_context_mod(a[1]);
    if (m == nullptr) return err::wrong_type_expecting(subr, 2, "Context_mod", a[1]);
    if (!context_property::apply_property_operations(*c, m->get_mods())) return err::Thrown{};
    return val::kUnspecified;
}

Value cx_context_schedule_moment(const Value* a, std::size_t) {
    constexpr std::string_view subr = "vd:context-schedule-moment";
    KESTRUN_CONTEXT_ARG(c, subr);
    const Moment* m = moment::as_moment(a[1]);
    if (m == nullptr) return err::wrong_type_expecting(subr, 2, "Moment", a[1]);
    if (Context* g = c->global_context()) g->add_moment_to_process(*m);
    else warn::programming_error("no global context");
    return val::kUnspecified;
}

Value cx_format_output(const Value* a, std::size_t) {
    Context* g = global_arg("vd:format-output", 1, a[0]);
    if (g == nullptr) return err::Thrown{};
    Value output = g->get_output();
    if (music_output::MusicOutput* m = music_output::as_music_output(output))
        if (!m->process()) return err::Thrown{};
    return output;
}

Value cx_make_global_translator(const Value* a, std::size_t) {
    Context* g = global_arg("vd:make-global-translator", 1, a[0]);
    if (g == nullptr) return err::Thrown{};
    translator_group::TranslatorGroup* group = translator_group::TranslatorGroup::new_plain();
    if (!group->impl->connect_to_context(*group, *g)) return err::Thrown{};
    g->implementation = group;
    return group->self;
}

Value cx_make_global_context(const Value* a, std::size_t) {
    output_def::OutputDef* o = output_def::as_output_def(a[0]);
    if (o == nullptr) return err::wrong_type_expecting("vd:make-global-context", 1, "Output_def", a[0]);
    std::optional<Value> found = o->lookup_variable(KESTRUN_SYM("Global"));
    context_def::ContextDef* def = found ? context_def::as_context_def(*found) : nullptr;
    if (def == nullptr) {
        warn::programming_error("definition for Global context not found");
        return val::kFalse;
    }
    Context* g = Context::new_global(*o, *def);
    return g != nullptr ? g->self : Value(err::Thrown{});
}

Value cx_interpret_music_expression(const Value* a, std::size_t) {
    constexpr std::string_view subr = "vd:interpret-music-expression";
    prob::Prob* music = prob::as_music(a[0]);
    if (music == nullptr) return err::wrong_type_expecting(subr, 1, "Music", a[0]);
    Context* g = global_arg(subr, 2, a[1]);
    if (g == nullptr) return err::Thrown{};
    if (g->iterate(*music, true) == 2) return err::Thrown{};
    return g->self;
}

Value cx_run_translator(const Value* a, std::size_t) {
    constexpr std::string_view subr = "vd:run-translator";
    prob::Prob* music = prob::as_music(a[0]);
    if (music == nullptr) return err::wrong_type_expecting(subr, 1, "Music", a[0]);
    output_def::OutputDef* o = output_def::as_output_def(a[1]);
    if (o == nullptr) return err::wrong_type_expecting(subr, 2, "Output_def", a[1]);
    RunResult r = run_translator(*music, *o);
    if (r.failed) return err::Thrown{};
    return r.global != nullptr ? r.global->self : val::kFalse;
}

#undef KESTRUN_CONTEXT_ARG

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:context?", 1, 0, false, cx_contextp);
    defprim("vd:context-alias?", 2, 0, false, cx_context_aliasp);
    defprim("vd:context-current-moment", 1, 0, false, cx_context_current_moment);
    defprim("vd:context-id", 1, 0, false, cx_context_id);
    defprim("vd:context-name", 1, 0, false, cx_context_name);
    defprim("vd:context-grob-definition", 2, 0, false, cx_context_grob_definition);
    defprim("vd:context-pushpop-property", 3, 1, false, cx_context_pushpop_property);
    defprim("vd:context-matched-pop-property", 3, 0, false, cx_context_matched_pop_property);
    Value setter = defprim("vd:context-set-property!", 3, 0, false, cx_context_set_property_x);
    Value getter = val::make_primitive("vd:context-property", 2, 0, true, cx_context_property);
    mod::defvar("vd:context-property", kestrun_scheme::prims::control::make_procedure_with_setter(getter, setter));
    defprim("vd:context-property-where-defined", 2, 1, false, cx_context_property_where_defined);
    defprim("vd:context-unset-property", 2, 0, false, cx_context_unset_property);
    defprim("vd:context-parent", 1, 0, false, cx_context_parent);
    defprim("vd:context-children", 1, 0, false, cx_context_children);
    defprim("vd:context-find", 2, 0, false, cx_context_find);
    defprim("vd:context-event-source", 1, 0, false, cx_context_event_source);
    defprim("vd:context-events-below", 1, 0, false, cx_context_events_below);
    defprim("vd:context-output-def", 1, 0, false, cx_context_output_def);
    defprim("vd:set-middle-C!", 1, 0, false, cx_set_middle_c_x);
    defprim("vd:context-mod-apply!", 2, 0, false, cx_context_mod_apply_x);
    defprim("vd:context-schedule-moment", 2, 0, false, cx_context_schedule_moment);
    defprim("vd:format-output", 1, 0, false, cx_format_output);
    defprim("vd:make-global-translator", 1, 0, false, cx_make_global_translator);
    defprim("vd:make-global-context", 1, 0, false, cx_make_global_context);
    defprim("vd:interpret-music-expression", 2, 0, false, cx_interpret_music_expression);
    defprim("vd:run-translator", 2, 0, false, cx_run_translator);
}

} // namespace kestrun::context

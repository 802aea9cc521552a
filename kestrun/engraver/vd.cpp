#include "engraver/vd.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engraver/bezier.hpp"
#include "engraver/book.hpp"
#include "engraver/cli.hpp"
#include "engraver/context.hpp"
#include "engraver/context_def.hpp"
#include "engraver/context_property.hpp"
#include "engraver/dispatcher.hpp"
#include "engraver/duration.hpp"
#include "engraver/general.hpp"
#include "engraver/input.hpp"
#include "engraver/iterators/constructors.hpp"
#include "engraver/mark_tracking_translator.hpp"
#include "engraver/moment.hpp"
#include "engraver/music_function.hpp"
#include "engraver/music_iterator.hpp"
#include "engraver/music_sequence.hpp"
#include "engraver/output_def.hpp"
#include "engraver/paper_outputter.hpp"
#include "engraver/parser.hpp"
#include "engraver/performer.hpp"
#include "engraver/pitch.hpp"
#include "engraver/prob.hpp"
#include "engraver/program_option.hpp"
#include "engraver/score.hpp"
#include "engraver/spring.hpp"
#include "engraver/stencil.hpp"
#include "engraver/time_tracer.hpp"
#include "engraver/timing_translator.hpp"
#include "engraver/transform.hpp"
#include "engraver/translator.hpp"
#include "engraver/translator_ctors.hpp"
#include "engraver/translator_group.hpp"
#include "engraver/vd_module.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/prims.hpp"
#include "scheme/prims/control.hpp"
#include "scheme/utf8.hpp"

namespace kestrun::vd {

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
using val::Value;

namespace {

thread_local std::vector<std::string_view> IMPLEMENTED;

bool bound_in_core(std::string_view name) {
    Value var = mod::module_local_variable(mod::core_module(), val::intern(name));
    return var != val::kFalse && var.as<val::Variable>()->value != val::kUndefined;
}

Value not_implemented(std::string_view name, std::string_view label) {
    std::string n(name);
    std::string message = "this primitive is not implemented yet (it belongs to the " + std::string(label) + " unit)";
    return kestrun_scheme::prims::make_native(n, [n, message](const Value*, std::size_t) -> Value {
        return kestrun_scheme::error::misc(n, message, {});
    });
}

Value constant_procedure(std::string_view name, Value result) {
    return kestrun_scheme::prims::make_native(std::string(name), [result](const Value*, std::size_t) { return result; });
}

// KESTRUN_SKIP split at every comma; empty when unset or not valid UTF-8.
std::vector<std::string> skip_list() {
    const char* env = std::getenv("KESTRUN_SKIP");
    if (env == nullptr) return {};
    std::string text(env);
    if (kestrun_scheme::utf8::repair(text) != text) return {};
    return general::split(text, ',');
}

bool contains(const std::vector<std::string>& list, std::string_view name) {
    for (const auto& s : list)
        if (!s.empty() && s == name) return true;
    return false;
}

void define_stand_by_procedures() {
    std::vector<std::string> skip = skip_list();
    for (const CatalogueRow& row : general_rows()) {
        if (bound_in_core(row.name)) IMPLEMENTED.push_back(row.name);
        else if (contains(skip, row.name)) mod::defvar(row.name, constant_procedure(row.name, val::kUnspecified));
        else mod::defvar(row.name, not_implemented(row.name, row.label));
    }
    for (std::string_view name : type_predicate_rows())
        if (!bound_in_core(name)) mod::defvar(name, constant_procedure(name, val::kFalse));
    for (const IteratorRow& row : iterator_rows()) {
        if (bound_in_core(row.name)) {
            IMPLEMENTED.push_back(row.name);
            continue;
        }
        Value p = not_implemented(row.name, row.label);
        if (row.kind == IteratorKind::setter) p = kestrun_scheme::prims::control::make_procedure_with_setter(p, p);
        mod::defvar(row.name, p);
    }
    for (const CatalogueRow& row : grob_callback_rows()) {
        if (bound_in_core(row.name)) IMPLEMENTED.push_back(row.name);
        else mod::defvar(row.name, not_implemented(row.name, row.label));
    }
}

} // namespace

void register_primitives() {
    // The families register in this fixed order; a family that joins the
    // engraver takes its place in it.
    moment::register_primitives();
    pitch::register_pitch_primitives();
    duration::register_primitives();
    warn::define_primitives();
    program_option::define_primitives();
    general::define_primitives();
    input::define_primitives();
    prob::register_primitives();
    vd_module::register_primitives();
    music_function::register_primitives();
    music_sequence::register_primitives();
    output_def::register_primitives();
    context_def::register_primitives();
    score::register_primitives();
    book::register_primitives();
    parser::define_primitives();
    spring::register_primitives();
    cli::define_primitives();
    time_tracer::define_primitives();
    transform::register_primitives();
    stencil::register_stencil_primitives();
    bezier::register_primitives();
    paper_outputter::register_primitives();
    dispatcher::register_primitives();
    context_property::register_primitives();
    context::register_primitives();
    translator::register_primitives();
    translator_group::register_primitives();
    translator_ctors::register_primitives();
    performer::register_group_classes();
    timing_translator::register_primitives();
    mark_tracking_translator::register_primitives();
    music_iterator::register_primitives();
    iterators::constructors::register_primitives();
    define_stand_by_procedures();
}

std::vector<std::pair<std::string_view, std::string_view>> all_procedures() {
    std::vector<std::pair<std::string_view, std::string_view>> out;
    for (const CatalogueRow& r : general_rows()) out.emplace_back(r.name, r.label);
    for (const CatalogueRow& r : grob_callback_rows()) out.emplace_back(r.name, r.label);
    for (const IteratorRow& r : iterator_rows()) out.emplace_back(r.name, r.label);
    return out;
}

std::vector<std::pair<std::string_view, std::string_view>> unimplemented() {
    std::vector<std::string_view> done = IMPLEMENTED;
    std::vector<std::pair<std::string_view, std::string_view>> out;
    for (const auto& row : all_procedures())
        if (std::find(done.begin(), done.end(), row.first) == done.end()) out.push_back(row);
    return out;
}

const std::vector<std::string_view>& implemented() { return IMPLEMENTED; }

} // namespace kestrun::vd

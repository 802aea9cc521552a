#include "engraver/output_def.hpp"

#include <cmath>

#include "engraver/scm.hpp"
#include "engraver/vd_module.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun::output_def {

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
namespace err = kestrun_scheme::error;

OutputDef* OutputDef::make() {
    Value v = val::make_foreign<OutputDef>(vd_module::make_module());
    OutputDef* d = as_output_def(v);
    d->self = v;
    return d;
}

std::optional<Value> OutputDef::c_variable(std::string_view name) const { return lookup_variable(val::intern(name)); }

std::optional<Value> OutputDef::lookup_variable(Value symbol) const {
    for (const OutputDef* d = this; d != nullptr; d = d->parent) {
        Value var = mod::module_variable(d->scope, symbol);
        if (var.type_code() == val::VARIABLE && var.as<val::Variable>()->value != val::kUndefined)
            return var.as<val::Variable>()->value;
    }
    return std::nullopt;
}

std::optional<double> OutputDef::get_dimension(Value symbol) const {
    return scm::scm_to_double(lookup_variable(symbol).value_or(val::kUndefined));
}

OutputDef* OutputDef::clone_def() const {
    OutputDef* d = make();
    vd_module::module_copy(d->scope, scope);
    d->input_origin = input_origin;
    return d;
}

void OutputDef::normalize() {
    // The real of a value, 0 for anything that is no number.
    auto real = [](Value v) { return kestrun_scheme::number::to_f64(v).value_or(0.0); };
    const bool two_sided = c_variable("two-sided") == std::optional<Value>(val::kTrue);
    const char* a_default_name = two_sided ? "outer-margin-default-scaled" : "left-margin-default-scaled";
    const char* a_name = two_sided ? "outer-margin" : "left-margin";
    const char* b_default_name = two_sided ? "inner-margin-default-scaled" : "right-margin-default-scaled";
    const char* b_name = two_sided ? "inner-margin" : "right-margin";

    std::optional<Value> paper_width_value = c_variable("paper-width");
    std::optional<Value> a_default_value = c_variable(a_default_name);
    std::optional<Value> b_default_value = c_variable(b_default_name);
    if (!paper_width_value || !a_default_value || !b_default_value) {
        warn::programming_error("called normalize () on paper with missing settings");
        return;
    }
    const double paper_width = real(*paper_width_value);
    const double a_default = real(*a_default_value);
    const double b_default = real(*b_default_value);
    std::optional<Value> binding = two_sided ? c_variable("binding-offset") : std::nullopt;
    const double binding_offset = binding ? real(*binding) : 0.0;
    const double default_line_width = paper_width - a_default - b_default;

    std::optional<Value> a = c_variable(a_name);
    std::optional<Value> b = c_variable(b_name);
    double left = 0;
    double right = 0;
    double line_width = 0;
    if (std::optional<Value> lw = c_variable("line-width")) {
        line_width = real(*lw);
        if (a) {
            left = real(*a);
            right = (b ? real(*b) : paper_width - line_width - left) + binding_offset;
        } else if (b) {
            right = real(*b) + binding_offset;
            left = paper_width - line_width - right;
        } else {
            left = right = (paper_width - line_width) / 2;
        }
    } else {
        left = a ? real(*a) : a_default;
        right = (b ? real(*b) : b_default) + binding_offset;
        line_width = paper_width - left - right;
    }

    if (c_variable("check-consistency") == std::optional<Value>(val::kTrue)) {
        bool reset = true;
        if (std::fabs(paper_width - line_width - left - right) > 1e-6)
            warn::warning("margins do not fit with line-width, setting default values");
        else if (left < 0 || right < 0)
            warn::warning("systems run off the page due to improper paper settings, setting default values");
        else
            reset = false;
        if (reset) {
            line_width = default_line_width;
            left = a_default;
            right = b_default;
        }
    }
    mod::module_define(scope, val::intern("left-margin"), Value::real(left));
    mod::module_define(scope, val::intern("right-margin"), Value::real(right));
    mod::module_define(scope, val::intern("line-width"), Value::real(line_width));
}

void OutputDef::print(std::string& out, bool) const { out += "#< Output_def>"; }

OutputDef* as_output_def(Value v) { return val::as_foreign<OutputDef>(v); }

std::optional<geometry::Interval> line_dimension_interval(const OutputDef& def, bool not_first) {
    std::optional<double> width = def.get_dimension(val::intern("line-width"));
    if (!width) return std::nullopt;
    std::optional<double> indent = def.get_dimension(val::intern(not_first ? "short-indent" : "indent"));
    if (!indent) return std::nullopt;
    return geometry::Interval{*indent, *width};
}

// ---- Scheme primitives ----

namespace {

OutputDef* output_def_arg(std::string_view identifier, Value v) {
    OutputDef* d = as_output_def(v);
    scm::assert_type(d != nullptr, identifier, 1, v, "Output_def");
    return d;
}

#define KESTRUN_OUTPUT_DEF_ARG(var, identifier)                                                    \
    OutputDef* var = output_def_arg(identifier, a[0]);                                             \
    if (var == nullptr) return err::Thrown {}

Value o_output_defp(const Value* a, std::size_t) { return Value::boolean(as_output_def(a[0]) != nullptr); }

Value o_make_output_def(const Value*, std::size_t) { return OutputDef::make()->self; }

Value o_output_def_lookup(const Value* a, std::size_t n) {
    KESTRUN_OUTPUT_DEF_ARG(d, "vd_output_def_lookup");
    if (!scm::assert_type(val::is_symbol(a[1]), "vd_output_def_lookup", 2, a[1], "symbol")) return err::Thrown{};
    if (std::optional<Value> v = d->lookup_variable(a[1])) return *v;
    return scm::is_given(a, n, 2) ? a[2] : val::kNil;
}

Value o_output_def_scope(const Value* a, std::size_t) {
    KESTRUN_OUTPUT_DEF_ARG(d, "vd_output_def_scope");
    return d->scope;
}

Value o_output_def_parent(const Value* a, std::size_t n) {
    KESTRUN_OUTPUT_DEF_ARG(d, "vd_output_def_parent");
    if (d->parent != nullptr) return d->parent->self;
    return scm::is_given(a, n, 1) ? a[1] : val::kNil;
}

Value o_output_def_set_variable_x(const Value* a, std::size_t) {
    KESTRUN_OUTPUT_DEF_ARG(d, "vd_output_def_set_variable_x");
    if (!scm::assert_type(val::is_symbol(a[1]), "vd_output_def_set_variable_x", 2, a[1], "symbol"))
        return err::Thrown{};
    mod::module_define(d->scope, a[1], a[2]);
    return val::kUnspecified;
}

Value o_output_def_clone(const Value* a, std::size_t) {
    KESTRUN_OUTPUT_DEF_ARG(d, "vd_output_def_clone");
    return d->clone_def()->self;
}

Value o_paper_get_number(const Value* a, std::size_t) {
    KESTRUN_OUTPUT_DEF_ARG(d, "vd_paper_get_number");
    std::optional<double> x = d->get_dimension(a[1]);
    return x ? Value::real(*x) : Value(err::Thrown{});
}

#undef KESTRUN_OUTPUT_DEF_ARG

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:output-def?", 1, 0, false, o_output_defp);
    defprim("vd:make-output-def", 0, 0, false, o_make_output_def);
    defprim("vd:output-def-lookup", 2, 1, false, o_output_def_lookup);
    defprim("vd:output-def-scope", 1, 0, false, o_output_def_scope);
    defprim("vd:output-def-parent", 1, 1, false, o_output_def_parent);
    defprim("vd:output-def-set-variable!", 3, 0, false, o_output_def_set_variable_x);
    defprim("vd:output-def-clone", 1, 0, false, o_output_def_clone);
    defprim("vd:paper-get-number", 2, 0, false, o_paper_get_number);
}

} // namespace kestrun::output_def

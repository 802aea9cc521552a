#include "engraver/parser/parse_scm.hpp"

#include <iostream>

#include "engraver/parser.hpp"
#include "engraver/parser/lexer.hpp"
#include "engraver/program_option.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/port.hpp"
#include "scheme/prims/control.hpp"
#include "scheme/reader.hpp"

namespace kestrun::parser::parse_scm {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace mod = kestrun_scheme::module;
namespace ctl = kestrun_scheme::prims::control;

Value* vd_fluid_slot(std::string_view name) {
    std::optional<Value> vd = mod::find_registered(Value::list({val::intern("vd")}));
    if (!vd) return nullptr;
    Value var = mod::module_variable(*vd, val::intern(name));
    if (var.type_code() != val::VARIABLE) return nullptr;
    Value holder = var.as<val::Variable>()->value;
    if (auto* f = val::as_foreign<ctl::Fluid>(holder)) return &f->value;
    if (auto* p = val::as_foreign<ctl::Parameter>(holder)) return &p->value;
    return nullptr;
}

namespace {

// Holds a new value in a fluid for one scope.
class FluidBinding {
public:
    FluidBinding(std::string_view name, Value v) : slot_(vd_fluid_slot(name)) {
        if (slot_ != nullptr) {
            saved_ = *slot_;
            *slot_ = v;
        }
    }
    ~FluidBinding() {
        if (slot_ != nullptr) *slot_ = saved_;
    }
    FluidBinding(const FluidBinding&) = delete;
    FluidBinding& operator=(const FluidBinding&) = delete;

private:
    Value* slot_;
    Value saved_ = val::kFalse;
};

} // namespace

bool quit_pending() { return err::pending().first == val::intern("quit"); }

Value call_with_vd_fluid(std::string_view fluid, Value value, Value procedure, const Value* args, std::size_t n) {
    FluidBinding bind(fluid, value);
    return kestrun_scheme::eval::apply(procedure, args, n);
}

void report_embedded_scheme_error(const input::Input& location) {
    location.non_fatal_error("KScheme signaled an error for the expression beginning here");
    kestrun_scheme::port::flush_all();
    auto [key, args] = err::pending();
    std::cerr << err::describe(key, args) << std::endl;
    err::set_pending(val::kFalse, val::kNil);
    if (program_option::get_program_option("protected-scheme-parsing") == val::kFalse) warn::exit_process(1);
}

std::pair<Value, input::Input> parse_embedded_scheme(const input::Input& at, VdParser* parser) {
    if (at.source == nullptr) return {val::kUndefined, at};
    input::SourceFile& src = *at.source;
    std::size_t start = std::min(at.start, src.data.size());
    input::PositionCounts counts = src.get_counts(start);
    std::string_view text(src.data.data() + start, src.data.size() - start);
    bool splicing = false;
    std::size_t skipped = 0;
    if (!text.empty() && text.front() == '@') {
        splicing = true;
        skipped = 1;
        text.remove_prefix(1);
    }
    Value port = kestrun_scheme::port::open_input_static(text, Value::str(src.name));
    kestrun_scheme::port::Port* p = kestrun_scheme::port::as_port(port);
    p->line = counts.line - 1;
    p->column = static_cast<std::int64_t>(counts.column) - 1;
    if (p->line < 0) p->line = 0;
    if (p->column < 0) p->column = 0;
    std::size_t depth = kestrun_scheme::eval::call_depth();
    Value datum = kestrun_scheme::reader::read(port);
    std::size_t consumed = static_cast<std::size_t>(p->position()) + skipped;
    p->close();
    if (datum.failed()) {
        report_embedded_scheme_error(at);
        kestrun_scheme::eval::unwind_calls(depth);
        return {val::kUndefined, at};
    }
    input::Input used(at.source, start, start + consumed);
    if (datum == val::kEof) return {val::kUndefined, used};
    Value form = datum;
    if (parser != nullptr && parser->lexer != nullptr && parser->lexer->include_stack.size() < 2) {
        for (Value l = parser->closures; l.is_pair(); l = val::cdr(l)) {
            Value entry = val::car(l);
            if (entry.is_pair() && val::car(entry).is_fixnum() &&
                val::car(entry).fixnum_value() == static_cast<std::int64_t>(start)) {
                if (val::cdr(entry) != val::kFalse) form = val::cdr(entry);
                return {form, used};
            }
        }
    }
    if (splicing) form = Value::list({val::intern("apply"), val::intern("values"), datum});
    return {form, used};
}

Evaluated evaluate_embedded_scheme(Value form, const input::Input& location) {
    Value where = location.to_value();
    std::size_t depth = kestrun_scheme::eval::call_depth();
    Value result;
    {
        FluidBinding bind("%location", where);
        if (Value::is_procedure(form)) result = kestrun_scheme::eval::apply(form, nullptr, 0);
        else result = kestrun_scheme::eval::eval_toplevel(form);
    }
    if (!result.failed()) return {true, result};
    if (quit_pending()) return {true, val::kThrown};
    report_embedded_scheme_error(location);
    kestrun_scheme::eval::unwind_calls(depth);
    return {false, val::kUnspecified};
}

} // namespace kestrun::parser::parse_scm

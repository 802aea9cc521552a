#pragma once
// Embedded Scheme in ViruDaza input: reading one expression from the text
// after "#" or "$", and evaluating it with %location bound to where it
// stands. A failure is reported at that place and the parse goes on.

#include <cstddef>
#include <utility>

#include "engraver/input.hpp"
#include "scheme/value.hpp"

namespace kestrun::parser {
class VdParser;
}

namespace kestrun::parser::parse_scm {

using kestrun_scheme::value::Value;

// Reads one datum from the source text at the location's start. The form
// is the undefined value when nothing could be read; the consumed location
// spans what was read.
std::pair<Value, input::Input> parse_embedded_scheme(const input::Input& at, VdParser* parser);

// The value of the form (a procedure is called with no arguments, anything
// else is evaluated at top level in the current module) while %location
// holds the location. None after a reported error; 0 when a quit is pending.
struct Evaluated {
    bool has_value = false;
    Value value = kestrun_scheme::value::kUnspecified; // 0: a quit is pending
};
Evaluated evaluate_embedded_scheme(Value form, const input::Input& location);

// Reports the pending error of embedded Scheme at the location and clears
// it; ends the process unless protected-scheme-parsing is on. The caller
// unwinds the evaluator to the depth it had before the expression, since
// the parse itself may run inside Scheme code.
void report_embedded_scheme_error(const input::Input& location);

// Applies the procedure to the arguments while the fluid of that name in
// module (vd) holds the value; plainly when there is no such fluid.
Value call_with_vd_fluid(std::string_view fluid, Value value, Value procedure, const Value* args, std::size_t n);

// The value slot of the fluid (or parameter) bound to the name in module
// (vd); none when there is none.
Value* vd_fluid_slot(std::string_view name);

// Whether the pending error is a request to quit.
bool quit_pending();

} // namespace kestrun::parser::parse_scm

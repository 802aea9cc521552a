#pragma once
// The walk that turns a stencil expression into a flat stream of drawing
// and state commands for a back end, and the paper outputter: the back end
// that hands each command to a Scheme output procedure and writes what the
// procedure returns to a port.

#include <chrono>
#include <functional>

#include "engraver/geometry.hpp"
#include "scheme/value.hpp"

namespace kestrun::paper_outputter {

using geometry::Offset;
using kestrun_scheme::value::Value;

// Receives one command list; answers a value (#f for a drawing command it
// did not draw) or the failed word with the error pending.
using Backend = std::function<Value(Value command)>;

// Walks the expression from the offset, resolving the compound forms and
// sending every drawing command, framed by its state commands, to the back
// end. False with the error pending; the walk stops at the first error. A
// stencil nested too deeply for the stack is a stack-overflow error.
[[nodiscard]] bool interpret_stencil_expression(Value expr, const Backend& backend, Offset offset);

class PaperOutputter : public kestrun_scheme::value::Object {
public:
    Value port;
    Value output_table;                                     // symbol -> procedure
    Value default_procedure = kestrun_scheme::value::kFalse; // a procedure or #f
    std::chrono::steady_clock::time_point start_time;

    PaperOutputter(Value port, Value output_table, Value default_procedure);

    // Pairs of the alist go into the table (later ones win; other elements
    // are skipped); a default that is not a procedure is kept as #f.
    static Value make(Value port, Value alist, Value default_procedure);

    // Applies the head's procedure to the arguments (or the default
    // procedure to the whole command; #f without either) and writes a string
    // or bytevector result to the port. The result, or the failed word.
    Value output_scheme(Value expr);
    // Closes the port and reports the elapsed time; false with the error pending.
    [[nodiscard]] bool close();

    std::string_view type_name() const override { return "Paper_outputter"; }
};

PaperOutputter* as_paper_outputter(Value v);

// vd:make-paper-outputter and the vd:outputter- primitives.
void register_primitives();

} // namespace kestrun::paper_outputter

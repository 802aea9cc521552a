#pragma once
// Output definitions: the settings of one \paper, \layout or \midi block,
// a module of variables with an optional parent definition whose variables
// show through.

#include <optional>
#include <string>
#include <string_view>

#include "engraver/geometry.hpp"
#include "engraver/input.hpp"
#include "scheme/value.hpp"

namespace kestrun::output_def {

using kestrun_scheme::value::Value;

class OutputDef : public kestrun_scheme::value::Object {
public:
    Value scope;
    // Looked at for variables this definition does not bind; copies never
    // have one.
    OutputDef* parent = nullptr;
    // Where the definition was written; empty for one made from Scheme.
    input::Input input_origin;
    Value self = kestrun_scheme::value::kFalse;

    explicit OutputDef(Value s) : scope(s) {}

    // A new definition over a fresh anonymous scope; its Scheme value is its self.
    static OutputDef* make();

    // The value bound to the name here or in a parent (a binding to the
    // undefined marker counts as absent), or none.
    std::optional<Value> c_variable(std::string_view name) const;
    std::optional<Value> lookup_variable(Value symbol) const;
    // The variable as a real; none with wrong-type-arg "Wrong type
    // (expecting real number): ~S" pending when it is absent or no number.
    std::optional<double> get_dimension(Value symbol) const;
    // A copy of the scope's bindings in a fresh scope, with the same
    // origin and no parent.
    OutputDef* clone_def() const;
    // Derives "left-margin", "right-margin" and "line-width" from the paper
    // size and the margins that are set.
    void normalize();

    std::string_view type_name() const override { return "Output_def"; }
    void print(std::string& out, bool write) const override;
};

OutputDef* as_output_def(Value v);

// From the indent (the short one for all but the first line) to the line
// width; none with the conversion error pending.
std::optional<geometry::Interval> line_dimension_interval(const OutputDef& def, bool not_first);

void register_primitives();

} // namespace kestrun::output_def

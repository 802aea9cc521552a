#include "engraver/unpure_pure.hpp"

#include "scheme/prims/control.hpp"
#include "scheme/printer.hpp"

namespace kestrun::unpure_pure {

namespace val = kestrun_scheme::value;

Value UnpurePureContainer::make(Value unpure, std::optional<Value> pure) {
    if (!pure && !Value::is_procedure(unpure)) pure = unpure;
    return val::make_foreign<UnpurePureContainer>(unpure, pure);
}

namespace {
void print_part(Value v, std::string& out) {
    Value name = Value::is_procedure(v) ? kestrun_scheme::prims::control::procedure_name(v) : val::kFalse;
    kestrun_scheme::printer::print(name != val::kFalse ? name : v, out, false);
}
} // namespace

void UnpurePureContainer::print(std::string& out, bool) const {
    out += "#<unpure-pure-container ";
    print_part(unpure, out);
    if (pure) {
        out += ' ';
        print_part(*pure, out);
    }
    out += " >";
}

UnpurePureContainer* as_container(Value v) { return val::as_foreign<UnpurePureContainer>(v); }

} // namespace kestrun::unpure_pure

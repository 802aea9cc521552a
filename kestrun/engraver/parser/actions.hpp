#pragma once
// The semantic actions of the ViruDaza grammar, dispatched by rule number.

#include <cstdint>

#include "engraver/parser/driver.hpp"
#include "scheme/value.hpp"

namespace kestrun::parser::actions {

using kestrun_scheme::value::Value;

// The value of the reduction by the rule (its own action's, or $1, or the
// unspecified value for an empty rule); 0 with a Scheme error pending.
// Rule 3 stores the embedded music in result_slot.
Value reduce(VdParser& parser, Value& result_slot, std::uint32_t rule, driver::Reduction& r);

} // namespace kestrun::parser::actions

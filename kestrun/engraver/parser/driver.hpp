#pragma once
// The parse loop of the ViruDaza grammar: an LR driver over the generated
// tables with a state, a value and a location stack, syntax-error reports
// and recovery through the error token; and the view of the stacks that
// the semantic actions receive at a reduction.

#include <cstdint>
#include <string>
#include <vector>

#include "engraver/input.hpp"
#include "engraver/parser.hpp"
#include "scheme/value.hpp"

namespace kestrun::parser::driver {

using kestrun_scheme::value::Value;

// The token read but not yet shifted.
struct Lookahead {
    bool present = false;
    std::uint16_t token = 0;
    Value value = kestrun_scheme::value::kUnspecified;
    input::Input location;
};

// What an action sees of the stacks when a rule of length rule_length is
// reduced: symbol k (1-based) of the rule, k = 0 being the symbol below it.
struct Reduction {
    std::vector<Value>* values = nullptr;
    std::uint64_t value_count = 0;
    std::vector<input::Input>* locations = nullptr;
    std::uint64_t location_count = 0;
    Lookahead* lookahead = nullptr;
    std::uint64_t rule_length = 0;
    input::Input rule_location;

    Value value(std::uint64_t k) const;
    input::Input location(std::uint64_t k) const;
    void set_value(std::uint64_t k, Value v);
};

// "syntax error", or "syntax error, unexpected X" followed by what the
// state expects when that is one to four terminals.
std::string error_message(std::uint32_t state, bool has_lookahead, std::uint16_t token);

// Runs the grammar once over the parser's lexer. The value of an embedded
// music expression is stored in result_slot.
RunResult parse(VdParser& parser, Value& result_slot);

} // namespace kestrun::parser::driver

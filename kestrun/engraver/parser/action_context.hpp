#pragma once
// What every action group sees of a reduction, and the small operations
// they share. Internal to the actions.

#include <initializer_list>
#include <optional>
#include <string_view>

#include "engraver/parser.hpp"
#include "engraver/parser/driver.hpp"
#include "engraver/parser/lexer.hpp"
#include "engraver/parser/support.hpp"
#include "scheme/value.hpp"

namespace kestrun::parser::actions {

using input::Input;

// nullopt: the default action; a failed word: a Scheme error is pending.
using Outcome = std::optional<Value>;

struct ActionContext {
    VdParser& parser;
    lexer::VdLexer& lx;
    driver::Reduction& r;
    Value& slot;

    Value v(std::uint64_t k) const { return r.value(k); }
    Input loc(std::uint64_t k) const { return r.location(k); }
    const Input& here() const { return r.rule_location; }

    // A non-fatal error of the input at the place; sets the error flag.
    void error_at(const Input& where, std::string_view message) const;
    // A syntax constructor of (vd vd-syntax-constructors) called at the place.
    Value syntax(std::string_view name, const Input& where, std::initializer_list<Value> args) const;
    // A handler found through the lexer's scopes, applied to the arguments.
    Value handler(std::string_view name, std::initializer_list<Value> args) const;
    // Music of the named type at the place; 0 with an error pending.
    Value music(std::string_view name, const Input& where) const;
};

// misc-error for "parser" with the message (holding ~S) and the value.
Value parser_misc_error(std::string_view message, Value v);
// wrong-type-arg for "parser", expecting the type.
Value parser_type_error(std::string_view expected, Value v);

Outcome group_one(ActionContext& c, std::uint32_t rule);
Outcome group_two(ActionContext& c, std::uint32_t rule);
Outcome group_three(ActionContext& c, std::uint32_t rule);

} // namespace kestrun::parser::actions

#include "engraver/parser/driver.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engraver/parser/actions.hpp"
#include "engraver/parser/lexer.hpp"
#include "engraver/parser/tables.hpp"
#include "engraver/warn.hpp"

namespace kestrun::parser::driver {

namespace val = kestrun_scheme::value;
namespace tab = kestrun::parser::tables;
using input::Input;

namespace {

// Deeper input is refused rather than followed: music, markup and blocks
// nested this deep are no one's writing.
constexpr std::size_t MAX_STACK_DEPTH = 10000;

[[noreturn]] void stack_fault(const char* what, std::uint64_t index, std::uint64_t length) {
    std::fprintf(stderr, "parser %s index %llu out of bounds for a stack of %llu\n", what,
                 static_cast<unsigned long long>(index), static_cast<unsigned long long>(length));
    std::abort();
}

const tab::ActionEntry* find_action(std::uint32_t state, std::uint16_t terminal) {
    auto row = tab::ACTIONS[state];
    auto it = std::lower_bound(row.begin(), row.end(), terminal,
                               [](const tab::ActionEntry& e, std::uint16_t t) { return e.terminal < t; });
    return it != row.end() && it->terminal == terminal ? &*it : nullptr;
}

std::uint32_t find_goto(std::uint32_t state, std::uint16_t nonterminal) {
    auto row = tab::GOTOS[state];
    auto it = std::lower_bound(row.begin(), row.end(), nonterminal,
                               [](const tab::GotoEntry& e, std::uint16_t n) { return e.nonterminal < n; });
    if (it == row.end() || it->nonterminal != nonterminal) {
        warn::programming_error("goto entry");
        std::abort();
    }
    return it->target;
}

} // namespace

Value Reduction::value(std::uint64_t k) const {
    std::uint64_t index = value_count - rule_length + k - 1;
    if (index >= value_count) stack_fault("value", index, value_count);
    return (*values)[index];
}

input::Input Reduction::location(std::uint64_t k) const {
    std::uint64_t index = location_count - rule_length + k - 1;
    if (index >= location_count) stack_fault("location", index, location_count);
    return (*locations)[index];
}

void Reduction::set_value(std::uint64_t k, Value v) {
    std::uint64_t index = value_count - rule_length + k - 1;
    if (index >= value_count) stack_fault("value", index, value_count);
    (*values)[index] = v;
}

std::string error_message(std::uint32_t state, bool has_lookahead, std::uint16_t token) {
    if (!has_lookahead) return "syntax error";
    std::string out = "syntax error, unexpected ";
    out += tab::TERMINAL_DISPLAY[token];
    std::vector<std::uint16_t> expected;
    for (const tab::ActionEntry& e : tab::ACTIONS[state])
        if (e.terminal != tab::ERROR_TOKEN && e.action != 0) expected.push_back(e.terminal);
    if (!expected.empty() && expected.size() <= 4) {
        out += ", expecting ";
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (i > 0) out += " or ";
            out += tab::TERMINAL_DISPLAY[expected[i]];
        }
    }
    return out;
}

RunResult parse(VdParser& parser, Value& result_slot) {
    std::vector<std::uint32_t> states{0};
    std::vector<Value> values{val::kUnspecified};
    std::vector<Input> locations(2);
    Lookahead la;
    int recovering = 0;

    auto write_location = [&](const Input& where) {
        if (locations.size() < states.size() + 1) locations.resize(states.size() + 1);
        locations[states.size() - 1] = where;
    };

    for (;;) {
        if (states.empty()) {
            warn::programming_error("state stack");
            std::abort();
        }
        std::uint32_t s = states.back();
        std::int32_t action = 0;
        bool have_action = false;
        if (!tab::ACTIONS[s].empty()) {
            if (!la.present) {
                if (parser.lexer == nullptr) {
                    la = Lookahead{true, tab::END_OF_INPUT, val::kUnspecified, Input()};
                } else {
                    lexer::Token t = parser.lexer->lex();
                    if (t.value.failed()) return RunResult::failed;
                    la = Lookahead{true, t.code, t.value, t.location};
                }
            }
            if (const tab::ActionEntry* e = find_action(s, la.token)) {
                action = e->action;
                have_action = true;
            }
        }
        if (!have_action) {
            std::int32_t d = tab::DEFAULT_REDUCTIONS[s];
            action = d >= 0 ? -d - 1 : 0;
            have_action = d >= 0;
        }
        if (have_action && action > 0) {
            if (states.size() >= MAX_STACK_DEPTH) {
                la.location.non_fatal_error("input nested too deeply");
                parser.error_flags = 1;
                return RunResult::abandoned;
            }
            if (recovering > 0) --recovering;
            states.push_back(static_cast<std::uint32_t>(action - 1));
            values.push_back(la.value);
            write_location(la.location);
            la.present = false;
            continue;
        }
        if (have_action && action < 0) {
            std::uint32_t rule = static_cast<std::uint32_t>(-action - 1);
            if (rule == 0) return RunResult::accepted;
            std::size_t n = tab::RULES[rule].length;
            std::size_t depth = states.size();
            if (locations.size() < depth + 1) locations.resize(depth + 1);
            const Input& last = locations[depth - 1];
            // An empty rule stands at the end of the symbol below it; the
            // slot above the stack top holds a stale location, possibly of
            // another source.
            const Input& first = n > 0 ? locations[depth - n] : last;
            Input where(first.source, n > 0 ? first.start : last.end, last.end);
            Reduction r{&values, values.size(), &locations, depth, &la, n, where};
            Value v = actions::reduce(parser, result_slot, rule, r);
            if (v.failed()) return RunResult::failed;
            states.resize(states.size() - n);
            values.resize(values.size() - n);
            std::uint32_t target = find_goto(states.back(), tab::RULES[rule].lhs);
            states.push_back(target);
            values.push_back(v);
            write_location(where);
            continue;
        }
        // A syntax error.
        if (recovering == 0) {
            std::string message = error_message(s, la.present, la.token);
            la.location.non_fatal_error(message);
            parser.error_flags = 1;
        } else if (recovering == 3) {
            if (la.present && la.token == tab::END_OF_INPUT) return RunResult::abandoned;
            la.present = false;
        }
        for (;;) {
            const tab::ActionEntry* e = find_action(states.back(), tab::ERROR_TOKEN);
            if (e != nullptr && e->action > 0) {
                states.push_back(static_cast<std::uint32_t>(e->action - 1));
                values.push_back(la.value);
                write_location(la.location);
                break;
            }
            if (states.size() == 1) return RunResult::abandoned;
            states.pop_back();
            values.pop_back();
        }
        recovering = 3;
    }
}

} // namespace kestrun::parser::driver

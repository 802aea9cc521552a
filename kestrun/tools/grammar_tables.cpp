// Turns bison's report of the ViruDaza grammar (grammar.y, run with
// --report=state) into the parse tables the engraver's parse driver reads:
// per state a sorted list of (terminal, action) pairs and a default
// reduction, per state a sorted list of (nonterminal, target) gotos, the
// rule table and the display names of the terminals.
//
// Terminals keep the codes the grammar declares (the lexer returns them);
// nonterminals are numbered in the order of their first rule; rules keep
// bison's numbers, rule 0 being the accepting rule.
//
// Usage: grammar_tables REPORT OUTPUT.cpp

#include <cstdint>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "grammar_tables: " << what << "\n";
    std::exit(1);
}

// The next symbol of a report line from position i: a quoted name (kept
// with its quotes, as the report spells it) or a run of non-blank bytes.
std::string next_symbol(const std::string& line, std::size_t& i) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    if (i < line.size() && line[i] == '"') {
        ++i;
        while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
        ++i;
    } else {
        while (i < line.size() && line[i] != ' ') ++i;
    }
    return line.substr(start, i - start);
}

// The text a quoted name stands for (C escapes undone); other names as they are.
std::string display_of(const std::string& name) {
    if (name.size() < 2 || name.front() != '"') return name;
    std::string out;
    for (std::size_t i = 1; i + 1 < name.size(); ++i) {
        if (name[i] == '\\' && i + 2 < name.size()) ++i;
        out += name[i];
    }
    return out;
}

std::string cxx_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

struct Rule {
    std::string lhs;
    std::vector<std::string> rhs;
};

struct State {
    std::map<int, std::int32_t> actions; // terminal code -> action
    std::int32_t default_reduction = -1;
    std::map<int, std::uint32_t> gotos; // nonterminal number -> target
};

bool starts_with(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: grammar_tables REPORT OUTPUT");
    std::ifstream in(argv[1]);
    if (!in) fail(std::string("cannot read ") + argv[1]);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);

    enum class Section { none, grammar, terminals, nonterminals, states } section = Section::none;
    std::vector<Rule> rules;
    std::map<std::string, int> terminal_code;
    std::vector<std::string> nonterminal_order; // first rule order
    std::map<std::string, int> nonterminal_number;
    std::vector<State> states;
    std::string current_lhs;

    for (const std::string& line : lines) {
        if (line == "Grammar") { section = Section::grammar; continue; }
        if (starts_with(line, "Terminals, with rules")) { section = Section::terminals; continue; }
        if (starts_with(line, "Nonterminals, with rules")) { section = Section::nonterminals; continue; }
        if (starts_with(line, "State ") && line.find("conflicts") == std::string::npos) {
            section = Section::states;
            int n = std::atoi(line.c_str() + 6);
            if (n != static_cast<int>(states.size())) fail("states out of order at " + line);
            states.emplace_back();
            continue;
        }
        if (line.empty()) continue;
        switch (section) {
        case Section::none:
            break;
        case Section::grammar: {
            std::size_t i = 0;
            while (i < line.size() && line[i] == ' ') ++i;
            std::size_t digits = i;
            while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
            if (i == digits) fail("unexpected grammar line: " + line);
            int number = std::atoi(line.c_str() + digits);
            if (number != static_cast<int>(rules.size())) fail("rules out of order at " + line);
            std::string lhs = next_symbol(line, i);
            if (lhs == "|") {
                lhs = current_lhs;
            } else {
                if (lhs.back() != ':') fail("no left side in " + line);
                lhs.pop_back();
                current_lhs = lhs;
            }
            Rule r{lhs, {}};
            for (;;) {
                std::string sym = next_symbol(line, i);
                if (sym.empty()) break;
                if (sym != "\xce\xb5") r.rhs.push_back(sym); // the empty-rule mark
            }
            if (!nonterminal_number.count(lhs)) {
                nonterminal_number[lhs] = static_cast<int>(nonterminal_order.size());
                nonterminal_order.push_back(lhs);
            }
            rules.push_back(r);
            break;
        }
        case Section::terminals: {
            std::size_t open = line.rfind(" (");
            std::size_t i = 0;
            std::string name = next_symbol(line, i);
            std::size_t paren = line.find('(', i);
            if (open == std::string::npos || paren == std::string::npos) fail("bad terminal line: " + line);
            int code = std::atoi(line.c_str() + paren + 1);
            if (name == "error") code = 1;
            terminal_code[name] = code;
            break;
        }
        case Section::nonterminals:
            break;
        case Section::states: {
            if (!starts_with(line, "    ") || line.size() < 5) break;
            char c = line[4];
            if (c == ' ' || std::isdigit(static_cast<unsigned char>(c))) break; // an item
            std::size_t i = 0;
            std::string sym = next_symbol(line, i);
            while (i < line.size() && line[i] == ' ') ++i;
            std::string action = line.substr(i);
            State& st = states.back();
            if (starts_with(action, "shift, and go to state ")) {
                auto t = terminal_code.find(sym);
                if (t == terminal_code.end()) fail("unknown terminal " + sym);
                st.actions[t->second] = std::atoi(action.c_str() + 23) + 1;
            } else if (starts_with(action, "go to state ")) {
                auto n = nonterminal_number.find(sym);
                if (n == nonterminal_number.end()) fail("unknown nonterminal " + sym);
                st.gotos[n->second] = static_cast<std::uint32_t>(std::atoi(action.c_str() + 12));
            } else if (starts_with(action, "reduce using rule ")) {
                int r = std::atoi(action.c_str() + 18);
                if (sym == "$default") {
                    st.default_reduction = r;
                } else {
                    auto t = terminal_code.find(sym);
                    if (t == terminal_code.end()) fail("unknown terminal " + sym);
                    st.actions[t->second] = -r - 1;
                }
            } else if (action == "accept") {
                if (sym != "$default") fail("accept on a lookahead");
                st.default_reduction = 0;
            } else if (starts_with(action, "error")) {
                fail("explicit error actions are not supported: " + line);
            }
            // "[reduce ...]" entries lost to conflict resolution, and the
            // lines that report the resolutions, are left out.
            break;
        }
        }
    }
    if (rules.empty() || states.empty()) fail("no grammar or no states in the report");

    // Terminal display names by code; the invalid token is bison's own.
    int terminal_count = 0;
    for (const auto& [name, code] : terminal_code) terminal_count = std::max(terminal_count, code + 1);
    std::vector<std::string> display(static_cast<std::size_t>(terminal_count));
    for (const auto& [name, code] : terminal_code) display[static_cast<std::size_t>(code)] = display_of(name);
    if (terminal_count > 2 && display[2].empty()) display[2] = "invalid token";
    for (std::size_t t = 0; t < display.size(); ++t)
        if (display[t].empty()) fail("terminal " + std::to_string(t) + " has no name");

    std::ostringstream out;
    out << "// Generated from grammar.y by grammar_tables; do not edit.\n\n"
        << "#include \"engraver/parser/tables.hpp\"\n\n"
        << "namespace kestrun::parser::tables {\n\nnamespace {\n\n";
    out << "constexpr ActionEntry ACTION_ENTRIES[] = {\n";
    std::vector<std::pair<std::size_t, std::size_t>> action_rows;
    std::size_t at = 0;
    for (const State& st : states) {
        action_rows.emplace_back(at, st.actions.size());
        for (const auto& [t, a] : st.actions) out << "    {" << t << ", " << a << "},\n";
        at += st.actions.size();
    }
    if (at == 0) out << "    {0, 0},\n";
    out << "};\n\nconstexpr GotoEntry GOTO_ENTRIES[] = {\n";
    std::vector<std::pair<std::size_t, std::size_t>> goto_rows;
    at = 0;
    for (const State& st : states) {
        goto_rows.emplace_back(at, st.gotos.size());
        for (const auto& [n, s] : st.gotos) out << "    {" << n << ", " << s << "},\n";
        at += st.gotos.size();
    }
    out << "};\n\nconstexpr std::span<const ActionEntry> ACTION_ROWS[] = {\n";
    for (const auto& [from, n] : action_rows) out << "    {ACTION_ENTRIES + " << from << ", " << n << "},\n";
    out << "};\n\nconstexpr std::span<const GotoEntry> GOTO_ROWS[] = {\n";
    for (const auto& [from, n] : goto_rows) out << "    {GOTO_ENTRIES + " << from << ", " << n << "},\n";
    out << "};\n\nconstexpr std::int32_t DEFAULT_ROWS[] = {\n";
    for (const State& st : states) out << "    " << st.default_reduction << ",\n";
    out << "};\n\nconstexpr RuleShape RULE_ROWS[] = {\n";
    for (const Rule& r : rules)
        out << "    {" << nonterminal_number[r.lhs] << ", " << r.rhs.size() << "},\n";
    out << "};\n\nconstexpr std::string_view TERMINAL_ROWS[] = {\n";
    for (const std::string& d : display) out << "    " << cxx_string(d) << ",\n";
    out << "};\n\nconstexpr std::string_view NONTERMINAL_ROWS[] = {\n";
    for (const std::string& n : nonterminal_order) out << "    " << cxx_string(n == "$accept" ? "Accept" : n) << ",\n";
    out << "};\n\n} // namespace\n\n"
        << "const std::span<const std::span<const ActionEntry>> ACTIONS(ACTION_ROWS);\n"
        << "const std::span<const std::int32_t> DEFAULT_REDUCTIONS(DEFAULT_ROWS);\n"
        << "const std::span<const std::span<const GotoEntry>> GOTOS(GOTO_ROWS);\n"
        << "const std::span<const RuleShape> RULES(RULE_ROWS);\n"
        << "const std::span<const std::string_view> TERMINAL_DISPLAY(TERMINAL_ROWS);\n"
        << "const std::span<const std::string_view> NONTERMINAL_NAMES(NONTERMINAL_ROWS);\n\n"
        << "} // namespace kestrun::parser::tables\n";

    std::ofstream o(argv[2]);
    o << out.str();
    if (!o) fail(std::string("cannot write ") + argv[2]);
    std::size_t actions = 0, gotos = 0, defaults = 0, empty = 0;
    for (const State& st : states) {
        actions += st.actions.size();
        gotos += st.gotos.size();
        defaults += st.default_reduction >= 0;
        empty += st.actions.empty();
    }
    std::cout << "grammar_tables: " << rules.size() << " rules, " << nonterminal_order.size() << " nonterminals, "
              << terminal_count << " terminals, " << states.size() << " states, " << actions << " actions, " << gotos
              << " gotos, " << defaults << " default reductions, " << empty << " states without actions\n";
    return 0;
}

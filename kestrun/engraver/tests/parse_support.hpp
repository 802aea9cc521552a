#pragma once
// Reading ViruDaza text in tests: the tokens the lexer gives in a mode, and
// what a whole input builds, each printed in a stable form.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine_support.hpp"
#include "engraver/book.hpp"
#include "engraver/context_def.hpp"
#include "engraver/file_path.hpp"
#include "engraver/output_def.hpp"
#include "engraver/parser.hpp"
#include "engraver/parser/lexer.hpp"
#include "engraver/parser/tables.hpp"
#include "engraver/prob.hpp"
#include "engraver/score.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/printer.hpp"

namespace kestrun::parse_test {

using kestrun_scheme::value::Value;
namespace val = kestrun_scheme::value;

// Music as (Name key=value ...), properties in name order, origins and
// callbacks left out; other values as Scheme writes them.
inline std::string value_text(Value v) {
    if (prob::Prob* m = prob::as_music(v)) {
        std::vector<std::pair<std::string, Value>> props;
        for (Value l = m->mutable_properties; l.is_pair(); l = val::cdr(l)) {
            Value e = val::car(l);
            if (!e.is_pair() || !val::is_symbol(val::car(e))) continue;
            std::string key(val::symbol_name(val::car(e)));
            if (key == "origin") continue;
            props.emplace_back(key, val::cdr(e));
        }
        std::stable_sort(props.begin(), props.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out = "(" + m->name();
        for (const auto& [key, value] : props) out += " " + key + "=" + value_text(value);
        return out + ")";
    }
    if (score::Score* s = score::as_score(v))
        return "Score[" + value_text(s->music) + " defs=" + std::to_string(s->defs.size()) +
               (s->error_found ? " error" : "") + "]";
    if (book::as_book(v) != nullptr) return "#<Book>";
    if (v.is_pair()) {
        std::string out = "(";
        Value l = v;
        for (; l.is_pair(); l = val::cdr(l)) {
            if (out.size() > 1) out += " ";
            out += value_text(val::car(l));
        }
        if (l != val::kNil) out += " . " + value_text(l);
        return out + ")";
    }
    return kestrun_scheme::printer::write_string(v);
}

// The tokens of the text read in one lexer mode, one "NAME value" (or
// "NAME") per token with its byte span.
inline std::string tokens_in(std::string_view mode, std::string_view text) {
    parser::VdParser* p = parser::VdParser::make();
    parser::lexer::VdLexer& lx = *p->lexer;
    if (mode == "initial") lx.push_initial_state();
    else if (mode == "lyrics") lx.push_lyric_state();
    else if (mode == "markup") lx.push_markup_state();
    else if (mode == "figures") lx.push_figuredbass_state();
    else if (mode == "chords")
        lx.push_chord_state(kestrun_scheme::eval::eval_str("((@ (kscheme hash-table) alist->hashq-table) chordmodifiers)"));
    lx.new_input_string("<t>", std::string(text));
    std::string out;
    for (int i = 0; i < 200; ++i) {
        parser::lexer::Token t = lx.lex();
        if (t.code == parser::tables::END_OF_INPUT) break;
        if (!out.empty()) out += " | ";
        out += std::string(parser::tables::TERMINAL_DISPLAY[t.code]);
        if (t.value.failed()) out += " <error>";
        else if (t.value != val::kUnspecified) out += " " + value_text(t.value);
        out += "@" + std::to_string(t.location.start) + "-" + std::to_string(t.location.end);
    }
    return out;
}

// Installs handlers that keep what the input's top level holds, in order,
// and the procedure test-show for embedded expressions that show a value.
inline void collect_toplevel() {
    kestrun_scheme::module::set_current_module(
        kestrun_scheme::module::define_module(Value::list({val::intern("vd")})));
    kestrun_scheme::eval::eval_str(
        "(begin (define test-collected '())"
        " (define (test-show v) (set! test-collected (cons v test-collected)))"
        " (set! toplevel-music-handler test-show)"
        " (set! toplevel-score-handler test-show)"
        " (set! toplevel-book-handler test-show)"
        " (set! toplevel-bookpart-handler test-show)"
        " (set! toplevel-text-handler test-show))");
}

struct ParseOutcome {
    std::string items; // what the top level held, " ; " between items
    std::string err;   // what was written to standard error
    bool aborted = false;
    std::int32_t error_flags = 0;
};

// Reads the text as a main input file, through the init file, on a booted
// library whose top-level handlers collect_toplevel installed.
inline ParseOutcome parse_text(std::string_view text) {
    static int counter = 0;
    auto dir = engine_test::fresh_dir("parse");
    auto file = dir / ("input" + std::to_string(++counter) + ".vd");
    engine_test::write_file(file, std::string(text));
    kestrun_scheme::eval::eval_str("(set! test-collected '())");
    ParseOutcome o;
    o.err = engine_test::stderr_of([&] {
        parser::VdParser* p = parser::VdParser::make();
        o.aborted = p->parse_file(file_path::find("init.vd"), file.string(), "");
        o.error_flags = p->error_flags;
    });
    if (o.aborted) kestrun_scheme::error::set_pending(val::kFalse, val::kNil);
    Value collected = kestrun_scheme::eval::eval_str("(reverse test-collected)");
    for (Value l = collected; l.is_pair(); l = val::cdr(l)) {
        if (!o.items.empty()) o.items += " ; ";
        o.items += value_text(val::car(l));
    }
    // Diagnostics name the temporary file; tests compare them without it.
    for (std::size_t at; (at = o.err.find(file.string())) != std::string::npos;)
        o.err.replace(at, file.string().size(), "input.vd");
    return o;
}

} // namespace kestrun::parse_test

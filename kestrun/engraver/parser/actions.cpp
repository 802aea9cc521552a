// The dispatch of reductions, and the actions of the top level, headers,
// books, scores, output definitions and music lists (rules 1 to 205).

#include "engraver/parser/actions.hpp"

#include <vector>

#include "engraver/book.hpp"
#include "engraver/context_def.hpp"
#include "engraver/nested_property.hpp"
#include "engraver/output_def.hpp"
#include "engraver/parser/action_context.hpp"
#include "engraver/parser/tables.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/score.hpp"
#include "engraver/vd_module.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"

namespace kestrun::parser::actions {

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
namespace err = kestrun_scheme::error;
namespace sup = kestrun::parser::support;
using val::car;
using val::cdr;
using val::cons;

// ---- the shared context ----

void ActionContext::error_at(const Input& where, std::string_view message) const {
    where.non_fatal_error(message);
    parser.error_flags = 1;
}

Value ActionContext::syntax(std::string_view name, const Input& where, std::initializer_list<Value> args) const {
    return sup::lowlevel_make_syntax(parser, where, sup::syntax_constructor(name), args);
}

Value ActionContext::handler(std::string_view name, std::initializer_list<Value> args) const {
    return sup::call(sup::lookup_scope_variable(parser, name), args);
}

Value ActionContext::music(std::string_view name, const Input& where) const {
    return sup::make_music_with_input(parser, name, where);
}

Value parser_misc_error(std::string_view message, Value v) { return err::misc("parser", message, {v}); }

Value parser_type_error(std::string_view expected, Value v) {
    return err::wrong_type_expecting("parser", 1, expected, v);
}

namespace {

Value sym(std::string_view name) { return val::intern(name); }

// ---- output definitions ----

Value output_def_kind(output_def::OutputDef* def) {
    std::optional<Value> kind = def->c_variable("output-def-kind");
    return kind ? *kind : val::kFalse;
}

// The variable a definition of this kind becomes the default of.
Value default_output_def_name(output_def::OutputDef* def) {
    Value kind = output_def_kind(def);
    if (kind == sym("paper")) return sym("$defaultpaper");
    if (kind == sym("midi")) return sym("$defaultmidi");
    if (kind == sym("layout")) return sym("$defaultlayout");
    return val::kNil;
}

bool is_paper_def(output_def::OutputDef* def) { return output_def_kind(def) == sym("paper"); }

// The definition inside an output definition body: the body is the
// definition, or a one-element list of it until its first item is read.
Value unwrap_marker(Value body) { return body.is_pair() ? car(body) : body; }

// ---- scheme values inside bodies ----

Outcome toplevel_scheme_item(ActionContext& c, Value v, const Input& where) {
    Value markup = sup::is_markup(v);
    if (markup.failed()) return markup;
    if (markup.truthy()) {
        Value r = c.handler("toplevel-text-handler", {Value::list({v})});
        return r.failed() ? Outcome(r) : Outcome(val::kUnspecified);
    }
    Value is_list = sup::call_vd("markup-list?", {v});
    if (is_list.failed()) return is_list;
    if (is_list.truthy()) {
        Value r = c.handler("toplevel-text-handler", {v});
        return r.failed() ? Outcome(r) : Outcome(val::kUnspecified);
    }
    if (score::as_score(v) != nullptr) {
        Value r = c.handler("toplevel-score-handler", {v});
        return r.failed() ? Outcome(r) : Outcome(val::kUnspecified);
    }
    if (output_def::OutputDef* d = output_def::as_output_def(v)) {
        c.lx.set_identifier(default_output_def_name(d), v);
        return val::kUnspecified;
    }
    if (mod::as_module(v) != nullptr) {
        Value header = vd_module::make_module();
        std::optional<Value> old = c.lx.lookup_identifier("$defaultheader");
        if (old && mod::as_module(*old) != nullptr) vd_module::module_copy(header, *old);
        vd_module::module_copy(header, v);
        c.lx.set_identifier(sym("$defaultheader"), header);
        return val::kUnspecified;
    }
    if (v == val::kUnspecified) return val::kUnspecified;
    c.error_at(where, "bad expression type");
    return val::kUnspecified;
}

Outcome book_scheme_item(ActionContext& c, Value book_value, Value v, const Input& where, bool bookpart) {
    book::Book* book = book::as_book(book_value);
    if (book == nullptr) return parser_type_error("Book", book_value);
    const char* text_handler = bookpart ? "bookpart-text-handler" : "book-text-handler";
    Value markup = sup::is_markup(v);
    if (markup.failed()) return markup;
    if (markup.truthy()) {
        Value r = c.handler(text_handler, {book_value, Value::list({v})});
        return r.failed() ? Outcome(r) : Outcome(book_value);
    }
    Value is_list = sup::call_vd("markup-list?", {v});
    if (is_list.failed()) return is_list;
    if (is_list.truthy()) {
        Value r = c.handler(text_handler, {book_value, v});
        return r.failed() ? Outcome(r) : Outcome(book_value);
    }
    if (score::as_score(v) != nullptr) {
        Value r = c.handler(bookpart ? "bookpart-score-handler" : "book-score-handler", {book_value, v});
        return r.failed() ? Outcome(r) : Outcome(book_value);
    }
    if (output_def::OutputDef* d = output_def::as_output_def(v)) {
        if (is_paper_def(d)) {
            book->paper = d;
            if (!bookpart) sup::set_paper(c.parser, v);
        } else {
            c.error_at(where, "need \\paper for paper block");
        }
        return book_value;
    }
    if (mod::as_module(v) != nullptr) {
        if (mod::as_module(book->header) == nullptr) book->header = vd_module::make_module();
        vd_module::module_copy(book->header, v);
        return book_value;
    }
    if (v != val::kUnspecified) c.error_at(where, "bad expression type");
    return book_value;
}

Outcome output_def_scheme_item(ActionContext& c, Value body, Value v, const Input& where) {
    if (body.is_pair()) {
        if (output_def::OutputDef* d = output_def::as_output_def(v)) {
            d->input_origin = where;
            c.lx.remove_scope();
            c.lx.add_scope(d->scope);
            return v;
        }
    }
    Value def_value = unwrap_marker(body);
    output_def::OutputDef* def = output_def::as_output_def(def_value);
    if (context_def::ContextDef* cd = context_def::as_context_def(v)) {
        if (def != nullptr && val::is_symbol(cd->context_name)) mod::module_define(def->scope, cd->context_name, v);
        return def_value;
    }
    if (prob::as_music(v) != nullptr) {
        std::optional<Value> h = c.lx.lookup_identifier("output-def-music-handler");
        Value r = sup::call(h ? *h : val::kUndefined, {def_value, v});
        return r.failed() ? Outcome(r) : Outcome(def_value);
    }
    if (v != val::kUnspecified) c.error_at(where, "bad expression type");
    return def_value;
}

// ---- scores ----

// The collected items of a score body: a list (optionally headed by the
// header module, then output definitions, newest first) or the Score.
Outcome add_score_item(ActionContext& c, Value collected, Value item, const Input& where) {
    score::Score* sc = score::as_score(collected);
    if (output_def::OutputDef* d = output_def::as_output_def(item)) {
        if (is_paper_def(d)) {
            c.error_at(where, "\\paper cannot be used in \\score, use \\layout instead");
            return collected;
        }
        if (sc != nullptr) {
            sc->defs.push_back(d);
            return collected;
        }
        if (collected.is_pair() && mod::as_module(car(collected)) != nullptr)
            return cons(car(collected), cons(item, cdr(collected)));
        return cons(item, collected);
    }
    if (sc == nullptr && prob::as_music(item) != nullptr) {
        Value made = sup::call_vd("scorify-music", {item});
        if (made.failed()) return made;
        item = made;
    }
    if (sc == nullptr && score::as_score(item) != nullptr) {
        score::Score* s = score::as_score(item);
        std::vector<Value> defs;
        for (Value l = collected; l.is_pair(); l = cdr(l)) {
            Value e = car(l);
            if (mod::as_module(e) != nullptr) {
                if (mod::as_module(s->header) == nullptr) s->header = vd_module::make_module();
                vd_module::module_copy(s->header, e);
                continue;
            }
            if (output_def::as_output_def(e) == nullptr) return err::wrong_type_expecting("parser", 1, "Output_def", e);
            defs.insert(defs.begin(), e);
        }
        for (Value d : defs) s->defs.push_back(output_def::as_output_def(d));
        return item;
    }
    if (mod::as_module(item) != nullptr) {
        if (sc != nullptr) {
            if (mod::as_module(sc->header) == nullptr) sc->header = vd_module::make_module();
            vd_module::module_copy(sc->header, item);
            return collected;
        }
        if (collected.is_pair() && mod::as_module(car(collected)) != nullptr) {
            vd_module::module_copy(car(collected), item);
            return collected;
        }
        Value header = vd_module::make_module();
        vd_module::module_copy(header, item);
        return cons(header, collected);
    }
    if (item != val::kUnspecified) c.error_at(where, "Spurious expression in \\score");
    return collected;
}

Outcome finish_score_body(ActionContext& c, Value collected, const Input& where) {
    if (score::as_score(collected) != nullptr) return collected;
    c.error_at(where, "Missing music in \\score");
    score::Score* s = score::Score::make();
    std::vector<Value> defs;
    for (Value l = collected; l.is_pair(); l = cdr(l)) {
        Value e = car(l);
        if (mod::as_module(e) != nullptr) {
            s->header = e;
            continue;
        }
        if (output_def::as_output_def(e) != nullptr) defs.insert(defs.begin(), e);
    }
    for (Value d : defs) s->defs.push_back(output_def::as_output_def(d));
    return s->self;
}

// ---- module paths ----

Outcome module_path_lookup(ActionContext& c, Value module, Value path) {
    Value m = module;
    Value rest = path;
    while (rest.is_pair()) {
        Value var = sup::call(KESTRUN_CORE_BINDING("module-variable"), {m, car(rest)});
        if (var.failed()) return var;
        if (var == val::kFalse) {
            c.error_at(c.here(), "not found");
            return val::kUndefined;
        }
        Value v = sup::call(KESTRUN_CORE_BINDING("variable-ref"), {var});
        if (v.failed()) return v;
        rest = cdr(rest);
        if (!rest.is_pair()) return sup::loc_on_copy(c.parser, v, c.here());
        if (mod::as_module(v) != nullptr) {
            m = v;
            continue;
        }
        Value current = v;
        for (; rest.is_pair(); rest = cdr(rest)) {
            std::optional<Value> tail = nested_property::assoc_tail(car(rest), current, val::kNil);
            if (!tail) {
                current = val::kNil;
                break;
            }
            current = cdr(car(*tail));
        }
        return sup::loc_on_copy(c.parser, current, c.here());
    }
    return sup::loc_on_copy(c.parser, m, c.here());
}

// The value a handler gives is ignored; only its failure counts.
Outcome ignore_result(Value r, Value keep) { return r.failed() ? Outcome(r) : Outcome(keep); }

} // namespace

// ---- rules 1 to 205 ----

Outcome group_one(ActionContext& c, std::uint32_t rule) {
    VdParser& p = c.parser;
    lexer::VdLexer& lx = c.lx;
    switch (rule) {
    case 2:
        lx.push_note_state();
        return val::kUnspecified;
    case 3:
        lx.pop_state();
        c.slot = c.v(3);
        return c.v(1);
    case 7:
    case 8:
        p.error_flags = 1;
        return c.v(1);
    case 9:
        lx.set_identifier(sym("$defaultheader"), c.v(1));
        return val::kUnspecified;
    case 10: return ignore_result(c.handler("toplevel-book-handler", {c.v(1)}), val::kUnspecified);
    case 11: return ignore_result(c.handler("toplevel-bookpart-handler", {c.v(1)}), val::kUnspecified);
    case 12: {
        book::Book* b = book::as_book(c.v(1));
        const char* name = b != nullptr && b->paper != nullptr ? "toplevel-book-handler" : "toplevel-bookpart-handler";
        std::optional<Value> h = lx.lookup_identifier_symbol(sym(name));
        return ignore_result(sup::call(h ? *h : val::kUndefined, {c.v(1)}), val::kUnspecified);
    }
    case 13: return ignore_result(c.handler("toplevel-score-handler", {c.v(1)}), val::kUnspecified);
    case 14: return ignore_result(c.handler("toplevel-music-handler", {c.v(1)}), val::kUnspecified);
    case 15: return ignore_result(c.handler("toplevel-text-handler", {Value::list({c.v(1)})}), val::kUnspecified);
    case 16: return ignore_result(c.handler("toplevel-text-handler", {c.v(1)}), val::kUnspecified);
    case 17: {
        Value r = lx.eval_scm_token(c.v(1), c.loc(1));
        return r.failed() ? Outcome(r) : Outcome(val::kUnspecified);
    }
    case 18: return toplevel_scheme_item(c, c.v(1), c.loc(1));
    case 19: {
        output_def::OutputDef* d = output_def::as_output_def(c.v(1));
        if (d != nullptr) lx.set_identifier(default_output_def_name(d), c.v(1));
        return val::kUnspecified;
    }
    case 21: {
        Value path = sup::list_reverse(c.v(3));
        if (path.failed()) return path;
        return sup::loc_on_copy(p, nested_property::nested_property(c.v(1), path, val::kNil), c.here());
    }
    case 23: {
        Value path = sup::list_reverse(c.v(3));
        if (path.failed()) return path;
        return module_path_lookup(c, c.v(1), path);
    }
    case 24:
    case 30: return lx.eval_scm_token(c.v(1), c.loc(1));
    case 48: return c.syntax("music-function", c.here(), {c.v(1), c.v(2)});
    case 49: return kestrun_scheme::number::negate(c.v(2));
    case 51: return kestrun_scheme::number::mul(c.v(1), c.v(2));
    case 52: return c.syntax("unspecified-music", c.here(), {});
    case 55: {
        if (prob::as_music(c.v(1)) != nullptr) return c.v(1);
        return c.music("PostEvents", c.here());
    }
    case 56: {
        Value events = c.v(2);
        if (!events.is_pair()) return c.v(1);
        if (duration::Duration* d = duration::as_duration(c.v(1))) p.default_duration = *d;
        Value m = c.music("NoteEvent", c.here());
        if (m.failed()) return m;
        prob::as_music(m)->set_property(KESTRUN_SYM("duration"), c.v(1));
        Value written = sup::list_reverse(events);
        if (written.failed()) return written;
        prob::as_music(m)->set_property(KESTRUN_SYM("articulations"), written);
        return m;
    }
    case 57: return sup::embedded_music_list(p, c.here(), c.v(1), c.v(2), c.v(3));
    case 58:
        p.error_flags = 1;
        return val::kUnspecified;
    case 59:
        p.error_flags = 1;
        return c.v(2);
    case 62: {
        Value r = lx.eval_scm_token(c.v(2), c.loc(2));
        return r.failed() ? Outcome(r) : Outcome(c.v(1));
    }
    case 63: {
        Value v = c.v(2);
        if (mod::as_module(v) != nullptr) vd_module::module_copy(mod::current_module(), v);
        else if (v != val::kUnspecified) c.error_at(c.loc(2), "bad expression type");
        return c.v(1);
    }
    case 64: return lx.remove_scope();
    case 65:
        lx.add_scope(sup::get_header(p));
        return val::kUnspecified;
    case 66:
    case 68: return c.v(2);
    case 67:
        lx.add_scope(vd_module::make_module());
        return val::kUnspecified;
    case 69:
    case 70: return val::intern(val::string_view_of(c.v(1)));
    case 71:
        lx.set_identifier(c.v(1), c.v(3));
        return val::kUnspecified;
    case 72:
        lx.set_identifier(cons(c.v(1), c.v(3)), c.v(5));
        return val::kUnspecified;
    case 73: {
        Value ok = sup::call_vd("markup-function?", {c.v(3)});
        if (ok.failed()) return ok;
        if (!ok.truthy()) {
            c.error_at(c.loc(3), "Not a markup function");
            return val::kUnspecified;
        }
        Value name = val::is_string(c.v(1)) ? val::intern(val::string_view_of(c.v(1))) : c.v(1);
        Value r = sup::call_vd("define-markup-command-internal", {name, c.v(3), val::kFalse});
        return r.failed() ? Outcome(r) : Outcome(val::kUnspecified);
    }
    case 76:
    case 77: return sup::reverse_onto(c.v(1), c.v(3));
    case 78: {
        Value list = val::kNil;
        for (Value l = c.v(2); l.is_pair(); l = cdr(l)) list = sup::post_event_cons(car(l), list);
        list = sup::post_event_cons(c.v(1), list);
        if (list.is_pair() && !cdr(list).is_pair()) return car(list);
        Value m = c.music("PostEvents", c.here());
        if (m.failed()) return m;
        prob::as_music(m)->set_property(KESTRUN_SYM("elements"), list);
        return m;
    }
    case 93: {
        Value chain = sup::list_reverse(c.v(1));
        if (chain.failed()) return chain;
        return c.syntax("partial-music-function", c.here(), {chain});
    }
    case 94:
    case 95:
    case 96: return Value::list({cons(c.v(1), c.v(2))});
    case 97:
    case 98:
    case 99: return cons(cons(c.v(1), c.v(3)), c.v(4));
    case 100:
    case 101:
    case 102: return cons(cons(c.v(1), c.v(4)), c.v(5));
    case 104:
    case 106:
    case 105:
    case 107: {
        bool set = rule == 105 || rule == 107;
        Value rest = rule == 106 || rule == 107 ? c.v(4) : val::kNil;
        Value path = c.v(2);
        if (!path.is_pair()) return Value::list({val::kFalse});
        Value proc = sup::syntax_constructor(set ? "property-set" : "property-override");
        return cons(Value::list({proc, cdr(path), car(path)}), rest);
    }
    case 108:
    case 109: {
        Value item = Value::list({sup::syntax_constructor("repeat"), c.v(3), c.v(2)});
        return cons(item, rule == 109 ? c.v(4) : val::kNil);
    }
    case 110:
    case 111: {
        Value item = Value::list({sup::syntax_constructor("repeat"), c.v(2)});
        return cons(item, rule == 111 ? c.v(3) : val::kNil);
    }
    case 112: {
        lx.pop_state();
        Value m = c.syntax("partial-markup", c.loc(3), {c.v(3)});
        if (m.failed()) return m;
        Value script = c.syntax("partial-text-script", c.here(), {m});
        if (script.failed()) return script;
        Value d = c.v(1) == val::kUndefined ? Value::fixnum(0) : c.v(1);
        return Value::list({Value::list({script, m, d})});
    }
    case 113:
    case 114: {
        Value d = c.v(1) == val::kUndefined ? Value::fixnum(0) : c.v(1);
        Value item = Value::list({sup::syntax_constructor("create-script-function"), d});
        return cons(item, rule == 113 ? c.v(2) : val::kNil);
    }
    case 115: {
        Value d = c.v(3);
        if (context_def::as_context_def(d) == nullptr) d = context_def::ContextDef::make()->self;
        context_def::as_context_def(d)->origin = c.here();
        return d;
    }
    case 117:
        lx.push_note_state();
        return val::kUnspecified;
    case 118:
        lx.pop_state();
        return c.v(2);
    case 120: {
        if (c.v(2) == val::kUndefined) return c.v(1);
        Value d = c.v(1);
        if (context_def::as_context_def(d) == nullptr) d = context_def::ContextDef::make()->self;
        context_def::as_context_def(d)->add_context_mod(c.v(2));
        return d;
    }
    case 121: {
        Value d = c.v(1);
        if (context_def::as_context_def(d) == nullptr) d = context_def::ContextDef::make()->self;
        context_def::ContextMod* m = context_def::as_context_mod(c.v(2));
        if (m == nullptr) return parser_type_error("Context_mod", c.v(2));
        for (Value l = m->get_mods(); l.is_pair(); l = cdr(l)) context_def::as_context_def(d)->add_context_mod(car(l));
        return d;
    }
    case 122: {
        Value def = c.v(1);
        Value v = c.v(2);
        if (v == val::kUnspecified) return def;
        if (context_def::as_context_def(def) == nullptr) {
            if (context_def::as_context_def(v) != nullptr) return v;
            def = context_def::ContextDef::make()->self;
        }
        Value result = v;
        if (prob::as_music(v) != nullptr) {
            result = c.handler("context-mod-music-handler", {v});
            if (result.failed()) return result;
        }
        if (context_def::ContextMod* m = context_def::as_context_mod(result)) {
            for (Value l = m->get_mods(); l.is_pair(); l = cdr(l)) context_def::as_context_def(def)->add_context_mod(car(l));
        } else {
            c.error_at(c.loc(2), "not a context mod");
        }
        return def;
    }
    case 123: {
        book::Book* b = book::as_book(c.v(3));
        if (b == nullptr) return parser_type_error("Book", c.v(3));
        b->origin = c.here();
        sup::pop_paper(p);
        lx.set_identifier(sym("$current-book"), val::kFalse);
        return c.v(3);
    }
    case 124: {
        book::Book* b = book::Book::make();
        sup::init_papers(p);
        std::optional<Value> dp = lx.lookup_identifier("$defaultpaper");
        output_def::OutputDef* paper = dp ? output_def::as_output_def(*dp) : nullptr;
        if (paper == nullptr) return err::wrong_type_expecting("parser", 1, "Output_def", dp ? *dp : val::kUndefined);
        b->paper = paper->clone_def();
        sup::push_paper(p, b->paper->self);
        b->header = sup::get_header(p);
        lx.set_identifier(sym("$current-book"), b->self);
        return b->self;
    }
    case 125:
        lx.set_identifier(sym("$current-book"), c.v(1));
        return c.v(1);
    case 126:
    case 140: {
        book::Book* b = book::as_book(c.v(1));
        if (b == nullptr) return parser_type_error("Book", c.v(1));
        b->paper = output_def::as_output_def(c.v(2));
        if (rule == 126) sup::set_paper(p, c.v(2));
        return c.v(1);
    }
    case 127: return ignore_result(c.handler("book-bookpart-handler", {c.v(1), c.v(2)}), c.v(1));
    case 128: return ignore_result(c.handler("book-score-handler", {c.v(1), c.v(2)}), c.v(1));
    case 129: return ignore_result(c.handler("book-music-handler", {c.v(1), c.v(2)}), c.v(1));
    case 130: return ignore_result(c.handler("book-text-handler", {c.v(1), Value::list({c.v(2)})}), c.v(1));
    case 131: return ignore_result(c.handler("book-text-handler", {c.v(1), c.v(2)}), c.v(1));
    case 132:
    case 145: {
        Value r = lx.eval_scm_token(c.v(2), c.loc(2));
        return r.failed() ? Outcome(r) : Outcome(c.v(1));
    }
    case 133: return book_scheme_item(c, c.v(1), c.v(2), c.loc(2), false);
    case 146: return book_scheme_item(c, c.v(1), c.v(2), c.loc(2), true);
    case 134:
    case 147: {
        book::Book* b = book::as_book(c.v(0));
        if (b == nullptr) return parser_type_error("Book", c.v(0));
        if (mod::as_module(b->header) == nullptr) b->header = vd_module::make_module();
        lx.add_scope(b->header);
        return val::kUnspecified;
    }
    case 136:
    case 149: {
        if (book::Book* b = book::as_book(c.v(1))) {
            b->paper = nullptr;
            b->scores = val::kNil;
            if (rule == 136) b->bookparts = val::kNil;
        }
        return c.v(1);
    }
    case 137: {
        book::Book* b = book::as_book(c.v(3));
        if (b == nullptr) return parser_type_error("Book", c.v(3));
        b->origin = c.here();
        lx.set_identifier(sym("$current-bookpart"), val::kFalse);
        return c.v(3);
    }
    case 138: {
        book::Book* b = book::Book::make();
        lx.set_identifier(sym("$current-bookpart"), b->self);
        return b->self;
    }
    case 139:
        lx.set_identifier(sym("$current-bookpart"), c.v(1));
        return c.v(1);
    case 141: return ignore_result(c.handler("bookpart-score-handler", {c.v(1), c.v(2)}), c.v(1));
    case 142: return ignore_result(c.handler("bookpart-music-handler", {c.v(1), c.v(2)}), c.v(1));
    case 143: return ignore_result(c.handler("bookpart-text-handler", {c.v(1), Value::list({c.v(2)})}), c.v(1));
    case 144: return ignore_result(c.handler("bookpart-text-handler", {c.v(1), c.v(2)}), c.v(1));
    case 150: {
        score::Score* s = score::as_score(c.v(3));
        if (s == nullptr) return parser_type_error("Score", c.v(3));
        s->origin = c.here();
        return c.v(3);
    }
    case 151: return finish_score_body(c, c.v(1), c.loc(1));
    case 152:
        if (score::Score* s = score::as_score(c.v(1))) s->error_found = true;
        return c.v(1);
    case 156: return val::kNil;
    case 157: return add_score_item(c, c.v(1), c.v(2), c.loc(2));
    case 158: {
        Value collected = c.v(0);
        if (collected.is_pair() && mod::as_module(car(collected)) != nullptr) {
            lx.add_scope(car(collected));
        } else if (score::Score* s = score::as_score(collected)) {
            if (mod::as_module(s->header) == nullptr) s->header = vd_module::make_module();
            lx.add_scope(s->header);
        } else {
            Value header = vd_module::make_module();
            c.r.set_value(0, cons(header, collected));
            lx.add_scope(header);
        }
        return val::kUnspecified;
    }
    case 159: return c.v(1);
    case 160: {
        output_def::OutputDef* d = output_def::as_output_def(c.v(1));
        if (d == nullptr || !is_paper_def(d)) {
            c.error_at(c.loc(1), "need \\paper for paper block");
            return sup::get_paper(p)->self;
        }
        return c.v(1);
    }
    case 161: {
        Value def = unwrap_marker(c.v(1));
        lx.remove_scope();
        lx.pop_state();
        return def;
    }
    case 162:
    case 163:
    case 164: {
        output_def::OutputDef* d = rule == 162   ? sup::get_paper(p)
                                   : rule == 163 ? sup::default_output_def(p, "$defaultmidi", "midi")
                                                 : sup::default_output_def(p, "$defaultlayout", "layout");
        d->input_origin = c.here();
        lx.add_scope(d->scope);
        return d->self;
    }
    case 165:
        lx.push_initial_state();
        return c.v(1);
    case 168: {
        if (output_def::OutputDef* d = output_def::as_output_def(c.v(1))) d->input_origin = c.here();
        return Value::list({c.v(1)});
    }
    case 169:
    case 174: return unwrap_marker(c.v(1));
    case 170: return output_def_scheme_item(c, c.v(1), c.v(2), c.here());
    case 171: {
        Value def = unwrap_marker(c.v(1));
        Value r = lx.eval_scm_token(c.v(2), c.loc(2));
        return r.failed() ? Outcome(r) : Outcome(def);
    }
    case 172:
        c.r.set_value(0, unwrap_marker(c.v(0)));
        lx.push_note_state();
        return val::kUnspecified;
    case 173: {
        lx.pop_state();
        Value def = c.v(1);
        Value v = c.v(3);
        if (context_def::ContextDef* cd = context_def::as_context_def(v)) {
            if (output_def::OutputDef* d = output_def::as_output_def(def); d != nullptr && val::is_symbol(cd->context_name))
                mod::module_define(d->scope, cd->context_name, v);
            return def;
        }
        return ignore_result(c.handler("output-def-music-handler", {def, v}), def);
    }
    case 175: return c.syntax("tempo", c.here(), {val::kNil, c.v(2), c.v(4)});
    case 176: return c.syntax("tempo", c.here(), {c.v(2), c.v(3), c.v(5)});
    case 177: return c.syntax("tempo", c.here(), {c.v(2)});
    case 178: return val::kNil;
    case 179: return prob::as_music(c.v(2)) != nullptr ? cons(c.v(2), c.v(1)) : c.v(1);
    case 180: {
        Value m = prob::make_music_by_name("Music");
        if (m.failed()) return m;
        prob::as_music(m)->set_property(KESTRUN_SYM("error-found"), val::kTrue);
        return cons(m, c.v(1));
    }
    case 181: return sup::reverse_music_list(p, c.here(), c.v(2), true, false);
    case 185: {
        Value m = sup::make_music_from_simple(p, c.loc(1), c.v(1));
        if (m.failed()) return m;
        if (prob::as_music(m) != nullptr) return m;
        c.error_at(c.loc(1), "music expected");
        return c.syntax("unspecified-music", c.loc(1), {});
    }
    case 189: return c.v(3);
    case 190: {
        if (duration::Duration* d = duration::as_duration(c.v(1))) p.default_duration = *d;
        Value m = c.music("NoteEvent", c.here());
        if (m.failed()) return m;
        prob::as_music(m)->set_property(KESTRUN_SYM("duration"), c.v(1));
        if (c.v(2).is_pair()) {
            Value written = sup::list_reverse(c.v(2));
            if (written.failed()) return written;
            prob::as_music(m)->set_property(KESTRUN_SYM("articulations"), written);
        }
        return m;
    }
    case 191: {
        Value v = c.v(1);
        if (prob::as_music(v) != nullptr) return v;
        if (lx.is_lyric_state()) {
            Value markup = sup::call_vd("markup?", {v});
            if (markup.failed()) return markup;
            if (markup.truthy()) {
                sup::my_backup(p, *c.r.lookahead, tables::LYRIC_ELEMENT, v, c.here());
                return val::kUnspecified;
            }
        }
        if (v != val::kUnspecified) c.here().warning("Ignoring non-music expression");
        return val::kUnspecified;
    }
    case 194: return c.syntax("repeat", c.here(), {c.v(2), c.v(3), c.v(4)});
    case 195: return c.syntax("repeat-alt", c.here(), {c.v(2), c.v(3), c.v(4), c.v(5)});
    case 196: return c.syntax("alternative", c.here(), {c.v(2)});
    case 197: return c.syntax("sequential-music", c.here(), {c.v(2)});
    case 198: return c.syntax("sequential-music", c.here(), {c.v(1)});
    case 199: return c.syntax("simultaneous-music", c.here(), {c.v(2)});
    case 200: {
        Value list = sup::reverse_music_list(p, c.here(), c.v(2), true, false);
        if (list.failed()) return list;
        return c.syntax("simultaneous-music", c.here(), {list});
    }
    case 204:
        lx.push_note_state();
        return val::kUnspecified;
    case 205:
        lx.pop_state();
        return c.v(4);
    default: return std::nullopt;
    }
}

// ---- the dispatch ----

Value reduce(VdParser& parser, Value& result_slot, std::uint32_t rule, driver::Reduction& r) {
    if (parser.lexer == nullptr) {
        warn::programming_error("parser has no lexer");
        std::abort();
    }
    ActionContext c{parser, *parser.lexer, r, result_slot};
    Outcome out;
    if (rule >= 1 && rule <= 205) out = group_one(c, rule);
    else if (rule >= 206 && rule <= 394) out = group_two(c, rule);
    else out = group_three(c, rule);
    if (out) return *out;
    return r.rule_length > 0 ? r.value(1) : val::kUnspecified;
}

} // namespace kestrun::parser::actions

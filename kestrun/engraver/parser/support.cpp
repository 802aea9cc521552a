#include "engraver/parser/support.hpp"

#include <bit>
#include <cmath>
#include <map>
#include <string>

#include "engraver/book.hpp"
#include "engraver/context_def.hpp"
#include "engraver/output_def.hpp"
#include "engraver/parser.hpp"
#include "engraver/parser/driver.hpp"
#include "engraver/parser/lexer.hpp"
#include "engraver/parser/parse_scm.hpp"
#include "engraver/parser/tables.hpp"
#include "engraver/pitch.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/score.hpp"
#include "engraver/vd_module.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/hashtable.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/printer.hpp"

namespace kestrun::parser::support {

namespace val = kestrun_scheme::value;
namespace mod = kestrun_scheme::module;
namespace err = kestrun_scheme::error;
namespace num = kestrun_scheme::number;
namespace tok = kestrun::parser::tables;
using val::car;
using val::cdr;
using val::cons;

namespace {

Value cached_variable(std::string_view module_name, std::string_view name) {
    thread_local std::map<std::string, scm::VariableSlot, std::less<>> slots;
    std::string key = std::string(module_name) + "|" + std::string(name);
    auto it = slots.find(key);
    if (it == slots.end()) it = slots.emplace(key, scm::VariableSlot{}).first;
    return scm::cached_module_variable(it->second, module_name, name);
}

Value symbol_named(std::string_view name) { return val::intern(name); }

lexer::VdLexer& parser_lexer(VdParser& parser) {
    if (parser.lexer == nullptr) {
        warn::programming_error("parser has no lexer");
        std::abort();
    }
    return *parser.lexer;
}

bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 128; }

} // namespace

Input effective_location(const VdParser& parser, const Input& where) {
    if (parser.lexer != nullptr && parser.lexer->override_location) return *parser.lexer->override_location;
    return where;
}

Value vd_variable(std::string_view name) { return cached_variable("vd", name); }
Value syntax_constructor(std::string_view name) { return cached_variable("vd vd-syntax-constructors", name); }

Value call(Value procedure, std::initializer_list<Value> args) {
    return kestrun_scheme::eval::apply(procedure, args.begin(), args.size());
}
Value call_vd(std::string_view name, std::initializer_list<Value> args) { return call(vd_variable(name), args); }

Value library_procedure(std::string_view module_name, std::string_view name) { return cached_variable(module_name, name); }

// ---- headers and papers ----

Value lookup_scope_variable(VdParser& parser, std::string_view name) {
    lexer::VdLexer& lx = parser_lexer(parser);
    Value s = symbol_named(name);
    for (Value l = lx.scopes; l.is_pair(); l = cdr(l)) {
        Value var = mod::module_variable(car(l), s);
        if (var.type_code() == val::VARIABLE) return var.as<val::Variable>()->value;
    }
    return val::kUndefined;
}

Value get_header(VdParser& parser) {
    Value m = vd_module::make_module();
    std::optional<Value> d = parser_lexer(parser).lookup_identifier("$defaultheader");
    if (d && mod::as_module(*d) != nullptr) vd_module::module_copy(m, *d);
    return m;
}

void init_papers(VdParser& parser) { parser_lexer(parser).set_identifier(symbol_named("$papers"), val::kNil); }

void push_paper(VdParser& parser, Value def) {
    std::optional<Value> old = parser_lexer(parser).lookup_identifier("$papers");
    parser_lexer(parser).set_identifier(symbol_named("$papers"), cons(def, old ? *old : val::kNil));
}

void pop_paper(VdParser& parser) {
    std::optional<Value> old = parser_lexer(parser).lookup_identifier("$papers");
    if (old && old->is_pair()) parser_lexer(parser).set_identifier(symbol_named("$papers"), cdr(*old));
}

void set_paper(VdParser& parser, Value def) {
    std::optional<Value> old = parser_lexer(parser).lookup_identifier("$papers");
    if (old && old->is_pair()) parser_lexer(parser).set_identifier(symbol_named("$papers"), cons(def, cdr(*old)));
}

output_def::OutputDef* get_paper(VdParser& parser) {
    lexer::VdLexer& lx = parser_lexer(parser);
    output_def::OutputDef* found = nullptr;
    std::optional<Value> papers = lx.lookup_identifier("$papers");
    if (papers && papers->is_pair()) found = output_def::as_output_def(car(*papers));
    if (found == nullptr) {
        std::optional<Value> d = lx.lookup_identifier("$defaultpaper");
        if (d) found = output_def::as_output_def(*d);
    }
    output_def::OutputDef* def = found != nullptr ? found->clone_def() : output_def::OutputDef::make();
    mod::module_define(def->scope, symbol_named("output-def-kind"), symbol_named("paper"));
    return def;
}

output_def::OutputDef* default_output_def(VdParser& parser, std::string_view variable, std::string_view kind) {
    std::optional<Value> d = parser_lexer(parser).lookup_identifier(variable);
    output_def::OutputDef* found = d ? output_def::as_output_def(*d) : nullptr;
    output_def::OutputDef* def = found != nullptr ? found->clone_def() : output_def::OutputDef::make();
    mod::module_define(def->scope, symbol_named("output-def-kind"), symbol_named(kind));
    return def;
}

// ---- music ----

Value loc_on_copy(VdParser& parser, Value v, const Input& where) {
    Input at = effective_location(parser, where);
    if (prob::Prob* m = prob::as_music(v)) {
        Value copy = m->clone_prob();
        prob::as_music(copy)->set_spot(at);
        return copy;
    }
    if (book::Book* b = book::as_book(v)) {
        book::Book* c = b->clone_book();
        c->origin = at;
        return c->self;
    }
    if (context_def::ContextDef* d = context_def::as_context_def(v)) {
        context_def::ContextDef* c = d->clone_def();
        c->origin = at;
        return c->self;
    }
    if (output_def::OutputDef* d = output_def::as_output_def(v)) {
        output_def::OutputDef* c = d->clone_def();
        c->input_origin = at;
        return c->self;
    }
    if (score::Score* s = score::as_score(v)) {
        score::Score* c = s->clone_score();
        c->origin = at;
        return c->self;
    }
    if (context_def::ContextMod* m = context_def::as_context_mod(v)) return m->copy()->self;
    return v;
}

Value make_music_with_input(VdParser& parser, std::string_view name, const Input& where) {
    Value m = prob::make_music_by_name(name);
    if (m.failed()) return m;
    prob::as_music(m)->set_spot(effective_location(parser, where));
    return m;
}

std::optional<duration::Duration> make_duration(Value length, std::int32_t dots, std::optional<Value> multiplier) {
    duration::Duration d;
    if (duration::Duration* given = duration::as_duration(length)) {
        if (dots == 0 && !multiplier) return *given;
        d = *given;
        d.dots += dots;
    } else {
        std::optional<std::int64_t> n = num::is_exact_integer(length) ? num::to_i64(length) : std::nullopt;
        if (!n || *n <= 0 || !std::has_single_bit(static_cast<std::uint64_t>(*n))) return std::nullopt;
        d = duration::Duration(std::countr_zero(static_cast<std::uint64_t>(*n)), dots);
    }
    if (multiplier) {
        Value m = *multiplier;
        if (num::is_exact(m) && num::is_real(m) && scm::is_rational(m)) {
            d.factor = d.factor * scm::to_rational(m);
        } else if (m.type_code() == val::REAL && std::isinf(m.as<val::Real>()->value)) {
            double x = m.as<val::Real>()->value;
            int sign = (x < 0) != (d.factor.sign < 0) ? -1 : 1;
            d.factor = rational::Rational::infinity(sign);
        }
    }
    return d;
}

Value make_chord_step(Value step, Value alteration) {
    std::int64_t name = -1;
    if (num::is_exact_integer(step)) name = num::to_i64(step).value_or(0) - 1;
    rational::Rational alt = scm::is_rational(alteration) ? scm::to_rational(alteration) : rational::Rational(0);
    pitch::Pitch p(0, static_cast<std::int32_t>(name), alt);
    if (name == 6) p = p.transposed(pitch::Pitch(0, 0, rational::Rational(-1, 2)));
    return p.to_value();
}

Value make_chord_elements(VdParser& parser, const Input& where, Value pitch, Value duration, Value modifiers) {
    (void)parser;
    Value list = call_vd("construct-chord-elements", {pitch, duration, modifiers});
    if (list.failed()) return list;
    for (Value l = list; l.is_pair(); l = cdr(l))
        if (prob::Prob* m = prob::as_music(car(l))) m->set_spot(where);
    return list;
}

Value post_event_cons(Value event, Value list) {
    prob::Prob* e = prob::as_music(event);
    if (e == nullptr) return list;
    if (!e->is_mus_type("post-event-wrapper")) return cons(event, list);
    Value elements = val::kNil;
    Value tweaks = val::kNil;
    bool have_elements = false, have_tweaks = false;
    std::vector<Value> others;
    for (Value l = e->mutable_properties; l.is_pair(); l = cdr(l)) {
        Value entry = car(l);
        if (!entry.is_pair()) continue;
        Value key = car(entry);
        if (key == KESTRUN_SYM("elements")) {
            if (!have_elements) elements = cdr(entry);
            have_elements = true;
        } else if (key == KESTRUN_SYM("tweaks")) {
            if (!have_tweaks) tweaks = cdr(entry);
            have_tweaks = true;
        } else if (key != KESTRUN_SYM("origin")) {
            others.push_back(entry);
        }
    }
    std::vector<Value> items;
    for (Value l = elements; l.is_pair(); l = cdr(l)) items.push_back(car(l));
    for (Value item : items) {
        if (prob::Prob* m = prob::as_music(item)) {
            Value own = m->get_property(KESTRUN_SYM("tweaks"));
            for (Value t = tweaks; t.is_pair(); t = cdr(t)) own = cons(car(t), own);
            m->set_property(KESTRUN_SYM("tweaks"), own);
            std::vector<Value> done;
            for (Value entry : others) {
                bool seen = false;
                for (Value k : done)
                    if (k == car(entry)) seen = true;
                if (seen) continue;
                done.push_back(car(entry));
                m->set_property(car(entry), cdr(entry));
            }
        }
    }
    for (Value item : items) list = cons(item, list);
    return list;
}

bool add_post_events(Value music, Value events) {
    if (!events.is_pair()) return true;
    Value m = music;
    for (int guard = 0; guard < 100000; ++guard) {
        prob::Prob* p = prob::as_music(m);
        if (p == nullptr) return false;
        if (p->is_mus_type("rhythmic-event") || p->is_mus_type("caesura-event")) {
            p->set_property(KESTRUN_SYM("articulations"), list_append(p->get_property(KESTRUN_SYM("articulations")), events));
            return true;
        }
        if (p->is_mus_type("event-chord")) {
            p->set_property(KESTRUN_SYM("elements"), list_append(p->get_property(KESTRUN_SYM("elements")), events));
            return true;
        }
        if (p->is_mus_type("sequential-music")) {
            Value elements = p->get_property(KESTRUN_SYM("elements"));
            if (!elements.is_pair()) return false;
            while (cdr(elements).is_pair()) elements = cdr(elements);
            m = car(elements);
        } else if (p->is_mus_type("music-wrapper-music") || p->is_mus_type("time-scaled-music")) {
            m = p->get_property(KESTRUN_SYM("element"));
        } else {
            return false;
        }
    }
    return false;
}

namespace {

Value origin_or_false(Value event) {
    if (prob::Prob* e = prob::as_music(event)) {
        Value o = e->get_property(KESTRUN_SYM("origin"));
        if (input::as_input(o) != nullptr) return o;
    }
    return val::kFalse;
}

Value wrap_unattached(VdParser& parser, Value pending) {
    Value location = val::kFalse;
    if (parser.lexer != nullptr && parser.lexer->override_location) location = parser.lexer->override_location->to_value();
    else if (pending.is_pair()) location = origin_or_false(car(pending));
    Value list = pending;
    return parse_scm::call_with_vd_fluid("%location", location, syntax_constructor("event-chord"), &list, 1);
}

} // namespace

Value reverse_music_list(VdParser& parser, const Input& where, Value list, bool wrap, bool allow_only_post_events) {
    Value pending = val::kNil;
    Value output = val::kNil;
    std::vector<Value> unattached;
    for (Value l = list; l.is_pair(); l = cdr(l)) {
        Value item = car(l);
        prob::Prob* m = prob::as_music(item);
        if (m == nullptr) continue;
        if (m->is_mus_type("post-event")) {
            pending = post_event_cons(item, pending);
            continue;
        }
        if (!add_post_events(item, pending)) {
            unattached.push_back(car(pending));
            if (wrap) {
                Value chord = wrap_unattached(parser, pending);
                if (chord.failed()) return chord;
                output = cons(chord, output);
            }
        }
        output = cons(item, output);
        pending = val::kNil;
    }
    if (pending.is_pair()) {
        if (allow_only_post_events && !output.is_pair()) {
            if (!cdr(pending).is_pair()) return car(pending);
            Value pe = make_music_with_input(parser, "PostEvents", where);
            if (pe.failed()) return pe;
            prob::as_music(pe)->set_property(KESTRUN_SYM("elements"), pending);
            return pe;
        }
        for (Value l = pending; l.is_pair(); l = cdr(l)) unattached.push_back(car(l));
        if (wrap) {
            Value chord = wrap_unattached(parser, pending);
            if (chord.failed()) return chord;
            output = cons(chord, output);
        }
    }
    for (Value e : unattached)
        if (prob::Prob* p = prob::as_music(e))
            p->warning((wrap ? "Unattached " : "Dropping unattachable ") + p->name());
    return output;
}

Value embedded_music_list(VdParser& parser, const Input& where, Value first, Value second, Value rest) {
    std::vector<Value> tail;
    if (prob::as_music(second) != nullptr) tail.push_back(second);
    if (prob::as_music(first) != nullptr) tail.push_back(first);
    Value reversed = list_append(rest, Value::list(tail.data(), tail.size()));
    if (reversed.failed()) return reversed;
    Value list = reverse_music_list(parser, where, reversed, true, true);
    if (list.failed()) return list;
    if (list.is_pair() && !cdr(list).is_pair()) return car(list);
    if (list.is_pair()) return lowlevel_make_syntax(parser, where, syntax_constructor("sequential-music"), {list});
    if (list == val::kNil) return lowlevel_make_syntax(parser, where, syntax_constructor("unspecified-music"), {});
    return list;
}

Value make_music_from_simple(VdParser& parser, const Input& where, Value v) {
    if (prob::as_music(v) != nullptr) return v;
    lexer::VdLexer& lx = parser_lexer(parser);
    Value last_duration = duration::Duration::to_value(parser.default_duration);
    if (lx.is_note_state() || lx.is_chord_state()) {
        if (val::is_symbol(v)) {
            Value table = lx.pitch_table();
            if (table != val::kFalse) {
                if (std::optional<Value> hit = kestrun_scheme::hashtable::table_ref(table, v, 0)) {
                    if (val::is_symbol(*hit)) {
                        Value m = make_music_with_input(parser, "NoteEvent", where);
                        if (m.failed()) return m;
                        prob::as_music(m)->set_property(KESTRUN_SYM("duration"), last_duration);
                        prob::as_music(m)->set_property(KESTRUN_SYM("drum-type"), *hit);
                        return m;
                    }
                    if (pitch::as_pitch(*hit) != nullptr) v = *hit;
                }
            }
        }
    }
    if (lx.is_chord_state()) {
        if (pitch::as_pitch(v) != nullptr) {
            Value elements = make_chord_elements(parser, where, v, last_duration, val::kNil);
            if (elements.failed()) return elements;
            return lowlevel_make_syntax(parser, where, syntax_constructor("event-chord"), {elements});
        }
        return v;
    }
    if (lx.is_lyric_state()) {
        Value ok = call_vd("markup?", {v});
        if (ok.failed()) return ok;
        if (ok.truthy()) return lowlevel_make_syntax(parser, where, syntax_constructor("lyric-event"), {v, last_duration});
        return v;
    }
    if (lx.is_note_state()) {
        if (pitch::as_pitch(v) != nullptr) {
            Value m = make_music_with_input(parser, "NoteEvent", where);
            if (m.failed()) return m;
            prob::as_music(m)->set_property(KESTRUN_SYM("duration"), last_duration);
            prob::as_music(m)->set_property(KESTRUN_SYM("pitch"), v);
            return m;
        }
        Value d = val::kUndefined;
        if (duration::as_duration(v) != nullptr) d = v;
        else if (num::is_exact_integer(v)) {
            if (std::optional<duration::Duration> made = make_duration(v, 0, std::nullopt))
                d = duration::Duration::to_value(*made);
        }
        if (d != val::kUndefined) {
            Value m = make_music_with_input(parser, "NoteEvent", where);
            if (m.failed()) return m;
            prob::as_music(m)->set_property(KESTRUN_SYM("duration"), d);
            return m;
        }
    }
    return v;
}

// ---- syntax constructors ----

Value lowlevel_make_syntax_list(VdParser& parser, const Input& where, Value constructor, const std::vector<Value>& args) {
    Value location = effective_location(parser, where).to_value();
    return parse_scm::call_with_vd_fluid("%location", location, constructor, args.data(), args.size());
}

Value lowlevel_make_syntax(VdParser& parser, const Input& where, Value constructor, std::initializer_list<Value> args) {
    return lowlevel_make_syntax_list(parser, where, constructor, std::vector<Value>(args));
}

Value start_make_syntax(Value constructor, Value args) { return cons(constructor, args); }

Value finish_make_syntax(VdParser& parser, Value started, const Input& where, std::initializer_list<Value> further) {
    if (!started.is_pair()) return err::wrong_type_expecting("car", 1, "pair", started);
    std::vector<Value> args;
    for (Value l = cdr(started); l.is_pair(); l = cdr(l)) args.push_back(car(l));
    for (Value v : further) args.push_back(v);
    return lowlevel_make_syntax_list(parser, where, car(started), args);
}

// ---- function arguments ----

Value check_scheme_arg(VdParser& parser, const Input& where, std::optional<Value> argument, Value arguments,
                       Value predicate, std::optional<Value> shown) {
    Value list;
    Value show;
    if (argument) {
        list = cons(*argument, arguments);
        Value ok = call(predicate, {*argument});
        if (ok.failed()) return ok;
        if (ok.truthy()) return list;
        show = shown ? *shown : *argument;
    } else {
        list = cons(shown ? *shown : val::kUndefined, arguments);
        show = shown ? *shown : val::kUndefined;
    }
    std::int64_t n = 0;
    Value last = list;
    for (Value l = list; l.is_pair(); l = cdr(l)) {
        ++n;
        last = l;
    }
    val::pair_of(last)->cdr = val::kNil;
    Value position = Value::fixnum(n);
    Value args[3] = {position, predicate, show};
    Value location = effective_location(parser, where).to_value();
    Value r = parse_scm::call_with_vd_fluid("%location", location, syntax_constructor("argument-error"), args, 3);
    if (r.failed()) return r;
    val::pair_of(last)->cdr = val::kFalse;
    return list;
}

namespace {

// The text of a string or symbol value.
std::optional<std::string> word_text(Value v) {
    if (val::is_string(v)) return std::string(val::string_view_of(v));
    if (val::is_symbol(v)) return std::string(val::symbol_name(v));
    return std::nullopt;
}

bool is_dotted_word(std::string_view t) {
    if (t.empty() || !is_letter(static_cast<unsigned char>(t.front())) || !is_letter(static_cast<unsigned char>(t.back())))
        return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (is_letter(c)) continue;
        if (c != ',' && c != '-' && c != '.' && c != '_') return false;
        if (!is_letter(static_cast<unsigned char>(t[i + 1]))) return false;
    }
    return true;
}

} // namespace

std::optional<Value> try_word_variants(Value predicate, Value v) {
    Value ok = call(predicate, {v});
    if (ok.failed()) return ok;
    if (ok.truthy()) return v;
    std::optional<std::string> text = word_text(v);
    if (!text || !is_dotted_word(*text)) return std::nullopt;
    std::vector<Value> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = text->find('.', start);
        parts.push_back(val::intern(std::string_view(*text).substr(start, dot == std::string::npos ? dot : dot - start)));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    Value list = Value::list(parts.data(), parts.size());
    ok = call(predicate, {list});
    if (ok.failed()) return ok;
    if (ok.truthy()) return list;
    if (parts.size() == 1) {
        ok = call(predicate, {parts[0]});
        if (ok.failed()) return ok;
        if (ok.truthy()) return parts[0];
    }
    return std::nullopt;
}

std::optional<Value> try_string_variants(Value predicate, Value v) {
    Value ok = call(predicate, {v});
    if (ok.failed()) return ok;
    if (ok.truthy()) return v;
    Value is_key = call_vd("key?", {v});
    if (is_key.failed()) return is_key;
    if (!is_key.truthy()) {
        if (!val::is_string(v)) return std::nullopt;
        Value s = val::intern(val::string_view_of(v));
        Value list = Value::list({s});
        for (Value candidate : {list, s}) {
            ok = call(predicate, {candidate});
            if (ok.failed()) return ok;
            if (ok.truthy()) return candidate;
        }
        return std::nullopt;
    }
    Value list = Value::list({v});
    ok = call(predicate, {list});
    if (ok.failed()) return ok;
    if (ok.truthy()) return list;
    return std::nullopt;
}

std::optional<Value> make_reverse_key_list(Value v) {
    Value is_key = call_vd("key?", {v});
    if (is_key.failed()) return is_key;
    if (is_key.truthy()) return Value::list({v});
    if (val::is_string(v)) return Value::list({val::intern(val::string_view_of(v))});
    if (!Value::is_list(v)) return std::nullopt;
    Value out = val::kNil;
    for (Value l = v; l.is_pair(); l = cdr(l)) {
        Value e = car(l);
        Value k = call_vd("key?", {e});
        if (k.failed()) return k;
        if (k.truthy()) out = cons(e, out);
        else if (val::is_string(e)) out = cons(val::intern(val::string_view_of(e)), out);
        else return std::nullopt;
    }
    return out;
}

bool is_regular_identifier(Value text, bool multiple) {
    std::optional<std::string> t = word_text(text);
    if (!t || t->empty()) return false;
    const std::string& s = *t;
    if (!is_letter(static_cast<unsigned char>(s.front())) || !is_letter(static_cast<unsigned char>(s.back()))) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (is_letter(c)) continue;
        bool allowed = c == '_' || c == '-' || (multiple && (c == ',' || c == '.'));
        if (!allowed || !is_letter(static_cast<unsigned char>(s[i + 1]))) return false;
    }
    return true;
}

Value is_markup(Value v) {
    if (val::is_string(v)) return val::kTrue;
    if (!v.is_pair()) return val::kFalse;
    Value sig = call_vd("markup-command-signature", {car(v)});
    if (sig.failed()) return sig;
    if (!sig.truthy()) return val::kFalse;
    Value list_fn = call_vd("markup-list-function?", {car(v)});
    if (list_fn.failed()) return list_fn;
    return Value::boolean(!list_fn.truthy());
}

// ---- re-reading tokens ----

void my_backup(VdParser& parser, driver::Lookahead& la, std::uint16_t token, Value value, const Input& where) {
    lexer::VdLexer& lx = parser_lexer(parser);
    if (la.present) lx.push_extra_token(la.location, la.token, la.value);
    lx.push_extra_token(where, token, value);
    lx.push_extra_token(where, tok::BACKUP, val::kUnspecified);
    la.present = false;
}

void my_reparse(VdParser& parser, driver::Lookahead& la, const Input& where, Value predicate, std::uint16_t token,
                Value value) {
    lexer::VdLexer& lx = parser_lexer(parser);
    if (la.present) lx.push_extra_token(la.location, la.token, la.value);
    lx.push_extra_token(where, token, value);
    lx.push_extra_token(where, tok::REPARSE, predicate);
    la.present = false;
}

void property_path_dot_warning(const Input& where, Value path) {
    if (!path.is_pair()) return;
    std::string text;
    for (Value l = path; l.is_pair(); l = cdr(l)) {
        if (!text.empty()) text += ".";
        text += kestrun_scheme::printer::display_string(car(l));
    }
    where.warning("deprecated: missing `.' in property path " + text);
}

// ---- lists ----

Value list_reverse(Value list, std::string_view subr) {
    Value out = val::kNil;
    Value l = list;
    for (; l.is_pair(); l = cdr(l)) out = cons(car(l), out);
    if (l != val::kNil) return err::wrong_type(subr, 1, list);
    return out;
}

Value reverse_onto(Value list, Value tail) {
    Value out = tail;
    for (Value l = list; l.is_pair(); l = cdr(l)) out = cons(car(l), out);
    return out;
}

Value list_append(Value a, Value b) {
    std::vector<Value> items;
    Value l = a;
    for (; l.is_pair(); l = cdr(l)) items.push_back(car(l));
    if (l != val::kNil) return err::wrong_type("append", 1, a);
    return Value::list_with_tail(items.data(), items.size(), b);
}

} // namespace kestrun::parser::support

// The actions of context modifications, property paths, music and the
// arguments of music functions (rules 206 to 394).

#include <vector>

#include "engraver/context_def.hpp"
#include "engraver/duration.hpp"
#include "engraver/parser/action_context.hpp"
#include "engraver/parser/tables.hpp"
#include "engraver/pitch.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/number.hpp"

namespace kestrun::parser::actions {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
namespace num = kestrun_scheme::number;
namespace sup = kestrun::parser::support;
namespace tok = kestrun::parser::tables;
using val::car;
using val::cdr;
using val::cons;

namespace {

Value music_sym(std::string_view name) { return val::intern(name); }

// The context mod a \with argument or a music in a context body stands for.
Outcome mod_from_argument(ActionContext& c, Value v, const Input& where) {
    Value result = v;
    if (prob::as_music(v) != nullptr) {
        result = c.handler("context-mod-music-handler", {v});
        if (result.failed()) return result;
    }
    if (context_def::as_context_mod(result) != nullptr) return result;
    if (result != val::kUnspecified) c.error_at(where, "not a context mod");
    return context_def::ContextMod::make()->self;
}

Value predicate_accepts(Value predicate, Value v) { return sup::call(predicate, {v}); }

// The optional argument's default, copied and located, in front of args.
Value skip_optional_arg(ActionContext& c, Value def, Value args, const Input& where) {
    return cons(sup::loc_on_copy(c.parser, def, where), args);
}

// A power of two (or a duration) as a duration value; none otherwise.
std::optional<Value> duration_of(Value n) {
    if (duration::as_duration(n) != nullptr) return n;
    if (std::optional<duration::Duration> d = sup::make_duration(n, 0, std::nullopt)) return duration::Duration::to_value(*d);
    return std::nullopt;
}

// ---- re-reading ----

Outcome reparse_pitch_arg(ActionContext& c, Value pred, Value pitch_value, std::uint16_t token, const Input& where) {
    Value m = sup::make_music_from_simple(c.parser, where, pitch_value);
    if (m.failed()) return m;
    Value ok = predicate_accepts(pred, m);
    if (ok.failed()) return ok;
    sup::my_reparse(c.parser, *c.r.lookahead, where, pred, ok.truthy() ? token : tok::SCM_ARG, pitch_value);
    return std::nullopt;
}

Outcome reparse_markup_arg(ActionContext& c, Value pred, Value markup, std::uint16_t word_token, const Input& where) {
    Value ok = predicate_accepts(pred, markup);
    if (ok.failed()) return ok;
    std::uint16_t token = tok::SCM_ARG;
    if (!ok.truthy()) {
        Value m = sup::make_music_from_simple(c.parser, where, markup);
        if (m.failed()) return m;
        Value music_ok = predicate_accepts(pred, m);
        if (music_ok.failed()) return music_ok;
        if (music_ok.truthy()) token = word_token;
    }
    sup::my_reparse(c.parser, *c.r.lookahead, where, pred, token, markup);
    return std::nullopt;
}

Outcome reparse_word_arg(ActionContext& c, Value pred, Value v, bool words, std::uint16_t word_token, const Input& where) {
    std::optional<Value> variant = words ? sup::try_word_variants(pred, v) : sup::try_string_variants(pred, v);
    if (variant && variant->failed()) return *variant;
    if (variant) {
        sup::my_reparse(c.parser, *c.r.lookahead, where, pred, Value::is_list(*variant) && variant->is_pair() ? tok::SYMBOL_LIST : tok::SCM_ARG,
                        *variant);
        return std::nullopt;
    }
    Value m = sup::make_music_from_simple(c.parser, where, v);
    if (m.failed()) return m;
    Value ok = predicate_accepts(pred, m);
    if (ok.failed()) return ok;
    sup::my_reparse(c.parser, *c.r.lookahead, where, pred, ok.truthy() ? word_token : tok::SCM_ARG, v);
    return std::nullopt;
}

Outcome reparse_duration_arg(ActionContext& c, Value pred, Value d, const Input& where) {
    Value ok = predicate_accepts(pred, d);
    if (ok.failed()) return ok;
    std::uint16_t token = tok::SCM_ARG;
    if (ok.truthy()) {
        token = tok::DURATION_IDENTIFIER;
    } else {
        Value m = sup::make_music_from_simple(c.parser, where, d);
        if (m.failed()) return m;
        Value music_ok = predicate_accepts(pred, m);
        if (music_ok.failed()) return music_ok;
        if (music_ok.truthy()) token = tok::DURATION_ARG;
    }
    sup::my_reparse(c.parser, *c.r.lookahead, where, pred, token, d);
    return std::nullopt;
}

// The kind an unsigned number is re-read as; none when the predicate
// takes it in no form.
std::optional<std::pair<std::uint16_t, Value>> unsigned_reading(ActionContext& c, Value pred, Value n,
                                                                const Input& where, Value& failed) {
    Value ok = predicate_accepts(pred, n);
    if (ok.failed()) return failed = ok, std::nullopt;
    if (ok.truthy()) return std::pair{tok::REAL, n};
    Value list = Value::list({n});
    ok = predicate_accepts(pred, list);
    if (ok.failed()) return failed = ok, std::nullopt;
    if (ok.truthy()) return std::pair{tok::SYMBOL_LIST, list};
    if (std::optional<Value> d = duration_of(n)) {
        ok = predicate_accepts(pred, *d);
        if (ok.failed()) return failed = ok, std::nullopt;
        if (ok.truthy()) return std::pair{tok::DURATION_IDENTIFIER, *d};
        Value m = sup::make_music_from_simple(c.parser, where, *d);
        if (m.failed()) return failed = m, std::nullopt;
        ok = predicate_accepts(pred, m);
        if (ok.failed()) return failed = ok, std::nullopt;
        if (ok.truthy()) return std::pair{tok::DURATION_ARG, *d};
    }
    return std::nullopt;
}

Outcome reparse_unsigned_arg(ActionContext& c, Value pred, Value n, const Input& where) {
    Value failed = val::kUnspecified;
    auto reading = unsigned_reading(c, pred, n, where, failed);
    if (failed.failed()) return failed;
    if (reading) sup::my_reparse(c.parser, *c.r.lookahead, where, pred, reading->first, reading->second);
    else sup::my_reparse(c.parser, *c.r.lookahead, where, pred, tok::SCM_ARG, n);
    return std::nullopt;
}

// A negative number for a mandatory argument.
Outcome reparse_negative_unsigned(ActionContext& c, Value pred, Value n, const Input& where) {
    Value negated = num::negate(n);
    Value ok = predicate_accepts(pred, negated);
    if (ok.failed()) return ok;
    if (ok.truthy()) {
        sup::my_reparse(c.parser, *c.r.lookahead, where, pred, tok::REAL, negated);
        return std::nullopt;
    }
    Value finger = c.music("FingeringEvent", where);
    if (finger.failed()) return finger;
    prob::as_music(finger)->set_property(KESTRUN_SYM("digit"), n);
    ok = predicate_accepts(pred, finger);
    if (ok.failed()) return ok;
    sup::my_reparse(c.parser, *c.r.lookahead, where, pred, tok::SCM_ARG, ok.truthy() ? finger : n);
    return std::nullopt;
}

// A re-read value checked against the predicate that asked for it.
Outcome checked_reparsed(ActionContext& c, Value args, Value pred, Value v, const Input& where, bool note) {
    if (note) {
        Value ok = predicate_accepts(pred, v);
        if (ok.failed()) return ok;
        if (!ok.truthy()) {
            Value m = sup::make_music_from_simple(c.parser, where, v);
            if (m.failed()) return m;
            return sup::check_scheme_arg(c.parser, where, m, args, pred, v);
        }
    }
    return sup::check_scheme_arg(c.parser, where, v, args, pred);
}

// An optional argument followed by a mandatory one: taken when the
// predicate accepts it, else skipped with the value backed up.
Outcome backup_or_take(ActionContext& c, Value def, Value pred, Value args, Value v, std::uint16_t backup_token,
                       Value backup_value, const Input& where) {
    Value ok = predicate_accepts(pred, v);
    if (ok.failed()) return ok;
    if (ok.truthy()) return cons(v, args);
    Value skipped = skip_optional_arg(c, def, args, where);
    sup::my_backup(c.parser, *c.r.lookahead, backup_token, backup_value, where);
    return skipped;
}

Outcome skip_and_backup(ActionContext& c, Value def, Value args, std::uint16_t token, Value value, const Input& where) {
    Value skipped = skip_optional_arg(c, def, args, where);
    sup::my_backup(c.parser, *c.r.lookahead, token, value, where);
    return skipped;
}

// Rules 275 to 289: "optional?" "scheme?" FunctionArgListBackup X.
Outcome optional_before_mandatory(ActionContext& c, std::uint32_t rule) {
    Value def = c.v(1);
    Value pred = c.v(2);
    Value args = c.v(3);
    Input where = c.loc(4);
    Value x = c.v(4);
    switch (rule) {
    case 275: return backup_or_take(c, def, pred, args, x, tok::SCM_ARG, x, where);
    case 276: return backup_or_take(c, def, pred, args, x, tok::EVENT_IDENTIFIER, x, where);
    case 279: return backup_or_take(c, def, pred, args, x, tok::SCM_IDENTIFIER, x, where);
    case 282: return backup_or_take(c, def, pred, args, x, tok::NUMBER_IDENTIFIER, x, where);
    case 277:
    case 278: {
        std::uint16_t token = rule == 277 ? tok::PITCH_IDENTIFIER : tok::TONICNAME_PITCH;
        Value m = sup::make_music_from_simple(c.parser, where, x);
        if (m.failed()) return m;
        Value ok = predicate_accepts(pred, m);
        if (ok.failed()) return ok;
        if (ok.truthy()) {
            sup::my_reparse(c.parser, *c.r.lookahead, where, pred, token, x);
            return args;
        }
        return backup_or_take(c, def, pred, args, x, token, x, where);
    }
    case 280: {
        Value failed = val::kUnspecified;
        auto reading = unsigned_reading(c, pred, x, where, failed);
        if (failed.failed()) return failed;
        if (reading) {
            sup::my_reparse(c.parser, *c.r.lookahead, where, pred, reading->first, reading->second);
            return args;
        }
        return skip_and_backup(c, def, args, tok::UNSIGNED, x, where);
    }
    case 281: {
        Value ok = predicate_accepts(pred, x);
        if (ok.failed()) return ok;
        if (ok.truthy()) {
            sup::my_reparse(c.parser, *c.r.lookahead, where, pred, tok::REAL, x);
            return args;
        }
        return skip_and_backup(c, def, args, tok::REAL, x, where);
    }
    case 283: {
        Value n = c.v(5);
        where = c.loc(5);
        Value negated = num::negate(n);
        Value ok = predicate_accepts(pred, negated);
        if (ok.failed()) return ok;
        if (ok.truthy()) {
            sup::my_reparse(c.parser, *c.r.lookahead, where, pred, tok::REAL, negated);
            return args;
        }
        Value finger = c.music("FingeringEvent", where);
        if (finger.failed()) return finger;
        prob::as_music(finger)->set_property(KESTRUN_SYM("digit"), n);
        ok = predicate_accepts(pred, finger);
        if (ok.failed()) return ok;
        if (ok.truthy()) return cons(finger, args);
        Value skipped = skip_optional_arg(c, def, args, where);
        lexer::VdLexer& lx = c.lx;
        driver::Lookahead& la = *c.r.lookahead;
        if (la.present) lx.push_extra_token(la.location, la.token, la.value);
        lx.push_extra_token(where, tok::UNSIGNED, n);
        lx.push_extra_token(c.loc(4), tok::CHAR_MINUS, val::kUnspecified);
        lx.push_extra_token(where, tok::BACKUP, val::kUnspecified);
        la.present = false;
        return skipped;
    }
    case 284: {
        Value negated = num::negate(c.v(5));
        where = c.loc(5);
        Value ok = predicate_accepts(pred, negated);
        if (ok.failed()) return ok;
        if (ok.truthy()) {
            sup::my_reparse(c.parser, *c.r.lookahead, where, pred, tok::REAL, negated);
            return args;
        }
        return skip_and_backup(c, def, args, tok::REAL, negated, where);
    }
    case 285: {
        Value negated = num::negate(c.v(5));
        return backup_or_take(c, def, pred, args, negated, tok::NUMBER_IDENTIFIER, negated, c.loc(5));
    }
    case 286: {
        Value ok = predicate_accepts(pred, x);
        if (ok.failed()) return ok;
        if (ok.truthy()) {
            sup::my_reparse(c.parser, *c.r.lookahead, where, pred, tok::DURATION_IDENTIFIER, x);
            return args;
        }
        Value m = sup::make_music_from_simple(c.parser, where, x);
        if (m.failed()) return m;
        ok = predicate_accepts(pred, m);
        if (ok.failed()) return ok;
        if (ok.truthy()) {
            sup::my_reparse(c.parser, *c.r.lookahead, where, pred, tok::DURATION_ARG, x);
            return args;
        }
        return skip_and_backup(c, def, args, tok::DURATION_IDENTIFIER, x, where);
    }
    case 287:
    case 288:
    case 289: {
        std::optional<Value> variant = rule == 289 ? sup::try_word_variants(pred, x) : sup::try_string_variants(pred, x);
        if (variant && variant->failed()) return *variant;
        if (variant) {
            if (variant->is_pair()) {
                sup::my_reparse(c.parser, *c.r.lookahead, where, pred, tok::SYMBOL_LIST, *variant);
                return args;
            }
            return cons(*variant, args);
        }
        return skip_and_backup(c, def, args, rule == 287 ? tok::SCM_IDENTIFIER : tok::STRING, x, where);
    }
    default: return std::nullopt;
    }
}

// Rules 266 to 273 and 319 to 328: a written argument whose token is read
// again under the kind its predicate asks for.
Outcome reparse_trigger(ActionContext& c, Value pred, std::uint32_t kind_rule, Value x, const Input& where, bool optional) {
    switch (kind_rule) {
    case 0: return reparse_word_arg(c, pred, x, false, tok::LYRIC_ELEMENT, where); // SCM_IDENTIFIER
    case 1: return reparse_pitch_arg(c, pred, x, tok::PITCH_IDENTIFIER, where);
    case 2: return reparse_pitch_arg(c, pred, x, tok::TONICNAME_PITCH, where);
    case 3: return reparse_word_arg(c, pred, x, false, tok::STRING, where);
    case 4: return reparse_word_arg(c, pred, x, true, tok::SYMBOL, where);
    case 5: return reparse_markup_arg(c, pred, x, optional ? tok::STRING : tok::LYRIC_ELEMENT, where);
    case 6: return reparse_unsigned_arg(c, pred, x, where);
    case 7: return reparse_duration_arg(c, pred, x, where);
    default: return std::nullopt;
    }
}

// ---- property paths ----

bool is_grob_name(Value path) {
    if (!path.is_pair()) return false;
    Value p = sup::vd_variable("is-grob?");
    if (!Value::is_procedure(p)) return false;
    Value r = sup::call(p, {car(path)});
    if (r.failed()) {
        err::set_pending(val::kFalse, val::kNil);
        return false;
    }
    return r == val::kTrue;
}

std::size_t length_of(Value list) { return Value::list_len(list).second; }

} // namespace

Outcome group_two(ActionContext& c, std::uint32_t rule) {
    VdParser& p = c.parser;
    lexer::VdLexer& lx = c.lx;
    switch (rule) {
    case 206: return mod_from_argument(c, c.v(2), c.loc(2));
    case 209: {
        std::vector<Value> lists;
        for (Value l = c.v(1); l.is_pair(); l = cdr(l)) lists.insert(lists.begin(), car(l));
        Value out = val::kNil;
        for (std::size_t i = lists.size(); i-- > 0;) {
            Value appended = sup::list_append(lists[i], out);
            if (appended.failed()) return appended;
            out = appended;
        }
        return out;
    }
    case 210: return val::kNil;
    case 211: {
        context_def::ContextMod* m = context_def::as_context_mod(c.v(2));
        if (m == nullptr) return c.v(1);
        return cons(m->get_mods(), c.v(1));
    }
    case 212: return context_def::ContextMod::make()->self;
    case 213: {
        context_def::ContextMod* m = context_def::as_context_mod(c.v(1));
        if (m != nullptr && c.v(2) != val::kUndefined) m->add_context_mod(c.v(2));
        return c.v(1);
    }
    case 214: {
        Outcome mods = mod_from_argument(c, c.v(2), c.loc(2));
        if (mods->failed()) return mods;
        context_def::ContextMod* m = context_def::as_context_mod(c.v(1));
        if (m != nullptr) m->add_context_mods(context_def::as_context_mod(*mods)->get_mods());
        return c.v(1);
    }
    case 215:
    case 216:
        return sup::start_make_syntax(sup::syntax_constructor(rule == 215 ? "context-find-or-create" : "context-create"),
                                      Value::list({c.v(2), c.v(3), c.v(4)}));
    case 217: return Value::list({cons(c.v(3), c.v(2))});
    case 218: return cons(cons(c.v(4), c.v(3)), c.v(1));
    case 223: return c.syntax("lyric-combine", c.here(), {c.v(2), val::kNil, c.v(3)});
    case 224: return c.syntax("lyric-combine", c.here(), {c.v(4), c.v(2), c.v(5)});
    case 228: {
        Input span(c.loc(1).source, c.loc(1).start, c.loc(2).end);
        Value m = sup::finish_make_syntax(p, c.v(1), span, {c.v(2)});
        if (m.failed()) return m;
        Value lyrics = sup::list_reverse(c.v(3));
        if (lyrics.failed()) return lyrics;
        return c.syntax("add-lyrics", c.here(), {m, lyrics});
    }
    case 229:
    case 230: return sup::finish_make_syntax(p, c.v(1), c.here(), {c.v(2)});
    case 233: {
        Value lyrics = sup::list_reverse(c.v(2));
        if (lyrics.failed()) return lyrics;
        return c.syntax("add-lyrics", c.here(), {c.v(1), lyrics});
    }
    case 240:
    case 241: {
        Value rest = sup::list_reverse(c.v(3));
        if (rest.failed()) return rest;
        return sup::list_append(c.v(1), rest);
    }
    case 243:
    case 244: return sup::list_append(c.v(3), c.v(1));
    case 246: {
        std::optional<Value> keys = sup::make_reverse_key_list(c.v(1));
        if (keys && keys->failed()) return *keys;
        if (keys) return *keys;
        c.error_at(c.loc(1), "not a key");
        return val::kNil;
    }
    case 247: return val::intern(val::string_view_of(c.v(1)));
    case 249: {
        std::optional<Value> variant = sup::try_word_variants(sup::vd_variable("key-list?"), c.v(1));
        if (variant && variant->failed()) return *variant;
        if (!variant) {
            c.error_at(c.loc(1), "not a key");
            return val::kNil;
        }
        if (Value::is_list(*variant)) return sup::list_reverse(*variant);
        return Value::list({*variant});
    }
    case 250: return Value::list({c.v(1)});
    case 252:
    case 256:
    case 257: return sup::check_scheme_arg(p, c.loc(4), c.v(4), c.v(3), c.v(2));
    case 253: {
        Value n = c.v(5);
        Value negated = num::negate(n);
        Value ok = predicate_accepts(c.v(2), negated);
        if (ok.failed()) return ok;
        if (ok.truthy()) return cons(negated, c.v(3));
        Value finger = c.music("FingeringEvent", c.loc(5));
        if (finger.failed()) return finger;
        prob::as_music(finger)->set_property(KESTRUN_SYM("digit"), n);
        return sup::check_scheme_arg(p, c.loc(5), finger, c.v(3), c.v(2), negated);
    }
    case 254:
    case 255: return sup::check_scheme_arg(p, c.loc(5), num::negate(c.v(5)), c.v(3), c.v(2));
    case 258:
    case 290:
    case 314: return checked_reparsed(c, c.v(1), c.v(2), c.v(3), c.loc(3), true);
    case 259:
    case 260:
    case 261:
    case 262:
    case 263:
    case 264:
    case 291:
    case 292:
    case 293:
    case 294:
    case 312:
    case 313:
    case 315:
    case 316:
    case 317:
    case 318: return checked_reparsed(c, c.v(1), c.v(2), c.v(3), c.loc(3), false);
    case 265: {
        Value factor = c.v(3);
        std::optional<Value> multiplier;
        if (factor != val::kUndefined) multiplier = factor;
        std::int32_t dots = c.v(2).is_fixnum() ? static_cast<std::int32_t>(c.v(2).fixnum_value()) : 0;
        std::optional<duration::Duration> d = sup::make_duration(c.v(1), dots, multiplier);
        if (!d) return err::misc("virudaza-parser", "reparsed rhythm without a duration", {});
        p.default_duration = *d;
        Value m = sup::make_music_from_simple(p, c.loc(1), duration::Duration::to_value(*d));
        if (m.failed()) return m;
        if (prob::as_music(m) == nullptr) return err::misc("virudaza-parser", "reparsed rhythm is not music", {});
        if (c.v(4).is_pair()) {
            Value written = sup::list_reverse(c.v(4));
            if (written.failed()) return written;
            prob::as_music(m)->set_property(KESTRUN_SYM("articulations"), written);
        }
        return m;
    }
    case 266:
    case 267:
    case 268:
    case 269:
    case 270:
    case 271:
    case 272:
    case 273: {
        Outcome o = reparse_trigger(c, c.v(2), rule - 266, c.v(4), c.loc(4), true);
        if (o && o->failed()) return o;
        return c.v(3);
    }
    case 275:
    case 276:
    case 277:
    case 278:
    case 279:
    case 280:
    case 281:
    case 282:
    case 283:
    case 284:
    case 285:
    case 286:
    case 287:
    case 288:
    case 289: return optional_before_mandatory(c, rule);
    case 296:
    case 330: return skip_optional_arg(c, c.v(1), c.v(3), c.loc(4));
    case 298:
    case 333: return skip_optional_arg(c, c.v(1), c.v(3), c.loc(3));
    case 299:
    case 300:
    case 303:
    case 304: return c.v(2);
    case 301:
    case 302:
    case 305:
    case 306: return c.v(3);
    case 307: return val::kNil;
    case 308:
    case 309:
    case 310: return sup::check_scheme_arg(p, c.loc(3), c.v(3), c.v(2), c.v(1));
    case 311: return sup::check_scheme_arg(p, c.loc(4), num::negate(c.v(4)), c.v(2), c.v(1));
    case 319:
    case 320:
    case 321:
    case 322:
    case 323:
    case 324:
    case 325:
    case 326: {
        Outcome o = reparse_trigger(c, c.v(1), rule - 319, c.v(3), c.loc(3), false);
        if (o && o->failed()) return o;
        return c.v(2);
    }
    case 327: {
        Outcome o = reparse_negative_unsigned(c, c.v(1), c.v(4), c.loc(4));
        if (o && o->failed()) return o;
        return c.v(2);
    }
    case 328:
        sup::my_reparse(p, *c.r.lookahead, c.loc(4), c.v(1), tok::REAL, num::negate(c.v(4)));
        return c.v(2);
    case 334: return c.syntax("music-function", c.here(), {c.v(1), c.v(2)});
    case 335: return val::kNil;
    case 336: return c.v(2);
    case 337:
        lx.push_lyric_state();
        return val::kUnspecified;
    case 338:
        lx.pop_state();
        return c.v(2);
    case 340: {
        Value m = c.v(2);
        if (c.v(1) == music_sym("chords")) {
            m = c.syntax("unrelativable-music", c.here(), {m});
            if (m.failed()) return m;
        }
        lx.pop_state();
        return m;
    }
    case 341: {
        Value m = c.v(3);
        if (c.v(1) == music_sym("ChordNames")) {
            m = c.syntax("unrelativable-music", c.here(), {m});
            if (m.failed()) return m;
        }
        lx.pop_state();
        return c.syntax("context-create", c.here(), {c.v(1), val::kNil, c.v(2), m});
    }
    case 342:
        lx.push_note_state();
        return music_sym("notes");
    case 343:
    case 347:
        lx.push_drum_state();
        return music_sym(rule == 343 ? "drums" : "DrumStaff");
    case 344:
    case 348:
        lx.push_figuredbass_state();
        return music_sym(rule == 344 ? "figures" : "FiguredBass");
    case 345:
    case 349: {
        Value modifiers = sup::lookup_scope_variable(p, "chordmodifiers");
        Value table = sup::call(sup::library_procedure("kscheme hash-table", "alist->hashq-table"), {modifiers});
        if (table.failed()) return table;
        lx.push_chord_state(table);
        return music_sym(rule == 345 ? "chords" : "ChordNames");
    }
    case 346:
    case 350:
        lx.push_lyric_state();
        return music_sym(rule == 346 ? "lyrics" : "Lyrics");
    case 351: return c.syntax("context-change", c.here(), {c.v(2), c.v(4)});
    case 352:
    case 376: return sup::list_reverse(c.v(1));
    case 353: return Value::list({music_sym("assign"), c.v(1), c.v(3)});
    case 354: return Value::list({music_sym("unset"), c.v(2)});
    case 355: {
        Value path = c.v(2);
        if (length_of(path) < 2) {
            c.error_at(c.loc(2), "bad grob property path");
            return val::kUndefined;
        }
        return cons(music_sym("push"), cons(car(path), cons(c.v(4), cdr(path))));
    }
    case 356: return cons(music_sym("pop"), c.v(2));
    case 357: return c.v(3);
    case 358: {
        Value path = c.v(1);
        if (path == val::kNil || (path.is_pair() && car(path) == val::kNil)) {
            sup::my_backup(p, *c.r.lookahead, tok::SCM_ARG, path, c.loc(1));
        } else {
            Value written = sup::list_reverse(path);
            if (written.failed()) return written;
            sup::my_backup(p, *c.r.lookahead, tok::SYMBOL_LIST, written, c.loc(1));
        }
        return c.v(1);
    }
    case 360:
    case 361: return sup::list_append(c.v(5), c.v(3));
    case 362: {
        Value joined = sup::list_append(c.v(4), c.v(3));
        if (joined.failed()) return joined;
        Value written = sup::list_reverse(joined);
        if (written.failed()) return written;
        sup::property_path_dot_warning(c.loc(4), written);
        return joined;
    }
    case 363: return music_sym("consists");
    case 364: return music_sym("remove");
    case 365: return music_sym("accepts");
    case 366: return music_sym("default-child");
    case 367: return music_sym("denies");
    case 368: return music_sym("alias");
    case 369: return music_sym("translator-type");
    case 370: return music_sym("description");
    case 371: return music_sym("context-name");
    case 373:
    case 374: return Value::list({c.v(1), c.v(2)});
    case 375: {
        Value v = c.v(2);
        if (val::is_string(v)) return Value::list({c.v(1), v});
        if (c.v(1) == music_sym("consists") || c.v(1) == music_sym("remove")) return Value::list({c.v(1), v});
        c.error_at(c.loc(2), "only \\consists and \\remove take non-string argument.");
        return val::kUndefined;
    }
    case 377:
    case 378: {
        Value path = c.v(1);
        if (is_grob_name(path)) path = cons(music_sym("Bottom"), path);
        if (rule == 377) {
            if (length_of(path) < 3) {
                c.error_at(c.loc(1), "bad grob property path");
                return val::kUndefined;
            }
            return path;
        }
        if (length_of(path) != 2 || !c.v(2).is_pair()) {
            c.error_at(c.loc(1), "bad grob property path");
            return val::kUndefined;
        }
        Value joined = sup::list_append(path, c.v(2));
        if (joined.failed()) return joined;
        sup::property_path_dot_warning(c.loc(2), joined);
        return joined;
    }
    case 379: {
        Value path = sup::list_reverse(c.v(1));
        if (path.failed()) return path;
        std::size_t n = length_of(path);
        if (n == 1) return Value::list({music_sym("Bottom"), car(path)});
        if (n == 2) return path;
        c.error_at(c.loc(1), "bad context property path");
        return val::kUndefined;
    }
    case 380: {
        Value path = sup::list_reverse(c.v(1));
        if (path.failed()) return path;
        driver::Lookahead& la = *c.r.lookahead;
        if (la.present) lx.push_extra_token(la.location, la.token, la.value);
        la.present = false;
        if (path.is_pair() && !is_grob_name(path)) {
            lx.push_extra_token(c.loc(1), tok::SCM_IDENTIFIER, cdr(path));
            return car(path);
        }
        lx.push_extra_token(c.loc(1), tok::SCM_IDENTIFIER, path);
        return music_sym("Bottom");
    }
    case 381: {
        Value path = c.v(2);
        if (path == val::kUndefined) return c.syntax("unspecified-music", c.here(), {});
        return c.syntax("property-override", c.here(), {car(path), cdr(path), c.v(4)});
    }
    case 382: return c.syntax("property-revert", c.here(), {c.v(2), c.v(3)});
    case 383:
    case 384: {
        Value path = c.v(2);
        if (path == val::kUndefined) return c.syntax("unspecified-music", c.here(), {});
        if (rule == 383) return c.syntax("property-set", c.here(), {car(path), car(cdr(path)), c.v(4)});
        return c.syntax("property-unset", c.here(), {car(path), car(cdr(path))});
    }
    case 391: {
        Value ok = sup::is_markup(c.v(1));
        if (ok.failed()) return ok;
        if (ok.truthy()) return c.v(1);
        c.error_at(c.loc(1), "markup expected");
        return Value::str("");
    }
    case 394: {
        if (val::is_string(c.v(1))) return c.v(1);
        c.error_at(c.loc(1), "simple string expected");
        return Value::str("");
    }
    default: return std::nullopt;
    }
}

} // namespace kestrun::parser::actions

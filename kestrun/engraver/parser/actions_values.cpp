// The actions of notes, rests, chords, pitches and durations; post events,
// scripts, lyrics and figured bass; setting values, numbers and markup
// (rules 395 to 616).

#include <vector>

#include "engraver/duration.hpp"
#include "engraver/output_def.hpp"
#include "engraver/parser/action_context.hpp"
#include "engraver/parser/tables.hpp"
#include "engraver/pitch.hpp"
#include "engraver/prob.hpp"
#include "engraver/rational.hpp"
#include "engraver/scm.hpp"
#include "engraver/score.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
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

Value symbol_of(std::string_view name) { return val::intern(name); }

prob::Prob* music_of(Value v) { return prob::as_music(v); }

void set_music_property(Value m, std::string_view property, Value v) {
    prob::as_music(m)->set_property(val::intern(property), v);
}

Value music_property(Value m, std::string_view property) { return prob::as_music(m)->get_property(val::intern(property)); }

Value duration_copy(const duration::Duration& d) { return duration::Duration::to_value(d); }

// The pitch moved by whole octaves in the default scale; 0 with an error.
Value shift_octaves(Value pitch_value, Value octaves) {
    pitch::Pitch* p = pitch::as_pitch(pitch_value);
    if (p == nullptr) return parser_misc_error("pitch expected: ~S", pitch_value);
    std::int64_t n = octaves.is_fixnum() ? octaves.fixnum_value() : 0;
    return p->transposed(pitch::Pitch(static_cast<std::int32_t>(n), 0, rational::Rational(0))).to_value();
}

Value origin_value(ActionContext& c) {
    return sup::effective_location(c.parser, c.here()).to_value();
}

// The text of a string token; wrong-type-arg otherwise.
std::optional<std::string> string_text(Value v, Value& error) {
    if (!val::is_string(v)) {
        error = err::wrong_type("from_scm<std::string>", 1, v);
        return std::nullopt;
    }
    return std::string(val::string_view_of(v));
}

Value add_numbers(Value a, Value b) { return num::add(a, b); }

// Whether a number is exact and not negative; 0 with an error pending.
Value exact_unsigned(Value v) {
    if (!num::is_number(v)) return val::kFalse;
    Value exact = sup::call(KESTRUN_CORE_BINDING("exact?"), {v});
    if (exact.failed() || !exact.truthy()) return exact;
    Value negative = sup::call(KESTRUN_CORE_BINDING("negative?"), {v});
    if (negative.failed()) return negative;
    return Value::boolean(!negative.truthy());
}

Outcome score_defaults(ActionContext& c, Value s_value) {
    score::Score* s = score::as_score(s_value);
    if (s == nullptr) return parser_misc_error("score expected: ~S", s_value);
    s->origin = c.here();
    if (s->defs.empty()) s->defs.push_back(sup::default_output_def(c.parser, "$defaultlayout", "layout"));
    return s_value;
}

// Composition of prefix markup commands with a markup.
Outcome compose(ActionContext& c, Value prefixes, Value item, const Input& where) {
    Value r = c.syntax("composed-markup-list", where, {prefixes, Value::list({item})});
    if (r.failed()) return r;
    if (!r.is_pair()) return err::wrong_type("car", 1, r);
    return car(r);
}

// A directed post event: the origin set and the direction when given.
Outcome directed(ActionContext& c, Value direction, Value event) {
    if (prob::Prob* m = music_of(event)) {
        m->set_spot(sup::effective_location(c.parser, c.here()));
        if (direction != val::kUndefined) m->set_property(symbol_of("direction"), direction);
    }
    return event;
}

} // namespace

Outcome group_three(ActionContext& c, std::uint32_t rule) {
    VdParser& p = c.parser;
    lexer::VdLexer& lx = c.lx;
    switch (rule) {
    // ---- setting values ----
    case 395: {
        if (!val::is_string(c.v(1))) return err::wrong_type("string->symbol", 1, c.v(1));
        return val::intern(val::string_view_of(c.v(1)));
    }
    case 396: {
        if (!sup::is_regular_identifier(c.v(1), false)) c.error_at(c.loc(1), "symbol expected");
        return val::intern(val::string_view_of(c.v(1)));
    }
    case 397: {
        std::optional<Value> v = sup::try_string_variants(KESTRUN_CORE_BINDING("symbol?"), c.v(1));
        if (v && v->failed()) return *v;
        if (v) return *v;
        c.error_at(c.loc(1), "symbol expected");
        return val::make_uninterned("undefined");
    }
    case 402: return num::negate(c.v(2));
    case 404:
    case 405: return sup::reverse_onto(c.v(1), c.v(3));

    // ---- notes, rests, chords ----
    case 406: {
        Value m = c.v(1);
        if (c.v(2).is_pair()) {
            if (music_of(m) == nullptr) return parser_misc_error("music expected: ~S", m);
            Value written = sup::list_reverse(c.v(2));
            if (written.failed()) return written;
            set_music_property(m, "articulations", written);
        }
        return m;
    }
    case 407:
    case 408: {
        Value written = sup::list_reverse(c.v(3));
        if (written.failed()) return written;
        return c.syntax(rule == 407 ? "repetition-chord" : "multi-measure-rest", c.here(), {c.v(2), written});
    }
    case 411: {
        Value chord = c.v(1);
        if (music_of(chord) == nullptr) return parser_misc_error("music expected: ~S", chord);
        duration::Duration* d = duration::as_duration(c.v(2));
        if (d == nullptr) return parser_misc_error("duration expected: ~S", c.v(2));
        Value shared = duration_copy(*d);
        Value elements = music_property(chord, "elements");
        for (Value l = elements; l.is_pair(); l = cdr(l)) {
            if (music_of(car(l)) == nullptr) return parser_misc_error("music expected: ~S", car(l));
            set_music_property(car(l), "duration", shared);
        }
        Value events = sup::list_reverse(c.v(3));
        if (events.failed()) return events;
        Value all = sup::list_append(elements, events);
        if (all.failed()) return all;
        set_music_property(chord, "elements", all);
        set_music_property(chord, "origin", origin_value(c));
        return chord;
    }
    case 412: {
        Value list = sup::reverse_music_list(p, c.here(), c.v(2), false, false);
        if (list.failed()) return list;
        return c.syntax("event-chord", c.here(), {list});
    }
    case 413: {
        Value figures = sup::list_reverse(c.v(2));
        if (figures.failed()) return figures;
        return c.syntax("event-chord", c.here(), {figures});
    }
    case 414: return val::kNil;
    case 415: return music_of(c.v(2)) != nullptr ? cons(c.v(2), c.v(1)) : c.v(1);
    case 416: {
        Value m = c.music("NoteEvent", c.here());
        if (m.failed()) return m;
        set_music_property(m, "pitch", c.v(1));
        if (c.v(3) == val::kTrue) {
            set_music_property(m, "cautionary", val::kTrue);
            set_music_property(m, "force-accidental", val::kTrue);
        } else if (c.v(2) == val::kTrue) {
            set_music_property(m, "force-accidental", val::kTrue);
        }
        if (c.v(5).is_pair()) {
            Value written = sup::list_reverse(c.v(5));
            if (written.failed()) return written;
            set_music_property(m, "articulations", written);
        }
        if (num::is_number(c.v(4))) set_music_property(m, "absolute-octave", num::sub(c.v(4), Value::fixnum(1)));
        return m;
    }
    case 417: {
        Value m = c.music("NoteEvent", c.here());
        if (m.failed()) return m;
        set_music_property(m, "drum-type", c.v(1));
        if (c.v(2).is_pair()) {
            Value written = sup::list_reverse(c.v(2));
            if (written.failed()) return written;
            set_music_property(m, "articulations", written);
        }
        return m;
    }
    case 418: {
        Value v = c.v(1);
        prob::Prob* m = music_of(v);
        if (m == nullptr || m->is_mus_type("post-event")) return v;
        while (m != nullptr && m->is_mus_type("music-wrapper-music")) {
            Value inner = m->get_property(symbol_of("element"));
            if (music_of(inner) == nullptr) break;
            v = inner;
            m = music_of(v);
        }
        if (m != nullptr && m->is_mus_type("rhythmic-event")) return v;
        c.error_at(c.here(), "not a rhythmic event");
        return val::kUnspecified;
    }
    case 443: return val::kNil;
    case 444: return c.v(2);
    case 445: return Value::fixnum(0);
    case 448: return c.v(1) == Value::fixnum(0) ? val::kUndefined : c.v(1);
    case 449: return Value::fixnum(1);
    case 450: return add_numbers(c.v(1), Value::fixnum(1));
    case 451: return Value::fixnum(-1);
    case 452: return num::sub(c.v(1), Value::fixnum(1));
    case 453:
    case 454:
    case 456:
        if (c.v(2) == Value::fixnum(0)) return c.v(1);
        return shift_octaves(c.v(1), c.v(2));
    case 474: return val::kUndefined;
    case 475: {
        duration::Duration* d = duration::as_duration(c.v(1));
        if (d == nullptr) return parser_misc_error("duration expected: ~S", c.v(1));
        p.default_duration = *d;
        return c.v(1);
    }
    case 476: return c.v(1) == val::kUndefined ? duration_copy(p.default_duration) : c.v(1);
    case 477: {
        std::int32_t dots = c.v(2).is_fixnum() ? static_cast<std::int32_t>(c.v(2).fixnum_value()) : 0;
        std::optional<duration::Duration> d = sup::make_duration(c.v(1), dots, std::nullopt);
        if (!d) {
            c.error_at(c.loc(1), "not a duration");
            return duration_copy(duration::Duration(0, 0));
        }
        return duration_copy(*d);
    }
    case 478: {
        std::int32_t dots = c.v(2).is_fixnum() ? static_cast<std::int32_t>(c.v(2).fixnum_value()) : 0;
        std::optional<duration::Duration> d = sup::make_duration(c.v(1), dots, std::nullopt);
        return d ? duration_copy(*d) : val::kUndefined;
    }
    case 479: {
        std::optional<Value> factor;
        if (c.v(2) != val::kUndefined) factor = c.v(2);
        std::optional<duration::Duration> d = sup::make_duration(c.v(1), 0, factor);
        return d ? duration_copy(*d) : val::kUndefined;
    }
    case 480: return Value::fixnum(0);
    case 481: return add_numbers(c.v(1), Value::fixnum(1));
    case 484: return val::kUndefined;
    case 485: return c.v(1) == val::kUndefined ? c.v(3) : num::mul(c.v(1), c.v(3));
    case 486: {
        Value frac = c.v(3);
        if (!frac.is_pair()) return err::wrong_type("car", 1, frac);
        Value q = num::div(car(frac), cdr(frac));
        if (q.failed()) return q;
        return c.v(1) == val::kUndefined ? q : num::mul(c.v(1), q);
    }
    case 487: {
        Value ok = sup::call_vd("scale?", {c.v(3)});
        if (ok.failed()) return ok;
        if (!ok.truthy()) {
            c.error_at(c.loc(3), "not a multiplier");
            return c.v(1);
        }
        Value f = sup::call_vd("scale->factor", {c.v(3)});
        if (f.failed()) return f;
        return c.v(1) == val::kUndefined ? f : num::mul(c.v(1), f);
    }
    case 508: return val::kFalse;
    case 509: return val::kTrue;
    case 510: {
        if (!lx.is_note_state()) c.error_at(c.loc(1), "have to be in Note mode for notes");
        Value pitch_value = c.v(1);
        Value check = c.v(4);
        Value duration = c.v(5);
        Value stray = c.v(6);
        if (stray != val::kUndefined) {
            c.error_at(c.loc(6), duration == val::kUndefined ? "badly placed octave marks"
                                                              : "octave marks must precede duration");
            if (num::is_number(check)) {
                check = add_numbers(check, stray);
            } else {
                pitch_value = shift_octaves(c.v(1), stray);
                if (pitch_value.failed()) return pitch_value;
            }
        }
        if (c.v(2) == val::kUndefined && c.v(3) == val::kUndefined && duration == val::kUndefined &&
            !num::is_number(check) && c.v(7) == val::kFalse && !c.v(8).is_pair())
            return c.v(1);
        Value m = c.music(c.v(7) != val::kFalse ? "RestEvent" : "NoteEvent", c.here());
        if (m.failed()) return m;
        set_music_property(m, "pitch", pitch_value);
        set_music_property(m, "duration", duration == val::kUndefined ? duration_copy(p.default_duration) : duration);
        if (num::is_number(check)) {
            Value octave = num::is_exact_integer(check) ? num::sub(check, Value::fixnum(1)) : Value::fixnum(-1);
            set_music_property(m, "absolute-octave", octave);
        }
        if (c.v(3) == val::kTrue) set_music_property(m, "cautionary", val::kTrue);
        if (c.v(2) == val::kTrue || c.v(3) == val::kTrue) set_music_property(m, "force-accidental", val::kTrue);
        if (c.v(8).is_pair()) {
            Value written = sup::list_reverse(c.v(8));
            if (written.failed()) return written;
            set_music_property(m, "articulations", written);
        }
        return m;
    }
    case 511: {
        if (!lx.is_chord_state()) c.error_at(c.loc(1), "have to be in Chord mode for chords");
        Value chord = c.v(1);
        if (c.v(2).is_pair()) {
            if (pitch::as_pitch(chord) != nullptr) {
                chord = sup::make_chord_elements(p, c.loc(1), chord, duration_copy(p.default_duration), val::kNil);
                if (chord.failed()) return chord;
            }
            Value events = sup::list_reverse(c.v(2));
            if (events.failed()) return events;
            Value all = sup::list_append(chord, events);
            if (all.failed()) return all;
            return c.syntax("event-chord", c.loc(1), {all});
        }
        if (pitch::as_pitch(chord) != nullptr) return chord;
        return c.syntax("event-chord", c.loc(1), {chord});
    }
    case 512: {
        Value m = c.music("NoteEvent", c.here());
        if (m.failed()) return m;
        set_music_property(m, "duration", c.v(2));
        set_music_property(m, "drum-type", c.v(1));
        return m;
    }
    case 513: {
        Value error = val::kUnspecified;
        std::optional<std::string> text = string_text(c.v(1), error);
        if (!text) return error;
        Value m = c.music(*text == "s" ? "SkipEvent" : "RestEvent", c.here());
        if (m.failed()) return m;
        set_music_property(m, "duration", c.v(2));
        return m;
    }
    case 519: {
        if (c.v(2) == val::kUndefined) return c.v(1);
        return sup::make_chord_elements(p, c.here(), c.v(1), c.v(2), val::kNil);
    }
    case 520: {
        Value items = sup::list_reverse(c.v(4));
        if (items.failed()) return items;
        return sup::make_chord_elements(p, c.here(), c.v(1), c.v(2), cons(c.v(3), items));
    }
    case 521: return val::kNil;
    case 522: return cons(c.v(2), c.v(1));
    case 523: return symbol_of("chord-colon");
    case 524: return symbol_of("chord-caret");
    case 525: return Value::list({symbol_of("chord-slash"), c.v(2)});
    case 526: return Value::list({symbol_of("chord-bass"), c.v(2)});
    case 528: return sup::list_reverse(c.v(1));
    case 530: return Value::list({c.v(1)});
    case 531: return cons(c.v(3), c.v(1));
    case 532: return sup::make_chord_step(c.v(1), Value::fixnum(0));
    case 533: return sup::make_chord_step(c.v(1), num::make_ratio(1, 2));
    case 534: return sup::make_chord_step(c.v(1), num::make_ratio(-1, 2));
    case 557:
    case 559: return val::kUndefined;
    case 558:
    case 560: return Value::boolean(c.v(1) == val::kUndefined || c.v(1) == val::kFalse);

    // ---- post events ----
    case 423: return c.syntax("music-function", c.here(), {c.v(1), c.v(2)});
    case 424: return val::kNil;
    case 425: return sup::post_event_cons(c.v(2), c.v(1));
    case 427: {
        Value m = c.v(2);
        prob::Prob* e = music_of(m);
        if (e == nullptr) return parser_misc_error("music expected: ~S", m);
        if (!e->is_mus_type("post-event")) {
            c.error_at(c.loc(2), "post-event expected");
            return val::kUnspecified;
        }
        return directed(c, c.v(1), m);
    }
    case 428:
    case 429: {
        if (!lx.is_lyric_state()) c.error_at(c.loc(1), "have to be in Lyric mode for lyrics");
        return c.music(rule == 428 ? "HyphenEvent" : "ExtenderEvent", c.here());
    }
    case 430:
    case 431: return directed(c, c.v(1), c.v(2));
    case 432:
    case 433: {
        Value m = c.v(2);
        if (music_of(m) == nullptr) return parser_misc_error("music expected: ~S", m);
        return directed(c, Value::fixnum(rule == 432 ? 1 : -1), m);
    }
    case 435: {
        Value m = c.v(2);
        if (music_of(m) == nullptr) return parser_misc_error("music expected: ~S", m);
        music_of(m)->set_spot(sup::effective_location(p, c.here()));
        return m;
    }
    case 436: {
        Value m = c.music("StringNumberEvent", c.here());
        if (m.failed()) return m;
        set_music_property(m, "string-number", c.v(1));
        return m;
    }
    case 439: {
        Value m = c.music("TremoloEvent", c.here());
        if (m.failed()) return m;
        set_music_property(m, "tremolo-type", c.v(1));
        return m;
    }
    case 442: {
        Value error = val::kUnspecified;
        std::optional<std::string> text = string_text(c.v(1), error);
        if (!text) return error;
        std::optional<Value> found = lx.lookup_identifier("dash" + *text);
        if (found) {
            prob::Prob* m = music_of(*found);
            if (m != nullptr && m->is_mus_type("post-event")) return m->clone_prob();
        }
        c.error_at(c.loc(1), "expecting post-event as script definition");
        return val::kUnspecified;
    }
    case 459:
    case 460:
    case 461: {
        Value m = c.music("TextScriptEvent", c.here());
        if (m.failed()) return m;
        set_music_property(m, "text", c.v(1));
        return m;
    }
    case 462: return c.syntax("create-script", c.loc(1), {c.v(1)});
    case 463: {
        Value m = c.music("FingeringEvent", c.here());
        if (m.failed()) return m;
        set_music_property(m, "digit", c.v(1));
        return m;
    }
    case 464: return Value::str("Hat");
    case 465: return Value::str("Plus");
    case 466: return Value::str("Dash");
    case 467: return Value::str("Bang");
    case 468: return Value::str("Larger");
    case 469: return Value::str("Dot");
    case 470: return Value::str("Underscore");
    case 471: return Value::fixnum(-1);
    case 472: return Value::fixnum(1);
    case 473: return val::kUndefined;
    case 488: return Value::fixnum(p.default_tremolo_type);
    case 489: {
        std::optional<duration::Duration> d = sup::make_duration(c.v(2), 0, std::nullopt);
        if (!d) {
            c.error_at(c.loc(2), "not a duration");
            return Value::fixnum(p.default_tremolo_type);
        }
        std::optional<std::int64_t> n = num::to_i64(c.v(2));
        p.default_tremolo_type = n && *n >= INT32_MIN && *n <= INT32_MAX ? static_cast<std::int32_t>(*n) : 0;
        return c.v(2);
    }

    // ---- figured bass ----
    case 494: {
        Value v = c.v(1);
        if (num::is_exact_integer(v)) {
            Value negative = sup::call(KESTRUN_CORE_BINDING("negative?"), {v});
            if (negative.failed()) return negative;
            if (negative.truthy()) {
                c.error_at(c.loc(1), "bass number expected");
                return Value::fixnum(0);
            }
            return v;
        }
        Value markup = sup::is_markup(v);
        if (markup.failed()) return markup;
        if (markup.truthy()) return v;
        c.error_at(c.loc(1), "bass number expected");
        return Value::fixnum(0);
    }
    case 495: return c.music("BassFigureEvent", c.here());
    case 496: {
        Value m = c.music("BassFigureEvent", c.here());
        if (m.failed()) return m;
        if (num::is_number(c.v(1))) {
            set_music_property(m, "figure", c.v(1));
        } else {
            Value markup = sup::is_markup(c.v(1));
            if (markup.failed()) return markup;
            if (markup.truthy()) set_music_property(m, "text", c.v(1));
        }
        return m;
    }
    case 497: {
        if (music_of(c.v(1)) == nullptr) return parser_misc_error("music expected: ~S", c.v(1));
        set_music_property(c.v(1), "bracket-stop", val::kTrue);
        return c.v(1);
    }
    case 498: {
        Value m = c.v(1);
        if (music_of(m) == nullptr) return parser_misc_error("music expected: ~S", m);
        if (num::is_number(music_property(m, "alteration"))) {
            music_of(m)->warning("Dropping surplus alteration symbols for bass figure.");
            return m;
        }
        Value error = val::kUnspecified;
        std::optional<std::string> text = string_text(c.v(2), error);
        if (!text) return error;
        rational::Rational alteration(0);
        bool bracket = false;
        for (char ch : *text) {
            if (ch == '+') alteration += rational::Rational(1, 2);
            else if (ch == '-') alteration -= rational::Rational(1, 2);
            else if (ch == '!') alteration = rational::Rational(0);
            else if (ch == '[') bracket = true;
        }
        set_music_property(m, "alteration", scm::from_rational(alteration));
        if (bracket) set_music_property(m, "alteration-bracket", val::kTrue);
        return m;
    }
    case 499: {
        if (music_of(c.v(1)) == nullptr) return parser_misc_error("music expected: ~S", c.v(1));
        music_of(c.v(1))->set_property(c.v(2), val::kTrue);
        return c.v(1);
    }
    case 500: return symbol_of("augmented");
    case 501: return symbol_of("no-continuation");
    case 502: return symbol_of("diminished");
    case 503: return symbol_of("augmented-slash");
    case 505: {
        if (music_of(c.v(2)) == nullptr) return parser_misc_error("music expected: ~S", c.v(2));
        set_music_property(c.v(2), "bracket-start", val::kTrue);
        return c.v(2);
    }
    case 506: return val::kNil;
    case 507: return cons(c.v(2), c.v(1));

    // ---- lyrics ----
    case 514:
        if (!lx.is_lyric_state()) c.error_at(c.loc(1), "markup outside of text script or \\lyricmode");
        return c.v(1);
    case 515: {
        if (!lx.is_lyric_state()) {
            Value error = val::kUnspecified;
            std::optional<std::string> text = string_text(c.v(1), error);
            if (!text) return error;
            c.error_at(c.loc(1), "not a note name: " + *text);
        }
        return c.v(1);
    }
    case 516:
        if (!lx.is_lyric_state()) c.error_at(c.loc(1), "string outside of text script or \\lyricmode");
        return c.v(1);
    case 518: {
        Value r = c.syntax("lyric-event", c.here(), {c.v(1), c.v(2)});
        if (r.failed()) return r;
        if (c.v(3).is_pair()) {
            if (music_of(r) == nullptr) return parser_misc_error("music expected: ~S", r);
            Value written = sup::list_reverse(c.v(3));
            if (written.failed()) return written;
            set_music_property(r, "articulations", written);
        }
        return r;
    }

    // ---- numbers ----
    case 536: return cons(c.v(1), c.v(3));
    case 537: return num::add(c.v(1), c.v(3));
    case 538: return num::sub(c.v(1), c.v(3));
    case 541: return num::mul(c.v(1), c.v(3));
    case 542: return num::div(c.v(1), c.v(3));
    case 543: return num::negate(c.v(2));
    case 547:
    case 550: return num::mul(c.v(1), c.v(2));
    case 552:
    case 553: {
        Value ok = exact_unsigned(c.v(1));
        if (ok.failed()) return ok;
        if (ok.truthy()) return c.v(1);
        c.error_at(c.loc(1), "not an exact unsigned number");
        return Value::fixnum(0);
    }
    case 555:
    case 556: {
        Value v = c.v(1);
        bool integer = num::is_integer(v);
        Value negative = integer ? sup::call(KESTRUN_CORE_BINDING("negative?"), {v}) : val::kTrue;
        if (negative.failed()) return negative;
        if (integer && !negative.truthy()) return v;
        c.error_at(c.loc(1), "not an unsigned integer");
        return Value::fixnum(0);
    }

    // ---- markup ----
    case 561:
    case 563:
        lx.push_markup_state();
        return rule == 561 ? val::kUnspecified : c.v(1);
    case 562:
        lx.pop_state();
        return c.v(3);
    case 564:
    case 565:
        lx.pop_state();
        return c.v(2);
    case 567: {
        Value r = c.syntax("partial-markup", c.loc(2), {c.v(2)});
        lx.pop_state();
        return r;
    }
    case 568: return Value::list({sup::vd_variable("line-markup"), c.v(1)});
    case 569:
    case 615: return compose(c, c.v(1), c.v(2), c.loc(2));
    case 571: {
        Value v = c.v(0);
        Input where = c.loc(0);
        std::uint16_t token = tok::MARKUP_IDENTIFIER;
        Value value = v;
        Value markup = sup::is_markup(v);
        if (markup.failed()) return markup;
        if (!markup.truthy()) {
            Value is_list = sup::call_vd("markup-list?", {v});
            if (is_list.failed()) return is_list;
            if (is_list.truthy()) {
                token = tok::MARKUPLIST_IDENTIFIER;
            } else if (v == val::kUnspecified) {
                token = tok::MARKUPLIST_IDENTIFIER;
                value = val::kNil;
            } else {
                c.error_at(where, "not a markup");
                value = Value::str("");
            }
        }
        sup::my_backup(p, *c.r.lookahead, token, value, where);
        return val::kUnspecified;
    }
    case 572: return c.v(1);
    case 576: return Value::list({c.v(1)});
    case 577:
    case 614: return c.v(2);
    case 578:
    case 588:
    case 611:
        lx.push_note_state();
        return val::kUnspecified;
    case 579: {
        Outcome s = score_defaults(c, c.v(4));
        if (s->failed()) return s;
        lx.pop_state();
        return Value::list({Value::list({sup::vd_variable("score-lines-markup-list"), c.v(4)})});
    }
    case 580: return c.syntax("composed-markup-list", c.loc(2), {c.v(1), c.v(2)});
    case 581: return sup::list_reverse(c.v(2));
    case 582: return val::kNil;
    case 583: return cons(c.v(2), c.v(1));
    case 584: return sup::call(sup::library_procedure("srfi srfi-1", "append-reverse"), {c.v(2), c.v(1)});
    case 585: {
        Value args = sup::list_reverse(c.v(2));
        if (args.failed()) return args;
        return cons(c.v(1), args);
    }
    case 586: return cons(c.v(3), c.v(2));
    case 587:
    case 590:
    case 591:
    case 592: {
        std::optional<Value> arg;
        if (c.v(3) != val::kUndefined) arg = c.v(3);
        return sup::check_scheme_arg(p, c.loc(3), arg, c.v(2), c.v(1));
    }
    case 589: {
        Value pred = c.v(1);
        Value a = c.v(5);
        Value ok = sup::call(pred, {a});
        if (ok.failed()) return ok;
        Value result;
        if (ok.truthy()) {
            result = cons(a, c.v(2));
        } else {
            Value m = sup::make_music_from_simple(p, c.loc(5), a);
            if (m.failed()) return m;
            Value music_ok = music_of(m) != nullptr ? sup::call(pred, {m}) : val::kFalse;
            if (music_ok.failed()) return music_ok;
            if (music_ok.truthy()) {
                result = cons(m, c.v(2));
                if (duration::Duration* d = duration::as_duration(a)) p.default_duration = *d;
            } else {
                std::optional<Value> arg;
                if (a != val::kUndefined) arg = a;
                result = sup::check_scheme_arg(p, c.loc(5), arg, c.v(2), pred);
                if (result.failed()) return result;
            }
        }
        lx.pop_state();
        return result;
    }
    case 593: return val::kNil;
    case 595: return cons(c.v(3), c.v(2));
    case 596: {
        Value args = sup::list_reverse(c.v(2));
        if (args.failed()) return args;
        return Value::list({cons(c.v(1), args)});
    }
    case 597: {
        Value args = sup::list_reverse(c.v(3));
        if (args.failed()) return args;
        return cons(cons(c.v(2), args), c.v(1));
    }
    case 598:
    case 599:
    case 600:
    case 601:
    case 602:
    case 603: return c.v(2);
    case 604: {
        Value args = sup::list_reverse(c.v(3));
        if (args.failed()) return args;
        return cons(c.v(1), args);
    }
    case 605: return Value::list({c.v(1)});
    case 606: return cons(c.v(2), c.v(1));
    case 612: {
        Outcome s = score_defaults(c, c.v(4));
        if (s->failed()) return s;
        lx.pop_state();
        return Value::list({sup::vd_variable("score-markup"), c.v(4)});
    }
    case 613: {
        Value args = sup::list_reverse(c.v(2));
        if (args.failed()) return args;
        return cons(c.v(1), args);
    }
    default: return std::nullopt;
    }
}

} // namespace kestrun::parser::actions

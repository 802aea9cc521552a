// Transposition of music by an interval and the relative-octave rule, with
// octave checks: the two walks over music objects that change pitches.

#include <cstdlib>

#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/number.hpp"
#include "scheme/stack.hpp"

namespace kestrun::prob {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;

Pitch relative_placement(const Pitch& written, const Pitch& previous) {
    const std::int64_t steps = previous.scale->step_count();
    const std::int64_t op = previous.octave;
    const std::int64_t np = previous.notename;
    const std::int64_t n = written.notename;
    const std::int64_t h = op * steps + np;
    const std::int64_t up = np > n ? op + 1 : op;
    const std::int64_t down = np < n ? op - 1 : op;
    const std::int64_t chosen = std::llabs(steps * up + n - h) < std::llabs(steps * down + n - h) ? up : down;
    Pitch out = previous;
    out.alteration = written.alteration;
    out.notename = written.notename;
    out.octave = scm::low32(chosen + written.octave + 1);
    return out;
}

std::optional<Pitch> Prob::to_relative_octave(const Pitch& start) {
    // Music nested deeper than the stack allows is an error, not a crash.
    if (kestrun_scheme::stack::host_stack_low()) {
        kestrun_scheme::eval::raise_stack_overflow();
        return std::nullopt;
    }
    Value callback = get_property(KESTRUN_SYM("to-relative-callback"));
    if (Value::is_procedure(callback)) {
        Value args[2] = {self, start.to_value()};
        Value r = kestrun_scheme::eval::apply(callback, args, 2);
        if (r.failed()) return std::nullopt;
        if (const Pitch* p = pitch::as_pitch(r)) return *p;
        scm::wrong_type_named("to-relative-callback", 0, r, "Pitch");
        return std::nullopt;
    }

    Pitch last = start;
    Value element = get_property(KESTRUN_SYM("element"));
    if (const Pitch* written = pitch::as_pitch(get_property(KESTRUN_SYM("pitch")))) {
        Pitch placed = relative_placement(*written, last);
        Value check = get_property(KESTRUN_SYM("absolute-octave"));
        if (kestrun_scheme::number::is_number(check)) {
            std::int32_t expected_octave = scm::low32(scm::to_i64_or_zero(check));
            if (expected_octave != placed.octave) {
                Pitch expected(expected_octave, placed.notename, placed.alteration);
                warn::warning("octave check failed; expected \"" + expected.to_string() + "\", found: \"" +
                              placed.to_string() + "\"");
                placed = expected;
            }
        }
        set_property(KESTRUN_SYM("pitch"), placed.to_value());
        last = placed;
    }
    if (Prob* inner = as_music(element)) {
        std::optional<Pitch> r = inner->to_relative_octave(last);
        if (!r) return std::nullopt;
        last = *r;
    }
    // Articulations are placed one after the other but do not move the
    // pitch that the music after them continues from.
    Pitch running = last;
    for (Value l = get_property(KESTRUN_SYM("articulations")); l.is_pair(); l = val::cdr(l)) {
        Prob* a = as_music(val::car(l));
        if (a == nullptr) continue;
        std::optional<Pitch> r = a->to_relative_octave(running);
        if (!r) return std::nullopt;
        running = *r;
    }
    for (Value l = get_property(KESTRUN_SYM("elements")); l.is_pair(); l = val::cdr(l)) {
        Prob* e = as_music(val::car(l));
        if (e == nullptr) continue;
        std::optional<Pitch> r = e->to_relative_octave(last);
        if (!r) return std::nullopt;
        last = *r;
    }
    return last;
}

void Prob::make_transposable() {
    for (Value l = immutable_properties; l.is_pair(); l = val::cdr(l)) {
        Value entry = val::car(l);
        if (!entry.is_pair()) continue;
        Value key = val::car(entry);
        Value value = val::cdr(entry);
        bool transposable = pitch::as_pitch(value) != nullptr ||
                            (key == KESTRUN_SYM("element") && as_music(value) != nullptr) ||
                            ((key == KESTRUN_SYM("elements") || key == KESTRUN_SYM("pitch-alist")) && value.is_pair());
        if (!transposable) continue;
        bool present = false;
        for (Value m = mutable_properties; m.is_pair() && !present; m = val::cdr(m))
            present = val::car(m).is_pair() && val::car(val::car(m)) == key;
        if (!present) mutable_properties = val::cons(val::cons(key, music_deep_copy(value)), mutable_properties);
    }
}

bool Prob::transpose(const Pitch& interval) {
    if (kestrun_scheme::stack::host_stack_low()) {
        kestrun_scheme::eval::raise_stack_overflow();
        return false;
    }
    if (!mutable_properties.is_pair()) return true;
    if (get_property(KESTRUN_SYM("untransposable")) == val::kTrue) return true;
    for (Value l = mutable_properties; l.is_pair(); l = val::cdr(l)) {
        Value entry = val::car(l);
        if (!entry.is_pair()) continue;
        Value key = val::car(entry);
        Value value = val::cdr(entry);
        if (const Pitch* p = pitch::as_pitch(value)) {
            Pitch t = p->transposed(interval);
            // A tonic names a step of the key, not a pitch in an octave.
            if (key == KESTRUN_SYM("tonic")) t = Pitch(-1, t.notename, t.alteration);
            val::pair_of(entry)->cdr = t.to_value();
        } else if (key == KESTRUN_SYM("element")) {
            if (Prob* inner = as_prob(value))
                if (!inner->transpose(interval)) return false;
        } else if ((key == KESTRUN_SYM("elements") || key == KESTRUN_SYM("articulations")) && value.is_pair()) {
            for (Value e = value; e.is_pair(); e = val::cdr(e))
                if (Prob* inner = as_prob(val::car(e)))
                    if (!inner->transpose(interval)) return false;
        } else if (key == KESTRUN_SYM("pitch-alist") && value.is_pair()) {
            Value t = transpose_key_alist(value, interval);
            if (t.failed()) return false;
            val::pair_of(entry)->cdr = t;
        }
    }
    return true;
}

Value transpose_key_alist(Value alist, const Pitch& interval) {
    std::vector<Value> entries;
    for (Value l = alist; l.is_pair(); l = val::cdr(l)) {
        Value entry = val::car(l);
        if (!entry.is_pair()) continue;
        Value key = val::car(entry);
        rational::Rational alteration = scm::to_rational(val::cdr(entry));
        Value new_key;
        Pitch t;
        if (key.is_pair()) {
            t = Pitch(scm::low32(scm::to_i64_or_zero(val::car(key))), scm::low32(scm::to_i64_or_zero(val::cdr(key))),
                      alteration)
                    .transposed(interval);
            new_key = val::cons(Value::integer(t.octave), Value::integer(t.notename));
        } else if (kestrun_scheme::number::is_number(key)) {
            t = Pitch(0, scm::low32(scm::to_i64_or_zero(key)), alteration).transposed(interval);
            new_key = Value::integer(t.notename);
        } else {
            continue;
        }
        Value new_alteration = scm::from_rational(t.alteration);
        if (new_alteration.failed()) return new_alteration;
        entries.push_back(val::cons(new_key, new_alteration));
    }
    return Value::list(entries.data(), entries.size());
}

} // namespace kestrun::prob

#include "engraver/pitch.hpp"

#include <cmath>
#include <limits>

#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/module.hpp"
#include "scheme/number.hpp"
#include "scheme/printer.hpp"

namespace kestrun::pitch {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;

namespace {

// Octave and step arithmetic is 32-bit and wraps; unsigned arithmetic makes
// the wrapping defined.
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v))); }
std::int32_t add32(std::int32_t a, std::int32_t b) { return wrap32(static_cast<std::int64_t>(a) + b); }
std::int32_t sub32(std::int32_t a, std::int32_t b) { return wrap32(static_cast<std::int64_t>(a) - b); }

std::int64_t floor_mod(std::int64_t a, std::int64_t n) { return ((a % n) + n) % n; }

std::int32_t saturate(double x) {
    if (std::isnan(x)) return 0;
    double f = std::floor(x);
    if (f >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (f <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(f);
}

std::int32_t rounded(const Rational& tones, std::int64_t per_tone) {
    Rational u = tones * Rational(per_tone) + Rational(1, 2);
    if (u.sign == 2) return std::numeric_limits<std::int32_t>::max();
    if (u.sign == -2) return std::numeric_limits<std::int32_t>::min();
    return saturate(u.to_double());
}

thread_local Scale* BUILTIN = nullptr;

} // namespace

// ---- Scale ----

Rational Scale::tones_at_step(std::int32_t step, std::int32_t octave) const {
    std::int64_t n = step_count();
    if (n == 0) return Rational::undefined();
    std::int64_t i = floor_mod(step, n);
    std::int64_t q = (static_cast<std::int64_t>(step) - i) / n;
    std::int32_t k = wrap32(static_cast<std::int64_t>(add32(octave, wrap32(q))) * 6);
    return steps[static_cast<std::size_t>(i)] + Rational(k);
}

void Scale::print(std::string& out, bool) const { out += "#<Scale>"; }

bool Scale::equal(Value) const { return false; }

const Scale& builtin_scale() {
    if (BUILTIN == nullptr) {
        Value v = val::make_foreign<Scale>(std::vector<Rational>{Rational(0), Rational(1), Rational(2), Rational(5, 2),
                                                                 Rational(7, 2), Rational(9, 2), Rational(11, 2)});
        BUILTIN = as_scale(v);
    }
    return *BUILTIN;
}

const Scale& default_scale() {
    const Scale* s = as_scale(KESTRUN_VD_VAR("default-global-scale"));
    if (s == nullptr) return builtin_scale();
    if (s->step_count() == 0) {
        // A scale without steps cannot count pitches.
        if (!s->warned_empty) {
            s->warned_empty = true;
            warn::warning("default-global-scale has no steps; using the built-in scale");
        }
        return builtin_scale();
    }
    return *s;
}

// ---- Pitch ----

Pitch::Pitch(std::int32_t o, std::int32_t n, Rational a)
    : octave(o), notename(n), alteration(a), scale(&default_scale()) {
    normalize();
}

void Pitch::normalize() {
    std::int64_t n = scale->step_count();
    if (n == 0) return;
    std::int64_t name = floor_mod(notename, n);
    octave = wrap32(octave + (static_cast<std::int64_t>(notename) - name) / n);
    notename = static_cast<std::int32_t>(name);
}

Rational Pitch::tones() const { return scale->tones_at_step(notename, octave) + alteration; }

Pitch Pitch::transposed(const Pitch& delta) const {
    Rational t = tones() + delta.tones();
    std::int32_t n = add32(notename, delta.notename);
    std::int32_t o = add32(octave, delta.octave);
    Rational s = scale->tones_at_step(n, o) + alteration;
    Pitch out = *this;
    out.alteration = alteration + (t - s);
    out.notename = n;
    out.octave = o;
    out.normalize();
    return out;
}

std::int32_t Pitch::rounded_semitone_pitch() const { return rounded(tones(), 2); }
std::int32_t Pitch::rounded_quartertone_pitch() const { return rounded(tones(), 4); }

std::int32_t Pitch::steps() const {
    return wrap32(static_cast<std::int64_t>(octave) * scale->step_count() + notename);
}

Value Pitch::to_value() const { return val::make_foreign<Pitch>(*this); }

std::string Pitch::to_string() const {
    std::string out;
    std::int64_t n = scale->step_count();
    std::int64_t letter = n == 0 ? 0 : floor_mod(static_cast<std::int64_t>(notename) + 2, n);
    kestrun_scheme::printer::append_utf8(out, static_cast<char32_t>((97 + letter) % 256));
    static const char* const SUFFIXES[] = {"eses", "eseh", "es", "eh", "", "ih", "is", "isih", "isis"};
    double index = std::nearbyint((alteration * Rational(4) + Rational(4)).to_double());
    if (alteration.is_infinite() || alteration.den == 0 || !(index >= 0 && index <= 8)) out += "??";
    else out += SUFFIXES[static_cast<int>(index)];
    if (octave >= 0) out.append(static_cast<std::size_t>(octave) + 1, '\'');
    else out.append(static_cast<std::size_t>(-(static_cast<std::int64_t>(octave) + 1)), ',');
    return out;
}

void Pitch::print(std::string& out, bool) const {
    out += "#<Pitch ";
    out += to_string();
    out += " >";
}

bool Pitch::equal(Value other) const {
    const Pitch* p = as_pitch(other);
    return p != nullptr && p->notename == notename && p->octave == octave && p->alteration == alteration;
}

Pitch pitch_interval(const Pitch& from, const Pitch& to) {
    Rational sound = to.tones() - from.tones();
    Pitch p(sub32(to.octave, from.octave), sub32(to.notename, from.notename), to.alteration - from.alteration);
    Rational correction = sound - p.tones();
    return p.transposed(Pitch(0, 0, correction));
}

Pitch* as_pitch(Value v) { return val::as_foreign<Pitch>(v); }
Scale* as_scale(Value v) { return val::as_foreign<Scale>(v); }

// ---- Scheme primitives ----

namespace {

Pitch* pitch_arg(std::string_view subr, std::int64_t pos, Value v) {
    Pitch* p = as_pitch(v);
    if (p == nullptr) err::wrong_type_expecting(subr, pos, "Pitch", v);
    return p;
}

#define KESTRUN_PITCH_ARG(var, subr, pos)                                                          \
    Pitch* var = pitch_arg(subr, pos, a[(pos) - 1]);                                               \
    if (var == nullptr) return err::Thrown{}

Value p_note_scalep(const Value* a, std::size_t) { return Value::boolean(as_scale(a[0]) != nullptr); }

Value p_make_scale(const Value* a, std::size_t) {
    if (!val::is_vector(a[0])) return err::wrong_type_expecting("vd:make-scale", 1, "vector of rational", a[0]);
    std::vector<Rational> steps;
    for (Value e : a[0].as<val::Vector>()->to_vec()) {
        if (!scm::is_rational(e)) return err::wrong_type_expecting("vd:make-scale", 1, "vector of rational", a[0]);
        steps.push_back(scm::to_rational(e));
    }
    return val::make_foreign<Scale>(std::move(steps));
}

Value p_pitchp(const Value* a, std::size_t) { return Value::boolean(as_pitch(a[0]) != nullptr); }

Value p_make_pitch(const Value* a, std::size_t n) {
    namespace num = kestrun_scheme::number;
    for (int i = 0; i < 2; ++i)
        if (!num::is_integer(a[i])) return err::wrong_type_expecting("vd:make-pitch", i + 1, "integer", a[i]);
    Rational alteration;
    if (n >= 3 && a[2] != val::kUndefined) {
        if (!scm::is_rational(a[2])) return err::wrong_type_expecting("vd:make-pitch", 3, "rational", a[2]);
        alteration = scm::to_rational(a[2]);
    }
    return Pitch(wrap32(num::to_i64(a[0]).value_or(0)), wrap32(num::to_i64(a[1]).value_or(0)), alteration).to_value();
}

Value p_pitch_transpose(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p, "vd:pitch-transpose", 1);
    KESTRUN_PITCH_ARG(d, "vd:pitch-transpose", 2);
    return p->transposed(*d).to_value();
}

Value p_pitch_negate(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p, "vd:pitch-negate", 1);
    return pitch_interval(*p, Pitch(0, 0, Rational())).to_value();
}

Value p_pitch_steps(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p, "vd:pitch-steps", 1);
    return Value::integer(p->steps());
}

Value p_pitch_octave(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p, "vd:pitch-octave", 1);
    return Value::integer(p->octave);
}

Value p_pitch_alteration(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p, "vd:pitch-alteration", 1);
    return scm::from_rational(p->alteration);
}

Value p_pitch_notename(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p, "vd:pitch-notename", 1);
    return Value::integer(p->notename);
}

Value p_pitch_tones(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p, "vd:pitch-tones", 1);
    return scm::from_rational(p->tones());
}

Value p_pitch_quartertones(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p, "vd:pitch-quartertones", 1);
    return Value::integer(p->rounded_quartertone_pitch());
}

Value p_pitch_semitones(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p, "vd:pitch-semitones", 1);
    return Value::integer(p->rounded_semitone_pitch());
}

Value p_pitch_lessp(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p1, "vd:pitch<?", 1);
    KESTRUN_PITCH_ARG(p2, "vd:pitch<?", 2);
    if (p1->octave != p2->octave) return Value::boolean(p1->octave < p2->octave);
    if (p1->notename != p2->notename) return Value::boolean(p1->notename < p2->notename);
    return Value::boolean(p1->alteration < p2->alteration);
}

Value p_pitch_diff(const Value* a, std::size_t) {
    KESTRUN_PITCH_ARG(p, "vd:pitch-diff", 1);
    KESTRUN_PITCH_ARG(root, "vd:pitch-diff", 2);
    return pitch_interval(*root, *p).to_value();
}

#undef KESTRUN_PITCH_ARG

} // namespace

void register_pitch_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:note-scale?", 1, 0, false, p_note_scalep);
    defprim("vd:make-scale", 1, 0, false, p_make_scale);
    defprim("vd:pitch?", 1, 0, false, p_pitchp);
    defprim("vd:make-pitch", 2, 1, false, p_make_pitch);
    defprim("vd:pitch-transpose", 2, 0, false, p_pitch_transpose);
    defprim("vd:pitch-negate", 1, 0, false, p_pitch_negate);
    defprim("vd:pitch-steps", 1, 0, false, p_pitch_steps);
    defprim("vd:pitch-octave", 1, 0, false, p_pitch_octave);
    defprim("vd:pitch-alteration", 1, 0, false, p_pitch_alteration);
    defprim("vd:pitch-notename", 1, 0, false, p_pitch_notename);
    defprim("vd:pitch-tones", 1, 0, false, p_pitch_tones);
    defprim("vd:pitch-quartertones", 1, 0, false, p_pitch_quartertones);
    defprim("vd:pitch-semitones", 1, 0, false, p_pitch_semitones);
    defprim("vd:pitch<?", 2, 0, false, p_pitch_lessp);
    defprim("vd:pitch-diff", 2, 0, false, p_pitch_diff);
}

} // namespace kestrun::pitch

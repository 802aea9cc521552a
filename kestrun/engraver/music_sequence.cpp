#include "engraver/music_sequence.hpp"

#include "engraver/duration.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"

namespace kestrun::music_sequence {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
using prob::Prob;
using rational::Rational;

namespace {

void report_non_music() { warn::programming_error("Music sequence should have music elements"); }

Value elements_of(const Prob& m) { return m.get_property(KESTRUN_SYM("elements")); }

} // namespace

std::optional<Moment> cumulative_length(Value list) {
    Moment sum;
    for (Value l = list; l.is_pair(); l = val::cdr(l)) {
        const Prob* m = prob::as_music(val::car(l));
        if (m == nullptr) {
            report_non_music();
            continue;
        }
        std::optional<Moment> len = m->get_length();
        if (!len) return std::nullopt;
        sum += *len;
    }
    return sum;
}

std::optional<Moment> maximum_length(Value list) {
    Moment longest;
    bool saw_infinite = false;
    bool saw_other = false;
    for (Value l = list; l.is_pair(); l = val::cdr(l)) {
        const Prob* m = prob::as_music(val::car(l));
        if (m == nullptr) {
            report_non_music();
            saw_other = true;
            continue;
        }
        std::optional<Moment> len = m->get_length();
        if (!len) return std::nullopt;
        // An endless element never wins against finite ones.
        if (len->main.sign == 2 && len->grace.sign >= 0) {
            saw_infinite = true;
            continue;
        }
        saw_other = true;
        if (longest < *len) longest = *len;
    }
    if (saw_infinite && !saw_other) return Moment(Rational::infinity(1));
    return longest;
}

std::optional<Moment> minimum_start(Value list) {
    Moment earliest;
    for (Value l = list; l.is_pair(); l = val::cdr(l)) {
        const Prob* m = prob::as_music(val::car(l));
        if (m == nullptr) {
            report_non_music();
            continue;
        }
        std::optional<Moment> start = m->start_mom();
        if (!start) return std::nullopt;
        if (*start < earliest) earliest = *start;
    }
    return earliest;
}

std::optional<Moment> first_start(Value list) {
    // The grace parts of the starts of leading zero-length elements add up
    // with the start of the first element that has a length.
    Rational grace;
    for (Value l = list; l.is_pair(); l = val::cdr(l)) {
        const Prob* m = prob::as_music(val::car(l));
        if (m == nullptr) {
            report_non_music();
            break;
        }
        std::optional<Moment> start = m->start_mom();
        if (!start) return std::nullopt;
        grace += start->grace;
        std::optional<Moment> len = m->get_length();
        if (!len) return std::nullopt;
        if (len->is_nonzero()) break;
    }
    return Moment(Rational(), grace);
}

Value calc_elements(const Prob& music) {
    Value callback = music.get_property(KESTRUN_SYM("elements-callback"));
    if (Value::is_procedure(callback)) {
        Value self = music.self;
        return kestrun_scheme::eval::apply(callback, &self, 1);
    }
    warn::programming_error("calculated sequential music cannot find elements-callback");
    return val::kNil;
}

std::optional<Moment> element_length(const Prob& music) {
    if (const Prob* e = prob::as_music(music.get_property(KESTRUN_SYM("element")))) return e->get_length();
    return Moment();
}

// ---- callbacks ----

namespace {

Value moment_result(const std::optional<Moment>& m) {
    return m ? Moment::to_value(*m) : Value(err::Thrown{});
}

#define KESTRUN_SEQUENCE_MUSIC(var, identifier)                                                    \
    Prob* var = prob::music_arg(identifier, 1, a[0]);                                              \
    if (var == nullptr) return err::Thrown {}

Value s_maximum_length_callback(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "maximum_length_callback");
    return moment_result(maximum_length(elements_of(*m)));
}

Value s_event_chord_length_callback(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "event_chord_length_callback");
    if (const duration::Duration* d = duration::as_duration(m->get_property(KESTRUN_SYM("duration"))))
        return Moment::to_value(Moment(d->length()));
    return moment_result(maximum_length(elements_of(*m)));
}

Value s_cumulative_length_callback(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "cumulative_length_callback");
    return moment_result(cumulative_length(elements_of(*m)));
}

Value s_minimum_start_callback(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "minimum_start_callback");
    return moment_result(minimum_start(elements_of(*m)));
}

Value s_first_start_callback(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "first_start_callback");
    return moment_result(first_start(elements_of(*m)));
}

// Makes every music element relative in turn; the result of the first
// element, or of the last one, or the given pitch when there is none.
Value relative_walk(std::string_view identifier, const Value* a, bool first_result) {
    KESTRUN_SEQUENCE_MUSIC(m, identifier);
    const pitch::Pitch* p = pitch::as_pitch(a[1]);
    if (!scm::assert_type(p != nullptr, identifier, 2, a[1], "Pitch")) return err::Thrown{};
    pitch::Pitch last = *p;
    std::optional<pitch::Pitch> first;
    for (Value l = elements_of(*m); l.is_pair(); l = val::cdr(l)) {
        Prob* e = prob::as_music(val::car(l));
        if (e == nullptr) continue;
        std::optional<pitch::Pitch> r = e->to_relative_octave(last);
        if (!r) return err::Thrown{};
        last = *r;
        if (!first) first = *r;
    }
    if (first_result) return (first ? *first : *p).to_value();
    return last.to_value();
}

Value s_simultaneous_relative_callback(const Value* a, std::size_t) {
    return relative_walk("simultaneous_relative_callback", a, false);
}

Value s_event_chord_relative_callback(const Value* a, std::size_t) {
    return relative_walk("event_chord_relative_callback", a, true);
}

Value s_music_wrapper_start_callback(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "start_callback");
    if (const Prob* e = prob::as_music(m->get_property(KESTRUN_SYM("element")))) return moment_result(e->start_mom());
    return Moment::to_value(Moment());
}

Value s_music_wrapper_length_callback(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "length_callback");
    return moment_result(element_length(*m));
}

Value s_grace_music_start_callback(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "length_callback");
    std::optional<Moment> len = element_length(*m);
    if (!len) return err::Thrown{};
    // Grace music is played before the main time it leads to.
    return Moment::to_value(Moment(Rational(), -(len->main + len->grace)));
}

Value s_lyric_combine_length_callback(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "length_callback");
    Value elements = elements_of(*m);
    if (!elements.is_pair()) return err::wrong_type("car", 1, elements);
    Prob* first = prob::music_arg("length_callback", 1, val::car(elements));
    if (first == nullptr) return err::Thrown{};
    return moment_result(first->get_length());
}

Value s_pitch_unchanged(const Value* a, std::size_t) { return a[1]; }

Value s_relative_octave_check(const Value* a, std::size_t) {
    constexpr std::string_view id = "relative_callback";
    const pitch::Pitch* p = pitch::as_pitch(a[1]);
    if (!scm::assert_type(p != nullptr, id, 2, a[1], "Pitch")) return err::Thrown{};
    KESTRUN_SEQUENCE_MUSIC(m, id);
    std::int64_t delta = 0;
    if (const pitch::Pitch* checked = pitch::as_pitch(m->get_property(KESTRUN_SYM("pitch")))) {
        pitch::Pitch placed =
            prob::relative_placement(pitch::Pitch(-1, checked->notename, checked->alteration), *p);
        if (placed.notename != checked->notename || placed.octave != checked->octave ||
            placed.alteration != checked->alteration)
            m->warning("Failed octave check, got: " + placed.to_string());
        delta = static_cast<std::int64_t>(checked->octave) - placed.octave;
    }
    // The previous pitch moved by whole octaves, so that the music after the
    // check continues from the octave it demanded.
    return pitch::Pitch(scm::low32(p->octave + delta), p->notename, p->alteration).to_value();
}

Value s_calculated_length(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "length");
    Value elements = calc_elements(*m);
    if (elements.failed()) return elements;
    return moment_result(cumulative_length(elements));
}

Value s_calculated_start(const Value* a, std::size_t) {
    KESTRUN_SEQUENCE_MUSIC(m, "start");
    Value elements = calc_elements(*m);
    if (elements.failed()) return elements;
    return moment_result(first_start(elements));
}

#undef KESTRUN_SEQUENCE_MUSIC

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:music-sequence::maximum-length-callback", 1, 0, false, s_maximum_length_callback);
    defprim("vd:music-sequence::event-chord-length-callback", 1, 0, false, s_event_chord_length_callback);
    defprim("vd:music-sequence::cumulative-length-callback", 1, 0, false, s_cumulative_length_callback);
    defprim("vd:music-sequence::minimum-start-callback", 1, 0, false, s_minimum_start_callback);
    defprim("vd:music-sequence::first-start-callback", 1, 0, false, s_first_start_callback);
    defprim("vd:music-sequence::simultaneous-relative-callback", 2, 0, false, s_simultaneous_relative_callback);
    defprim("vd:music-sequence::event-chord-relative-callback", 2, 0, false, s_event_chord_relative_callback);
    defprim("vd:music-wrapper::start-callback", 1, 0, false, s_music_wrapper_start_callback);
    defprim("vd:music-wrapper::length-callback", 1, 0, false, s_music_wrapper_length_callback);
    defprim("vd:grace-music::start-callback", 1, 0, false, s_grace_music_start_callback);
    defprim("vd:lyric-combine-music::length-callback", 1, 0, false, s_lyric_combine_length_callback);
    defprim("vd:relative-octave-music::no-relative-callback", 2, 0, false, s_pitch_unchanged);
    defprim("vd:relative-octave-music::relative-callback", 2, 0, false, s_pitch_unchanged);
    defprim("vd:relative-octave-check::relative-callback", 2, 0, false, s_relative_octave_check);
    defprim("vd:calculated-sequential-music::length", 1, 0, false, s_calculated_length);
    defprim("vd:calculated-sequential-music::start", 1, 0, false, s_calculated_start);
}

} // namespace kestrun::music_sequence

// The Scheme primitives through which the Scheme library builds, inspects,
// copies and transforms music and stream events.

#include "engraver/duration.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "engraver/warn.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/module.hpp"
#include "scheme/prims/control.hpp"

namespace kestrun::prob {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;

namespace {

Prob* prob_arg(std::string_view identifier, std::int64_t pos, Value v) {
    Prob* p = as_prob(v);
    scm::assert_type(p != nullptr, identifier, pos, v, "Prob");
    return p;
}

Prob* stream_event_arg(std::string_view identifier, std::int64_t pos, Value v) {
    Prob* p = as_stream_event(v);
    scm::assert_type(p != nullptr, identifier, pos, v, "Stream_event");
    return p;
}

const Pitch* prob_pitch_arg(std::string_view identifier, std::int64_t pos, Value v) {
    const Pitch* p = pitch::as_pitch(v);
    scm::assert_type(p != nullptr, identifier, pos, v, "Pitch");
    return p;
}

// The shared property read: a stored '() counts as absent.
Value property_get(const Value* a, std::size_t n, Value dflt) {
    constexpr std::string_view id = "vd_prob_property";
    Prob* p = prob_arg(id, 1, a[0]);
    if (p == nullptr) return err::Thrown{};
    if (!scm::assert_type(val::is_symbol(a[1]), id, 2, a[1], "symbol")) return err::Thrown{};
    Value v = p->get_property(a[1]);
    if (v != val::kNil) return v;
    return scm::is_given(a, n, 2) ? a[2] : dflt;
}

// The shared property store; a missing value stores the unspecified value.
Value property_set(const Value* a, std::size_t n) {
    constexpr std::string_view id = "vd_prob_set_property_x";
    Prob* p = prob_arg(id, 1, a[0]);
    if (p == nullptr) return err::Thrown{};
    if (!scm::assert_type(val::is_symbol(a[1]), id, 2, a[1], "symbol")) return err::Thrown{};
    p->set_property(a[1], scm::is_given(a, n, 2) ? a[2] : val::kUnspecified);
    return val::kUnspecified;
}

// The origin an argument stands for: a music's "origin", #f and '() for
// none, else an Input location. Absent with an error pending when the
// argument is none of these; an empty optional inside for none.
std::optional<std::optional<Value>> origin_arg(std::string_view identifier, Value v) {
    if (const Prob* m = as_music(v)) v = m->get_property(KESTRUN_SYM("origin"));
    if (v == val::kFalse || v == val::kNil) return std::optional<Value>();
    if (!scm::assert_type(input::as_input(v) != nullptr, identifier, 2, v, "Input")) return std::nullopt;
    return std::optional<Value>(v);
}

Value b_probp(const Value* a, std::size_t) { return Value::boolean(as_prob(a[0]) != nullptr); }

Value b_prob_set_property_x(const Value* a, std::size_t n) { return property_set(a, n); }

Value b_prob_property(const Value* a, std::size_t n) { return property_get(a, n, val::kNil); }

Value b_prob_propertyp(const Value* a, std::size_t) {
    Value v = property_get(a, 2, val::kFalse);
    if (v.failed()) return v;
    return Value::boolean(v == val::kTrue);
}

Value b_prob_typep(const Value* a, std::size_t) {
    const Prob* p = as_prob(a[0]);
    return Value::boolean(p != nullptr && p->type == a[1]);
}

Value b_make_prob(const Value* a, std::size_t n) {
    Prob* p = Prob::make(a[0], a[1]);
    for (std::size_t i = 2; i + 1 < n; i += 2) p->set_property(a[i], a[i + 1]);
    return p->self;
}

Value b_prob_mutable_properties(const Value* a, std::size_t) {
    Prob* p = prob_arg("vd_prob_mutable_properties", 1, a[0]);
    return p == nullptr ? Value(err::Thrown{}) : p->mutable_properties;
}

Value b_prob_immutable_properties(const Value* a, std::size_t) {
    Prob* p = prob_arg("vd_prob_immutable_properties", 1, a[0]);
    return p == nullptr ? Value(err::Thrown{}) : p->immutable_properties;
}

// The length of the music's "duration", zero without one.
Moment duration_length_of(const Prob& m) {
    if (const duration::Duration* d = duration::as_duration(m.get_property(KESTRUN_SYM("duration"))))
        return Moment(d->length());
    return Moment();
}

Value b_music_duration_length_callback(const Value* a, std::size_t) {
    Prob* m = music_arg("vd:music::duration-length-callback", 1, a[0]);
    if (m == nullptr) return err::Thrown{};
    return Moment::to_value(duration_length_of(*m));
}

Value b_music_length(const Value* a, std::size_t) {
    Prob* m = music_arg("vd_music_length", 1, a[0]);
    if (m == nullptr) return err::Thrown{};
    std::optional<Moment> len = m->get_length();
    return len ? Moment::to_value(*len) : Value(err::Thrown{});
}

Value b_music_set_property_x(const Value* a, std::size_t n) {
    if (music_arg("vd_music_set_property_x", 1, a[0]) == nullptr) return err::Thrown{};
    return property_set(a, n);
}

Value b_music_property(const Value* a, std::size_t n) {
    if (music_arg("vd_music_property", 1, a[0]) == nullptr) return err::Thrown{};
    return property_get(a, n, val::kNil);
}

Value b_music_start(const Value* a, std::size_t) {
    Prob* m = music_arg("vd_music_start", 1, a[0]);
    if (m == nullptr) return err::Thrown{};
    std::optional<Moment> start = m->start_mom();
    return start ? Moment::to_value(*start) : Value(err::Thrown{});
}

Value b_make_music(const Value* a, std::size_t) { return Prob::new_music(a[0])->self; }

Value b_musicp(const Value* a, std::size_t) { return Value::boolean(as_music(a[0]) != nullptr); }

Value b_eventp(const Value* a, std::size_t) {
    const Prob* m = as_music(a[0]);
    return Value::boolean(m != nullptr && m->is_music_type(KESTRUN_SYM("post-event")));
}

Value b_music_mutable_properties(const Value* a, std::size_t) {
    Prob* m = music_arg("vd_music_mutable_properties", 1, a[0]);
    return m == nullptr ? Value(err::Thrown{}) : m->mutable_properties;
}

Value b_music_listp(const Value* a, std::size_t) {
    if (!Value::is_list(a[0])) return val::kFalse;
    for (Value l = a[0]; l.is_pair(); l = val::cdr(l))
        if (as_music(val::car(l)) == nullptr) return val::kFalse;
    return val::kTrue;
}

Value b_music_deep_copy(const Value* a, std::size_t n) {
    std::optional<Value> origin;
    if (scm::is_given(a, n, 1)) {
        auto o = origin_arg("vd_music_deep_copy", a[1]);
        if (!o) return err::Thrown{};
        origin = *o;
    }
    Value copy = music_deep_copy(a[0]);
    if (origin) set_origin(copy, *origin);
    return copy;
}

Value b_set_origin_x(const Value* a, std::size_t n) {
    Value given = a[0];
    Value where;
    if (scm::is_given(a, n, 1)) {
        where = a[1];
    } else {
        Value fluid = KESTRUN_VD_VAR("%location");
        where = kestrun_scheme::eval::apply(KESTRUN_CORE_BINDING("fluid-ref"), &fluid, 1);
        if (where.failed()) return where;
    }
    auto o = origin_arg("vd_set_origin_x", where);
    if (!o) return err::Thrown{};
    if (*o) set_origin(given, **o);
    return given;
}

Value b_music_transpose(const Value* a, std::size_t) {
    Prob* m = music_arg("vd_music_transpose", 1, a[0]);
    if (m == nullptr) return err::Thrown{};
    const Pitch* p = prob_pitch_arg("vd_music_transpose", 2, a[1]);
    if (p == nullptr) return err::Thrown{};
    if (!m->transpose(*p)) return err::Thrown{};
    return a[0];
}

Value b_make_music_relative_x(const Value* a, std::size_t) {
    Prob* m = music_arg("vd_make_music_relative_x", 1, a[0]);
    if (m == nullptr) return err::Thrown{};
    const Pitch* p = prob_pitch_arg("vd_make_music_relative_x", 2, a[1]);
    if (p == nullptr) return err::Thrown{};
    std::optional<Pitch> last = m->to_relative_octave(*p);
    return last ? last->to_value() : Value(err::Thrown{});
}

Value b_music_duration_length(const Value* a, std::size_t) {
    Prob* m = music_arg("vd_music_duration_length", 1, a[0]);
    if (m == nullptr) return err::Thrown{};
    if (duration::as_duration(m->get_property(KESTRUN_SYM("duration"))) == nullptr) {
        warn::programming_error("music has no duration");
        return Moment::to_value(Moment());
    }
    return Moment::to_value(duration_length_of(*m));
}

Value b_music_duration_compress(const Value* a, std::size_t) {
    Prob* m = music_arg("vd_music_duration_compress", 1, a[0]);
    if (m == nullptr) return err::Thrown{};
    const Moment* factor = moment::as_moment(a[1]);
    if (!scm::assert_type(factor != nullptr, "vd_music_duration_compress", 2, a[1], "Moment")) return err::Thrown{};
    if (const duration::Duration* d = duration::as_duration(m->get_property(KESTRUN_SYM("duration"))))
        m->set_property(KESTRUN_SYM("duration"), duration::Duration::to_value(d->compressed(factor->main)));
    return val::kUnspecified;
}

Value b_transpose_key_alist(const Value* a, std::size_t) {
    const Pitch* p = prob_pitch_arg("vd_transpose_key_alist", 2, a[1]);
    if (p == nullptr) return err::Thrown{};
    return transpose_key_alist(a[0], *p);
}

Value b_stream_eventp(const Value* a, std::size_t) { return Value::boolean(as_stream_event(a[0]) != nullptr); }

Value b_make_stream_event(const Value* a, std::size_t n) {
    constexpr std::string_view id = "vd_make_stream_event";
    if (!scm::assert_type(a[0].is_pair(), id, 1, a[0], "pair")) return err::Thrown{};
    Value props = val::kNil;
    if (scm::is_given(a, n, 1) && a[1] != val::kNil) {
        if (!scm::assert_type(a[1].is_pair(), id, 2, a[1], "list")) return err::Thrown{};
        props = a[1];
    }
    return Prob::new_stream_event(a[0], props)->self;
}

Value b_event_property(const Value* a, std::size_t n) {
    if (stream_event_arg("vd_event_property", 1, a[0]) == nullptr) return err::Thrown{};
    return property_get(a, n, val::kNil);
}

Value b_event_set_property_x(const Value* a, std::size_t n) {
    if (stream_event_arg("vd_event_set_property_x", 1, a[0]) == nullptr) return err::Thrown{};
    return property_set(a, n);
}

Value b_event_deep_copy(const Value* a, std::size_t) { return event_deep_copy(a[0]); }

// Rebinds the getter's name to a procedure with setter over the two primitives.
void define_with_setter(std::string_view name, Value getter, Value setter) {
    kestrun_scheme::module::defvar(name, kestrun_scheme::prims::control::make_procedure_with_setter(getter, setter));
}

} // namespace

void register_primitives() {
    using kestrun_scheme::module::defprim;
    defprim("vd:prob?", 1, 0, false, b_probp);
    Value prob_setter = defprim("vd:prob-set-property!", 2, 1, false, b_prob_set_property_x);
    define_with_setter("vd:prob-property", defprim("vd:prob-property", 2, 1, false, b_prob_property), prob_setter);
    defprim("vd:prob-property?", 2, 0, false, b_prob_propertyp);
    defprim("vd:prob-type?", 2, 0, false, b_prob_typep);
    defprim("vd:make-prob", 2, 0, true, b_make_prob);
    defprim("vd:prob-mutable-properties", 1, 0, false, b_prob_mutable_properties);
    defprim("vd:prob-immutable-properties", 1, 0, false, b_prob_immutable_properties);
    defprim("vd:music::duration-length-callback", 1, 0, false, b_music_duration_length_callback);
    defprim("vd:music-length", 1, 0, false, b_music_length);
    Value music_setter = defprim("vd:music-set-property!", 3, 0, false, b_music_set_property_x);
    define_with_setter("vd:music-property", defprim("vd:music-property", 2, 1, false, b_music_property), music_setter);
    defprim("vd:music-start", 1, 0, false, b_music_start);
    defprim("vd:make-music", 1, 0, false, b_make_music);
    defprim("vd:music?", 1, 0, false, b_musicp);
    defprim("vd:event?", 1, 0, false, b_eventp);
    defprim("vd:music-mutable-properties", 1, 0, false, b_music_mutable_properties);
    defprim("vd:music-list?", 1, 0, false, b_music_listp);
    defprim("vd:music-deep-copy", 1, 1, false, b_music_deep_copy);
    defprim("vd:set-origin!", 1, 1, false, b_set_origin_x);
    defprim("vd:music-transpose", 2, 0, false, b_music_transpose);
    defprim("vd:make-music-relative!", 2, 0, false, b_make_music_relative_x);
    defprim("vd:music-duration-length", 1, 0, false, b_music_duration_length);
    defprim("vd:music-duration-compress", 2, 0, false, b_music_duration_compress);
    defprim("vd:transpose-key-alist", 2, 0, false, b_transpose_key_alist);
    defprim("vd:stream-event?", 1, 0, false, b_stream_eventp);
    defprim("vd:make-stream-event", 1, 1, false, b_make_stream_event);
    defprim("vd:event-property", 2, 1, false, b_event_property);
    defprim("vd:event-set-property!", 3, 0, false, b_event_set_property_x);
    defprim("vd:event-deep-copy", 1, 0, false, b_event_deep_copy);
}

} // namespace kestrun::prob

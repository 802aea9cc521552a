#include "engraver/iterators/tuplet_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/dispatcher.hpp"
#include "engraver/duration.hpp"
#include "engraver/prob.hpp"
#include "engraver/scm.hpp"
#include "scheme/error.hpp"
#include "scheme/eval.hpp"
#include "scheme/number.hpp"

namespace kestrun::iterators::tuplet_iterator {

namespace val = kestrun_scheme::value;
namespace err = kestrun_scheme::error;
using kestrun_scheme::value::Value;
using music_iterator::MusicIterator;
using rational::Rational;

namespace {

// The tuplet span event of the direction; none with an error pending.
prob::Prob* make_tuplet_span_event(const MusicIterator& it, int direction, const Moment& duration) {
    const Value args[2] = {KESTRUN_SYM("TupletSpanEvent"), Value::integer(direction)};
    Value r = kestrun_scheme::eval::apply(KESTRUN_VD_VAR("make-span-event"), args, 2);
    if (r.failed()) return nullptr;
    prob::Prob* ev = prob::as_music(val::single(r));
    if (ev == nullptr) {
        err::wrong_type_expecting("make-span-event", 0, "Music", val::single(r));
        return nullptr;
    }
    if (const input::Input* origin = it.music->origin()) ev->set_property(KESTRUN_SYM("origin"), origin->to_value());
    if (direction == -1) {
        for (const char* name : {"numerator", "denominator", "tweaks"})
            ev->set_property(val::intern(name), it.music->get_property(val::intern(name)));
        ev->set_property(KESTRUN_SYM("length"), Moment::to_value(duration));
    }
    return ev;
}

Moment spanner_duration_of(MusicIterator& it) {
    if (const duration::Duration* d = duration::as_duration(it.music->get_property(KESTRUN_SYM("duration"))))
        return Moment(d->length());
    context::Context* c = it.get_context();
    Value v = c != nullptr ? c->get_property(KESTRUN_SYM("tupletSpannerDuration")) : val::kNil;
    if (kestrun_scheme::number::is_exact(v)) {
        Rational r = scm::to_rational(v);
        if (!r.is_undefined()) return Moment(r);
    } else if (scm::is_rational(v)) {
        return Moment(scm::to_rational(v));
    }
    return music_iterator::infinity_moment();
}

} // namespace

Moment TupletIterator::pending_moment(MusicIterator&) {
    if (child == nullptr) return music_iterator::infinity_moment();
    Moment p = child->pending_moment();
    if (!(p < music_iterator::infinity_moment())) return p;
    return moment::min(p, next_split_mom);
}

void TupletIterator::descend_to_child(MusicIterator& it) {
    if (child == nullptr) return;
    if (!child->pending_moment().main.is_infinite() || child->run_always()) it.set_context(child->get_context());
}

bool TupletIterator::create_contexts(MusicIterator& it) {
    if (child != nullptr && it.context != nullptr && !child->init_context(*it.context)) return false;
    descend_to_child(it);
    return true;
}

bool TupletIterator::process(MusicIterator& it, const Moment& m) {
    if (spanner_duration.main.sign < 0) spanner_duration = spanner_duration_of(it);
    if (spanner_duration.is_nonzero() && m.main == next_split_mom.main && next_split_mom.grace.sign == 0) {
        if (tuplet_handler != nullptr) {
            prob::Prob* stop = make_tuplet_span_event(it, 1, spanner_duration);
            if (stop == nullptr) return false;
            Value ev = stop->to_event();
            if (ev.failed() || !tuplet_handler->event_source->dispatch(ev)) return false;
        }
        if (!(m.main < it.music_length.main)) {
            music_iterator::assign_counted(tuplet_handler, nullptr);
        } else {
            spanner_duration = moment::min(spanner_duration, it.music_length - next_split_mom);
            music_iterator::assign_counted(tuplet_handler, it.get_context());
            prob::Prob* start = make_tuplet_span_event(it, -1, spanner_duration);
            if (start == nullptr || !it.report_event(*start)) return false;
            next_split_mom += spanner_duration;
        }
    }
    if (child != nullptr && !child->process(m)) return false;
    descend_to_child(it);
    return true;
}

} // namespace kestrun::iterators::tuplet_iterator

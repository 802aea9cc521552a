#include "engraver/iterators/grace_iterator.hpp"

#include "engraver/context.hpp"
#include "engraver/prob.hpp"

namespace kestrun::iterators::grace_iterator {

using moment::Moment;
using rational::Rational;

Moment GraceIterator::pending_moment(music_iterator::MusicIterator& it) {
    if (child == nullptr) return music_iterator::infinity_moment();
    Moment p = child->pending_moment();
    if (p.main.is_infinite()) return p;
    return Moment(Rational(), it.start_mom.grace + p.main);
}

bool GraceIterator::process(music_iterator::MusicIterator& it, const Moment& m) {
    const Moment child_mom(m.grace - it.start_mom.grace);
    const bool grace_now = m.grace.sign != 0;
    if (grace_now != in_grace) {
        if (child == nullptr) {
            in_grace = grace_now;
            return true;
        }
        if (context::Context* c = child->get_context())
            if (!c->send_stream_event(KESTRUN_SYM("GraceChange"), it.music->origin(), {})) return false;
    }
    in_grace = grace_now;
    if (child == nullptr) return true;
    if (!child->process(child_mom)) return false;
    it.set_context(child->get_context());
    return true;
}

} // namespace kestrun::iterators::grace_iterator

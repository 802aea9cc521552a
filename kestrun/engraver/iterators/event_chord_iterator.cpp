#include "engraver/iterators/event_chord_iterator.hpp"

#include "engraver/prob.hpp"

namespace kestrun::iterators::event_chord_iterator {

namespace val = kestrun_scheme::value;

bool EventChordIterator::create_contexts(music_iterator::MusicIterator& it) { return descend_to_bottom_context(it); }

bool EventChordIterator::process(music_iterator::MusicIterator& it, const moment::Moment& m) {
    if (at_start(it)) {
        for (const char* list : {"elements", "articulations"}) {
            for (val::Value t = it.music->get_property(val::intern(list)); t.is_pair(); t = val::cdr(t))
                if (prob::Prob* e = prob::as_music(val::car(t)))
                    if (!it.report_event(*e)) return false;
        }
    }
    return SimpleMusicIterator::process(it, m);
}

} // namespace kestrun::iterators::event_chord_iterator

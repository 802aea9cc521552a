#include "engraver/iterators/rhythmic_music_iterator.hpp"

#include <vector>

#include "engraver/context.hpp"
#include "engraver/dispatcher.hpp"
#include "engraver/prob.hpp"

namespace kestrun::iterators::rhythmic_music_iterator {

namespace val = kestrun_scheme::value;
using val::Value;

namespace {

// Whether some class of the stream event has a listener at the dispatcher.
bool is_listened_event(const dispatcher::Dispatcher& d, Value event) {
    const prob::Prob* ev = prob::as_stream_event(event);
    if (ev == nullptr) return false;
    for (Value t = ev->get_property(KESTRUN_SYM("class")); t.is_pair(); t = val::cdr(t))
        if (d.is_listened_class(val::car(t))) return true;
    return false;
}

} // namespace

bool RhythmicMusicIterator::process(music_iterator::MusicIterator& it, const moment::Moment& m) {
    if (at_start(it)) {
        if (!descend_to_bottom_context(it)) return false;
        context::Context* c = it.get_context();
        Value ev = it.music->to_event();
        if (ev.failed()) return false;
        prob::Prob* event = prob::as_stream_event(ev);
        dispatcher::Dispatcher& source = *c->event_source;
        std::vector<Value> listened;
        Value articulations = event->get_property(KESTRUN_SYM("articulations"));
        if (articulations.is_pair()) {
            std::vector<Value> kept;
            for (Value t = articulations; t.is_pair(); t = val::cdr(t))
                (is_listened_event(source, val::car(t)) ? listened : kept).push_back(val::car(t));
            event->set_property(KESTRUN_SYM("articulations"), Value::list(kept.data(), kept.size()));
        }
        if (!source.dispatch(ev)) return false;
        for (Value a : listened)
            if (!source.dispatch(a)) return false;
    }
    return SimpleMusicIterator::process(it, m);
}

} // namespace kestrun::iterators::rhythmic_music_iterator

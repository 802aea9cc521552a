#include "engraver/span_event_listener.hpp"

#include "engraver/prob.hpp"

namespace kestrun::span_event_listener {

namespace val = kestrun_scheme::value;

void SpanEventListener::listen(Value event) {
    const prob::Prob* e = prob::as_prob(event);
    if (e == nullptr) return;
    Value direction = e->get_property(KESTRUN_SYM("span-direction"));
    const std::int64_t d = direction.is_fixnum() ? direction.fixnum_value() : 0;
    if (d != -1 && d != 1) {
        e->programming_error("event span-direction is not set");
        return;
    }
    Value& slot = d == -1 ? start : stop;
    if (warn_on_reassign && slot != val::kFalse) {
        prob::warn_reassign_event_ptr(*prob::as_prob(slot), *e);
        return;
    }
    slot = event;
}

} // namespace kestrun::span_event_listener

#pragma once
// The start and stop event of a span heard during one time step, for the
// translators that make spans.

#include "scheme/value.hpp"

namespace kestrun::span_event_listener {

using kestrun_scheme::value::Value;

class SpanEventListener {
public:
    // The events of this step; #f when none.
    Value start = kestrun_scheme::value::kFalse;
    Value stop = kestrun_scheme::value::kFalse;
    // Keep the first event of a step and report conflicting later ones.
    bool warn_on_reassign = false;

    explicit SpanEventListener(bool warn = false) : warn_on_reassign(warn) {}

    // Files the event by its span-direction (-1 start, 1 stop); any other
    // direction is a programming error at the event.
    void listen(Value event);
};

} // namespace kestrun::span_event_listener

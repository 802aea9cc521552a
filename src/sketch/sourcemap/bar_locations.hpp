#pragma once

// Locating the bars that were extracted from a variable's music: each bar from its events
// and its closing bar check, each event piece by piece.

#include "sketch/model/event.hpp"
#include "sketch/plan/extraction.hpp"
#include "sketch/sourcemap/event_locations.hpp"
#include "sketch/sourcemap/source_map.hpp"
#include "sketch/syntax/span_index.hpp"

#include <optional>

namespace ondrel::sketch {

// The map kind of a song event.
EventMap::Kind eventMapKind(const Event::Kind& kind);

// The map of one event of a bar or voice, or none when it cannot be located.
std::optional<EventMap> eventMap(const SpanIndex& spans, std::int64_t index, const Event& event,
                                 VdPosition position, std::optional<VdPosition> graceStart);

// The map of a bar written in the variable's own music; none when none of its events can be
// located. Its text range is left for the caller.
std::optional<BarMap> barMap(const SpanIndex& spans, const ExtractedBar& bar);

} // namespace ondrel::sketch

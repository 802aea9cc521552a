#include "sketch/sourcemap/bar_locations.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

// The maps of events with a position; events past the end of the positions are not mapped.
std::vector<EventMap> eventMaps(const SpanIndex& spans, const std::vector<Event>& events,
                                const std::vector<VdPosition>& positions,
                                const std::unordered_map<VdPosition, VdPosition>* graceStarts) {
    std::vector<EventMap> maps;
    const std::size_t n = std::min(events.size(), positions.size());
    maps.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::optional<VdPosition> grace;
        if (graceStarts != nullptr) {
            if (const auto g = graceStarts->find(positions[i]); g != graceStarts->end()) {
                grace = g->second;
            }
        }
        if (std::optional<EventMap> e =
                eventMap(spans, static_cast<std::int64_t>(i), events[i], positions[i], grace)) {
            maps.push_back(std::move(*e));
        }
    }
    return maps;
}

} // namespace

EventMap::Kind eventMapKind(const Event::Kind& kind) {
    using K = EventKind;
    using M = EventMap::Kind;
    struct Visitor {
        M operator()(const K::Note&) const { return M::note; }
        M operator()(const K::NoteChord&) const { return M::noteChord; }
        M operator()(const K::Rest&) const { return M::rest; }
        M operator()(const K::Spacer&) const { return M::spacer; }
        M operator()(const K::ChordSymbol&) const { return M::chordSymbol; }
        M operator()(const K::Clef&) const { return M::clef; }
        M operator()(const K::Drums&) const { return M::drums; }
        M operator()(const K::Figure&) const { return M::figure; }
    };
    return std::visit(Visitor{}, kind.value);
}

std::optional<EventMap> eventMap(const SpanIndex& spans, std::int64_t index, const Event& event,
                                 VdPosition position, std::optional<VdPosition> graceStart) {
    const EventShape shape{eventMapKind(event.kind()), event.duration.has_value(),
                           event.grace.has_value()};
    return locateEvent(spans, index, shape, position, graceStart);
}

std::optional<BarMap> barMap(const SpanIndex& spans, const ExtractedBar& bar) {
    std::vector<EventMap> events = eventMaps(spans, bar.events, bar.positions, &bar.graceStarts);
    if (events.empty()) {
        return std::nullopt;
    }
    BarMap map;
    map.number = bar.number;
    if (bar.barCheck) {
        map.barCheck = spans.range(*bar.barCheck);
    }
    map.range = IntRange{events.front().range.lowerBound, events.back().range.upperBound};
    if (map.barCheck && map.barCheck->upperBound > map.range.upperBound) {
        map.range.upperBound = map.barCheck->upperBound;
    }
    if (!bar.voices.empty()) {
        std::vector<std::vector<EventMap>> voices;
        voices.reserve(bar.voices.size());
        for (const ExtractedVoice& voice : bar.voices) {
            voices.push_back(eventMaps(spans, voice.events, voice.positions, nullptr));
        }
        map.voices = std::move(voices);
    }
    map.line = spans.line(map.range.lowerBound);
    map.endLine = bar.endLine;
    map.complete = bar.complete;
    map.events = std::move(events);
    return map;
}

} // namespace ondrel::sketch

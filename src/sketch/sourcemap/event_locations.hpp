#pragma once

// Locating one event of a bar piece by piece: the head or chord brackets, each pitch, the
// written duration, ties, a chord symbol's quality and bass, the post-event marks, grace
// notes written before it and a \parenthesize or \footnote in front of it. Everything is read
// from the tokens of the read through the span index, so comments are never seen.
//
// "Event tokens" below are the tokens of one event without comments; indices into them are
// plain positions in that vector.

#include "sketch/sourcemap/source_map.hpp"
#include "sketch/syntax/span_index.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace ondrel::sketch {

// What locating an event reads of the song's event.
struct EventShape {
    EventMap::Kind kind = EventMap::Kind::note;
    bool hasDuration = false;  // the event has a length in the song
    bool hasGrace = false;     // the event carries grace notes
};

// Whether a word reads as a note name with a letter and an accidental within bounds.
bool isMapNoteName(std::string_view word);

// The first tie at or after `from`.
std::optional<IntRange> tieRange(std::span<const Token> tokens, std::size_t from);
// The post-event marks starting at `from`, in written order.
std::vector<IntRange> markRanges(std::span<const Token> tokens, std::size_t from);
// The index just past the argument of the direction mark ("-", "^", "_") at `index`.
std::optional<std::size_t> directionMarkEnd(std::span<const Token> tokens, std::size_t index);
// The index just past a markup argument starting at `from`.
std::size_t markupArgumentEnd(std::span<const Token> tokens, std::size_t from);
// What is written directly in front of the event whose first token has this index in the
// full token list: \parenthesize, and \footnote with its markup.
std::optional<IntRange> leadRange(const SpanIndex& spans, std::int64_t firstToken);

// The map of one event, or none when it cannot be located.
std::optional<EventMap> locateEvent(const SpanIndex& spans, std::int64_t index, EventShape shape,
                                    VdPosition position, std::optional<VdPosition> graceStart);

} // namespace ondrel::sketch

#pragma once

// Bars that the user types as text for a track, read with the sketch
// reader's own tokenizer, parser and skeleton walker, and what such text
// inherits from the bars written before it.

#include "sketch/values/duration.hpp"
#include "sketch/model/event_editorial.hpp"
#include "sketch/model/form.hpp"
#include "sketch/values/fraction.hpp"
#include "sketch/model/meter.hpp"
#include "sketch/model/song.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/plan/extraction.hpp"
#include "sketch/syntax/span_index.hpp"
#include "sketch/syntax/syntax_tree.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

// What typed text inherits from the bars before it.
struct ReadingCarry {
    Duration duration = Duration::quarter();
    CurveLine slurLine = CurveLine::solid;
    CurveLine phrasingSlurLine = CurveLine::solid;
    CurveLine tieLine = CurveLine::solid;
    NoteSize noteSize = NoteSize::normal;

    bool operator==(const ReadingCarry&) const = default;
};

// Bars read from typed text, numbered from the first bar they stand for,
// with the position index of the wrapped text.
struct ReadBars {
    // The music of typed text wrapped as a one-variable fragment.
    struct Parsed {
        VdMusic music;
        SpanIndex spans;
    };

    std::vector<ExtractedBar> bars;
    SpanIndex spans;

    // The UTF-16 length of the text put before typed text of a kind.
    static std::int64_t prefixLength(TrackKind kind);
    // Wraps and parses typed text; throws GridError::replacement.
    static Parsed parse(const std::string& text, TrackKind kind);
    // The text with the duration written after its first event when that
    // event has none; throws GridError::replacement when it does not parse.
    static std::string pinFirstDuration(const std::string& text, const Duration& duration, TrackKind kind);
};

// Reads text typed for the bars of track T from bar F on; without a carry it
// inherits from the track's own bars. Throws GridError::replacement.
ReadBars readBars(const Song& song, std::int64_t track, std::int64_t from, const std::string& text,
                  const std::optional<ReadingCarry>& carry = std::nullopt);
// What bar `before` of track T inherits, over the bar list given (the
// track's own, or one an edit is building).
ReadingCarry readingCarry(const Song& song, std::int64_t before, std::int64_t track, const std::vector<Bar>& bars);
// The written length of each typed bar, each running to its bar check; none
// when the text does not read.
std::optional<std::vector<Fraction>> typedBarLengths(const Song& song, const std::string& text, std::int64_t track,
                                                     std::int64_t from);
// The sentence for the first typed bar that does not end on a bar line of
// the form; none when every bar does.
std::optional<std::string> typedLengthProblem(const Song& song, const std::string& text, std::int64_t track,
                                              std::int64_t from);
// The sentence for one read bar that does not fill its length.
std::string lengthProblemText(const Song& song, const ExtractedBar& bar);
// The meter of the first section whose bar range holds the bar.
std::optional<Meter> meterOfBar(const Form& form, std::int64_t bar);

} // namespace ondrel::sketch

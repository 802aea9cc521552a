#pragma once

// The text of a bar kept as written: the bar's source slice with every pitch and chord name
// rewritten to the spelling the reader computed (so a bar read inside \relative comes out
// absolute), where those names, the voices and the instrument changes stand in it.

#include "sketch/model/bar.hpp"
#include "sketch/values/track_kind.hpp"
#include "sketch/plan/extraction.hpp"
#include "sketch/syntax/span_index.hpp"
#include "sketch/syntax/syntax_tree.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ondrel::sketch {

class VerbatimText {
public:
    VerbatimText() = delete;

    // One top-level node of a bar with its UTF-16 source range.
    struct NodeEntry {
        const VdMusic* node = nullptr;
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

    // One stretch of kept text. Offsets in `text` are UTF-16.
    struct Piece {
        struct Replacement {
            IntRange range;  // in the source
            std::int64_t newLength = 0;
        };
        std::u16string text;
        std::vector<HalfOpenRange> words;  // rewritten pitch words
        std::vector<HalfOpenRange> names;  // rewritten chord-symbol names
        std::int64_t start = 0;            // source offset of the stretch
        std::vector<Replacement> replaced;
        std::vector<HalfOpenRange> splitVoices;  // voice contents of a rebuilt << >>

        // Source offset to text offset (meaningful for a stretch copied as written).
        std::int64_t textOffset(std::int64_t source) const;
    };

    // The kept text of a bar; none exactly when the bar has no reason to be kept.
    static std::optional<Verbatim> verbatim(const ExtractedBar& bar, TrackKind kind, const SpanIndex& spans);
    static Piece piece(const std::vector<NodeEntry>& entries, TrackKind kind, const SpanIndex& spans,
                       const std::u16string& source);
    // One text range per voice of a bar written as a single << { } \\ { } >>, or none.
    static std::vector<HalfOpenRange> voiceRanges(const ExtractedBar& bar, const SpanIndex& spans,
                                                  const Piece& piece);
    static std::vector<InstrumentChange> instrumentChanges(const ExtractedBar& bar,
                                                           const std::vector<NodeEntry>& nodes);
    static std::optional<InstrumentChange> instrumentChange(const ExtractedBar& bar, const VdMusic& node);
};

// Whether the node is `\set Staff.midiInstrument = "<name>"`; gives the name.
std::optional<std::string> midiInstrumentSetting(const VdMusic& node);

} // namespace ondrel::sketch

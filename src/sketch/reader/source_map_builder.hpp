#pragma once

// Building the source map of one read: the last step of reading a sketch, after tokenizing,
// parsing, laying out the top-level items, extracting the music and building the song. It
// never changes the song and reports nothing; what it cannot locate it leaves out.

#include "sketch/plan/extraction.hpp"
#include "sketch/reader/sketch_layout.hpp"
#include "sketch/sourcemap/source_map.hpp"
#include "sketch/syntax/span_index.hpp"
#include "sketch/syntax/ast_parser.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>

namespace ondrel::sketch {

struct MapInput {
    SpanIndex spans;
    ParsedSource parsed;
    SketchLayout layout;
    std::unordered_map<std::int64_t, SkeletonExtractor::Result> extractions;  // by item index
    std::set<std::int64_t> built;

    // The complete map of the read. Built from a spent input, the map takes the span index's
    // line table instead of building its own.
    SourceMap build() const&;
    SourceMap build() &&;

    // The block of "%" comment lines at the head of the text (blank lines between allowed).
    static std::optional<IntRange> leadingCommentRange(const SpanIndex& spans);

    // The map of one variable assignment at item `item`, located at `range`.
    VariableMap variableMap(std::int64_t item, const VdAssignment& assignment, IntRange range,
                            const std::unordered_map<std::int64_t, const SketchLayout::Source*>& sources) const;
    // The map of the assignment at which parsing stopped, when the item is one.
    std::optional<VariableMap> unfinishedVariableMap(IntRange tokens) const;

    // A bar written in the variable's own music; see bar_locations.hpp.
    std::optional<BarMap> barMap(const ExtractedBar& bar) const;
    std::optional<EventMap> eventMap(std::int64_t index, const Event& event, VdPosition position,
                                     std::optional<VdPosition> graceStart) const;
    // Bar number to the stretch of text holding exactly that bar, for the bars that can be
    // cut out cleanly; nothing for music in relative mode.
    std::unordered_map<std::int64_t, IntRange> barTextRanges(const SkeletonExtractor::Result& result,
                                                             const VdAssignment& assignment) const;

private:
    // Everything but the line table.
    SourceMap assemble() const;
};

} // namespace ondrel::sketch

#pragma once

// The contents of one variable's map that come from the extraction of its music: the phrase
// uses and unfolds written in it, its bars and its marks.

#include "sketch/plan/extraction.hpp"
#include "sketch/sourcemap/source_map.hpp"
#include "sketch/syntax/span_index.hpp"

#include <string>
#include <vector>

namespace ondrel::sketch {

// The uses and unfolds written in the music of `host`, in order; those that cannot be
// located are left out.
std::vector<UseMap> useMaps(const SpanIndex& spans, const std::string& host,
                            const SkeletonExtractor::Result& result);

// The bars in order, without text ranges. A bar supplied by a phrase use takes the range and
// line of the first use covering it; every other bar is located from its events.
std::vector<BarMap> barMaps(const SpanIndex& spans, const SkeletonExtractor::Result& result,
                            const std::vector<UseMap>& uses);

// The form marks that can be located, then a clef mark for each clef event of the bars'
// main events, sorted stably by where they start.
std::vector<MarkMap> markMaps(const SpanIndex& spans, const SkeletonExtractor::Result& result,
                              const std::vector<BarMap>& bars);

} // namespace ondrel::sketch

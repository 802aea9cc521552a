#include "sketch/sourcemap/variable_contents.hpp"

#include "sketch/sourcemap/bar_locations.hpp"

#include <algorithm>
#include <limits>

namespace ondrel::sketch {

namespace {

// Passes times the bars of one pass; a product past the 64-bit range is held at the limit.
std::int64_t unfoldBars(std::int64_t perPass, std::int64_t passes) {
    __extension__ typedef __int128 Wide;
    const Wide product = static_cast<Wide>(perPass) * passes;
    if (product > std::numeric_limits<std::int64_t>::max()) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (product < std::numeric_limits<std::int64_t>::min()) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(product);
}

std::int64_t shiftOf(const UseRecord& use) {
    return use.transposition ? use.transposition->quarterTones : 0;
}

struct MarkPlace {
    MarkMap::Kind kind;
    std::int64_t bar;
};

MarkPlace placeOf(const FormMark& mark) {
    using F = FormMark;
    using M = MarkMap::Kind;
    struct Visitor {
        MarkPlace operator()(const F::Label& m) const { return {M::sectionLabel, m.bar}; }
        MarkPlace operator()(const F::Section& m) const { return {M::section, m.bar}; }
        MarkPlace operator()(const F::Fine& m) const { return {M::fine, m.bar}; }
        MarkPlace operator()(const F::Key& m) const { return {M::key, m.bar}; }
        MarkPlace operator()(const F::Meter& m) const { return {M::meter, m.bar}; }
        MarkPlace operator()(const F::Tempo& m) const { return {M::tempo, m.bar}; }
        MarkPlace operator()(const F::Scale& m) const { return {M::scale, m.bar}; }
        MarkPlace operator()(const F::TempoText& m) const { return {M::tempo, m.bar}; }
        MarkPlace operator()(const F::Pickup&) const { return {M::pickup, 1}; }
        MarkPlace operator()(const F::OwnLength& m) const { return {M::ownLength, m.bar}; }
        MarkPlace operator()(const F::Cadenza& m) const { return {M::cadenza, m.bar}; }
        MarkPlace operator()(const F::Command& m) const { return {M::command, m.bar}; }
    };
    return std::visit(Visitor{}, mark.value);
}

} // namespace

std::vector<UseMap> useMaps(const SpanIndex& spans, const std::string& host,
                            const SkeletonExtractor::Result& result) {
    std::vector<UseMap> uses;
    for (const ExtractedItem& item : result.items) {
        if (const auto* use = std::get_if<ExtractedItem::Use>(&item.value)) {
            const UseRecord& u = use->record;
            const std::optional<IntRange> range = spans.range(u.position);
            if (!range) {
                continue;
            }
            uses.push_back(UseMap{host, *range, u.position.line, u.first, u.bars, 1, false,
                                  {UseMap::Part{*range, u.name, u.bars, shiftOf(u)}}});
            continue;
        }
        const UnfoldRecord& f = std::get<ExtractedItem::Unfold>(item.value).record;
        const std::optional<IntRange> range = spans.range(f.position);
        if (!range) {
            continue;
        }
        std::vector<UseMap::Part> parts;
        for (const UnfoldPartRecord& part : f.parts) {
            if (const auto* literal = std::get_if<UnfoldPartRecord::Literal>(&part.value)) {
                parts.push_back(UseMap::Part{*range, std::nullopt, literal->bars, 0});
                continue;
            }
            const UseRecord& u = std::get<UnfoldPartRecord::Use>(part.value).record;
            if (const std::optional<IntRange> useRange = spans.range(u.position)) {
                parts.push_back(UseMap::Part{*useRange, u.name, u.bars, shiftOf(u)});
            }
        }
        uses.push_back(UseMap{host, *range, f.position.line, f.first,
                              unfoldBars(f.barsPerPass(), f.count), f.count, true,
                              std::move(parts)});
    }
    return uses;
}

std::vector<BarMap> barMaps(const SpanIndex& spans, const SkeletonExtractor::Result& result,
                            const std::vector<UseMap>& uses) {
    std::vector<BarMap> bars;
    for (const ExtractedBar& bar : result.bars) {
        if (!bar.phraseUse) {
            if (std::optional<BarMap> map = barMap(spans, bar)) {
                bars.push_back(std::move(*map));
            }
            continue;
        }
        // The first use that covers the bar supplies it.
        const auto use = std::find_if(uses.begin(), uses.end(),
                                      [&](const UseMap& u) { return u.covers(bar.number); });
        if (use == uses.end()) {
            continue;
        }
        BarMap map;
        map.number = bar.number;
        map.range = use->range;
        map.line = use->line;
        map.endLine = bar.endLine;
        map.complete = true;
        bars.push_back(std::move(map));
    }
    return bars;
}

std::vector<MarkMap> markMaps(const SpanIndex& spans, const SkeletonExtractor::Result& result,
                              const std::vector<BarMap>& bars) {
    std::vector<MarkMap> marks;
    for (const FormMark& mark : result.marks) {
        const VdPosition at = mark.at();
        if (const std::optional<IntRange> range = spans.range(at)) {
            const MarkPlace place = placeOf(mark);
            marks.push_back(MarkMap{place.kind, place.bar, *range, at.line});
        }
    }
    for (const BarMap& bar : bars) {
        for (const EventMap& e : bar.events) {
            if (e.kind == EventMap::Kind::clef) {
                marks.push_back(
                    MarkMap{MarkMap::Kind::clef, bar.number, e.range, spans.line(e.range.lowerBound)});
            }
        }
    }
    std::stable_sort(marks.begin(), marks.end(), [](const MarkMap& a, const MarkMap& b) {
        return a.range.lowerBound < b.range.lowerBound;
    });
    return marks;
}

} // namespace ondrel::sketch

#include "sketch/phrases/phrase_rebar.hpp"

#include "sketch/model/song.hpp"
#include "sketch/phrases/phrase_use.hpp"

#include <algorithm>
#include <variant>

namespace ondrel::sketch {

namespace {

// Whether an unfold laid from new bar `u` still plays its body on every pass.
bool unfoldIntact(const TrackItem::Unfold& unfold, std::int64_t u, const std::vector<Phrase>& phrases,
                  const std::vector<Bar>& bars) {
    if (unfold.count == 0) return true;
    std::int64_t width = 0;
    for (const UnfoldPart& part : unfold.body) width += part.bars();
    for (std::int64_t pass = 0; pass < unfold.count; ++pass) {
        const std::int64_t start = u + pass * width;
        std::int64_t at = start;
        for (const UnfoldPart& part : unfold.body) {
            if (const auto* use = std::get_if<UnfoldPart::Use>(&part.value))
                if (!isIntact(use->use, at, phrases, bars)) return false;
            at += part.bars();
        }
        if (pass == 0) continue;
        for (std::int64_t k = 0; k < width; ++k) {
            const std::int64_t here = start + k;
            const std::int64_t there = u + k;
            if (here < 1 || here > static_cast<std::int64_t>(bars.size())) return false;
            if (!bars[static_cast<std::size_t>(here - 1)].sameMusic(bars[static_cast<std::size_t>(there - 1)]))
                return false;
        }
    }
    return true;
}

} // namespace

std::vector<TrackItem> rebarredItems(const Track& track, const std::vector<Bar>& bars,
                                     const std::map<std::int64_t, std::int64_t>& barMap,
                                     const std::set<std::int64_t>& carried, const Form& form,
                                     const std::vector<Phrase>& phrases) {
    if (track.items().empty()) return {};
    const auto count = static_cast<std::int64_t>(bars.size());
    std::vector<BarRange> written;
    skeletonBarRanges(form.skeleton, written);
    std::map<std::int64_t, TrackItem> survivors;
    for (const PhraseIndex::ItemRange& range : track.itemRanges()) {
        if (std::holds_alternative<TrackItem::Literal>(range.item.value)) continue;
        const std::int64_t lo = range.bars.lowerBound;
        const std::int64_t hi = range.bars.upperBound;
        const auto first = barMap.find(lo);
        if (first == barMap.end()) continue;
        const std::int64_t u = first->second;
        bool together = true;
        for (std::int64_t k = 0; lo + k <= hi && together; ++k) {
            const auto moved = barMap.find(lo + k);
            together = moved != barMap.end() && moved->second == u + k;
        }
        if (!together) continue;
        const std::int64_t end = u + (hi - lo);
        if (u < 1 || end > count) continue;
        bool whole = !carried.empty();
        for (std::int64_t b = u; b <= end && whole; ++b) whole = carried.contains(b);
        if (!whole) continue;
        const bool oneStretch = std::any_of(written.begin(), written.end(), [&](const BarRange& r) {
            return r.lowerBound <= u && r.upperBound >= end;
        });
        if (!oneStretch || form.sectionIndex(u) != form.sectionIndex(end)) continue;
        bool free = form.pickup.has_value() && u <= 1;
        for (std::int64_t b = u; b <= end && !free; ++b) free = form.cadenzas.contains(b);
        if (free) continue;
        if (const auto* use = std::get_if<TrackItem::Use>(&range.item.value)) {
            if (!isIntact(use->use, u, phrases, bars)) continue;
        } else if (!unfoldIntact(std::get<TrackItem::Unfold>(range.item.value), u, phrases, bars)) {
            continue;
        }
        survivors.emplace(u, range.item);
    }
    std::vector<TrackItem> items;
    for (std::int64_t b = 1; b <= count;) {
        if (auto kept = survivors.find(b); kept != survivors.end()) {
            items.push_back(kept->second);
            b += std::max<std::int64_t>(kept->second.barCount(), 1);
        } else {
            items.push_back(TrackItem::literal(1));
            ++b;
        }
    }
    return items;
}

} // namespace ondrel::sketch

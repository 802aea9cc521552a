#include "sketch/model/phrase_index.hpp"

#include "sketch/model/song.hpp"
#include "sketch/model/phrase_labels.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

bool isPhraseItem(const TrackItem& item) { return !std::holds_alternative<TrackItem::Literal>(item.value); }

} // namespace

PhraseIndex::PhraseIndex(const Song& song) {
    for (std::size_t t = 0; t < song.tracks.size(); ++t) {
        const Track& track = song.tracks[t];
        itemRanges.push_back(track.itemRanges());
        placedUses.push_back(track.placedUses());
        for (const PlacedUse& placed : placedUses.back()) {
            auto& list = usesByName[placed.use.phrase];
            ordinals[UseKey{static_cast<std::int64_t>(t), placed.first}] = static_cast<std::int64_t>(list.size());
            list.push_back(Use{static_cast<std::int64_t>(t), placed});
        }
    }
    for (const auto& [name, list] : usesByName) {
        useCounts[name] = static_cast<std::int64_t>(list.size());
    }
}

std::int64_t PhraseIndex::useCount(std::string_view of) const {
    auto found = useCounts.find(of);
    return found == useCounts.end() ? 0 : found->second;
}

std::vector<PhraseIndex::Use> PhraseIndex::uses(std::string_view named) const {
    auto found = usesByName.find(named);
    return found == usesByName.end() ? std::vector<Use>{} : found->second;
}

std::optional<PhraseIndex::Use> PhraseIndex::firstUse(std::string_view named) const {
    auto found = usesByName.find(named);
    if (found == usesByName.end() || found->second.empty()) {
        return std::nullopt;
    }
    return found->second.front();
}

std::optional<PhraseIndex::ItemRange> PhraseIndex::itemRange(std::int64_t track, std::int64_t bar) const {
    if (track < 0 || track >= static_cast<std::int64_t>(itemRanges.size())) {
        return std::nullopt; // a caller's fault; refused rather than read out of bounds
    }
    const auto& ranges = itemRanges[static_cast<std::size_t>(track)];
    std::size_t low = 0;
    std::size_t high = ranges.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (ranges[middle].bars.upperBound < bar) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low < ranges.size() && ranges[low].bars.contains(bar)) {
        return ranges[low];
    }
    return std::nullopt;
}

std::optional<PhraseIndex::ItemRange> PhraseIndex::phraseItem(std::int64_t track, std::int64_t bar) const {
    auto range = itemRange(track, bar);
    if (!range || !isPhraseItem(range->item)) {
        return std::nullopt;
    }
    return range;
}

std::optional<PlacedUse> PhraseIndex::placedUse(std::int64_t track, std::int64_t bar) const {
    if (track < 0 || track >= static_cast<std::int64_t>(placedUses.size())) {
        return std::nullopt;
    }
    const auto& list = placedUses[static_cast<std::size_t>(track)];
    std::size_t low = 0;
    std::size_t high = list.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (list[middle].first <= bar) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == 0) {
        return std::nullopt;
    }
    const PlacedUse& candidate = list[low - 1];
    if (candidate.use.bars >= 1 && candidate.bars().contains(bar)) {
        return candidate;
    }
    return std::nullopt;
}

bool PhraseIndex::holdsFirstUse(std::int64_t track, std::int64_t item) const {
    if (track < 0 || track >= static_cast<std::int64_t>(itemRanges.size())) {
        return false;
    }
    const auto& ranges = itemRanges[static_cast<std::size_t>(track)];
    const auto range = std::find_if(ranges.begin(), ranges.end(), [&](const ItemRange& r) { return r.index == item; });
    if (range == ranges.end()) {
        return false;
    }
    for (const std::string& name : sharedPhraseNames(range->item)) {
        const auto first = firstUse(name);
        if (first && first->track == track && first->placed.item == item) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> PhraseIndex::useLabel(const Song& song, std::int64_t track, std::int64_t bar) const {
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size()) ||
        track >= static_cast<std::int64_t>(itemRanges.size())) {
        return std::nullopt;
    }
    const auto range = itemRange(track, bar);
    if (!range || !isPhraseItem(range->item)) {
        return std::nullopt;
    }
    const auto use = placedUse(track, bar);
    if (!use) {
        return useLabelText(range->item, std::nullopt, 0, std::nullopt, false);
    }
    const std::int64_t count = useCount(use->use.phrase);
    std::optional<std::int64_t> ordinal;
    if (auto found = ordinals.find(UseKey{track, use->first}); found != ordinals.end()) {
        ordinal = found->second;
    }
    const auto first = firstUse(use->use.phrase);
    const bool isSource = first && first->track == track && first->placed.item == range->index;
    return useLabelText(range->item, use, count, ordinal, isSource);
}

std::optional<std::string> PhraseIndex::itemCaption(const Song& song, std::int64_t track, std::int64_t item) const {
    if (track < 0 || track >= static_cast<std::int64_t>(song.tracks.size()) ||
        track >= static_cast<std::int64_t>(itemRanges.size())) {
        return std::nullopt;
    }
    const auto& ranges = itemRanges[static_cast<std::size_t>(track)];
    const auto range = std::find_if(ranges.begin(), ranges.end(), [&](const ItemRange& r) { return r.index == item; });
    if (range == ranges.end()) {
        return std::nullopt;
    }
    return itemAdviceText(range->item, range->bars.lowerBound, range->bars.upperBound, holdsFirstUse(track, item));
}

std::vector<PhraseSummary> PhraseIndex::phraseSummaries(const Song& song) const {
    std::vector<PhraseSummary> summaries;
    for (const Phrase& phrase : song.phrases) {
        summaries.push_back(PhraseSummary{phrase.name, phrase.kind, static_cast<std::int64_t>(phrase.bars.size()),
                                          useCount(phrase.name)});
    }
    return summaries;
}

} // namespace ondrel::sketch

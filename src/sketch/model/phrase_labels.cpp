#include "sketch/model/phrase_labels.hpp"
#include "sketch/text/joined.hpp"

#include <cstdlib>
#include <string_view>

namespace ondrel::sketch {

namespace {


constexpr std::string_view kDot = " \u00B7 ";

} // namespace

std::vector<std::string> sharedPhraseNames(const TrackItem& item) {
    if (const auto* use = std::get_if<TrackItem::Use>(&item.value)) {
        return {use->use.phrase};
    }
    std::vector<std::string> names;
    if (const auto* unfold = std::get_if<TrackItem::Unfold>(&item.value)) {
        for (const UnfoldPart& part : unfold->body) {
            if (const auto* use = std::get_if<UnfoldPart::Use>(&part.value)) {
                names.push_back(use->use.phrase);
            }
        }
    }
    return names;
}

std::int64_t passes(const TrackItem& item) {
    const auto* unfold = std::get_if<TrackItem::Unfold>(&item.value);
    return unfold != nullptr ? unfold->count : 1;
}

std::string useLabelText(const TrackItem& item, const std::optional<PlacedUse>& use, std::int64_t useCount,
                         std::optional<std::int64_t> ordinal, bool isSource) {
    std::vector<std::string> parts;
    const std::int64_t count = passes(item);
    if (!use) {
        parts.emplace_back("In a repeated bar");
        if (count >= 2) {
            parts.push_back("\u00D7" + std::to_string(count));
        }
        parts.emplace_back("editing changes every repeat");
        return text::joinedAfterText(parts, kDot);
    }
    parts.push_back("In " + use->use.phrase);
    if (ordinal && useCount >= 2) {
        parts.push_back(isSource ? std::string("source")
                                 : "use " + std::to_string(*ordinal + 1) + " of " + std::to_string(useCount));
    }
    if (count >= 2) {
        parts.push_back("\u00D7" + std::to_string(count));
    }
    if (use->use.transposition) {
        if (auto shift = shiftText(static_cast<int>(use->use.transposition->quarterTones))) {
            parts.push_back(*shift);
        }
    }
    parts.emplace_back(useCount < 2 ? "editing changes the phrase" : "editing changes every use");
    return text::joinedAfterText(parts, kDot);
}

std::optional<std::string> itemAdviceText(const TrackItem& item, std::int64_t first, std::int64_t last, bool isSource) {
    const std::string place =
        std::string(isSource ? "source, " : "") + "bars " + std::to_string(first) + " to " + std::to_string(last);
    auto shiftOf = [](const PhraseUse& use) -> std::optional<std::string> {
        if (!use.transposition) {
            return std::nullopt;
        }
        return shiftText(static_cast<int>(use.transposition->quarterTones));
    };
    auto useSentence = [&](const std::string& head, const PhraseUse& use) {
        std::vector<std::string> parts{head};
        if (auto shift = shiftOf(use)) {
            parts.push_back(*shift);
        }
        parts.push_back(place);
        return text::joinedAfterText(parts, ", ") + ". Editing a note here changes every use.";
    };
    if (const auto* use = std::get_if<TrackItem::Use>(&item.value)) {
        return useSentence(use->use.phrase, use->use);
    }
    const auto* unfold = std::get_if<TrackItem::Unfold>(&item.value);
    if (unfold == nullptr) {
        return std::nullopt;
    }
    const std::string suffix = unfold->count >= 2 ? " \u00D7" + std::to_string(unfold->count) : "";
    if (unfold->body.size() == 1) {
        if (const auto* only = std::get_if<UnfoldPart::Use>(&unfold->body.front().value)) {
            return useSentence(only->use.phrase + suffix, only->use);
        }
    }
    const auto names = sharedPhraseNames(item);
    const std::string head = names.empty() ? std::string("A repeated bar") : text::joinedAfterText(names, " and ");
    return text::joinedAfterText({head + suffix, place}, ", ") + ". Editing the first pass changes every repeat.";
}


std::optional<std::string> shiftText(int quarterTones) {
    if (quarterTones == 0) {
        return std::nullopt;
    }
    const long long amount = std::llabs(static_cast<long long>(quarterTones));
    std::string text = quarterTones < 0 ? "down " : "up ";
    if (amount == 1) {
        text += "\u00BD";
    } else {
        text += std::to_string(amount / 2);
        if (amount % 2 == 1) {
            text += "\u00BD";
        }
    }
    text += amount < 3 ? " semitone" : " semitones";
    return text;
}

std::string PhraseSummary::detail() const {
    std::string text = std::to_string(bars) + (bars == 1 ? " bar" : " bars");
    text += kDot;
    if (uses == 0) return text + "not used";
    return text + std::to_string(uses) + (uses == 1 ? " use" : " uses");
}

std::string PhraseSummary::title() const { return name + std::string(kDot) + detail(); }

std::optional<std::string> useLabel(const Song& song, std::int64_t track, std::int64_t bar) {
    if (track < 0 || static_cast<std::uint64_t>(track) >= song.tracks.size()) return std::nullopt;
    const Track& t = song.tracks[static_cast<std::size_t>(track)];
    const std::optional<PhraseIndex::ItemRange> range = t.itemRange(bar);
    if (!range) return std::nullopt;
    std::optional<PlacedUse> covering;
    for (const PlacedUse& placed : t.placedUses())
        if (placed.item == range->index && placed.first <= bar && bar <= placed.first + placed.use.bars - 1) {
            covering = placed;
            break;
        }
    if (!covering) return useLabelText(range->item, std::nullopt, 0, std::nullopt, false);
    const std::vector<PhraseIndex::Use> uses = song.uses(covering->use.phrase);
    std::optional<std::int64_t> ordinal;
    for (std::size_t i = 0; i < uses.size(); ++i)
        if (uses[i].track == track && uses[i].placed.first == covering->first) {
            ordinal = static_cast<std::int64_t>(i);
            break;
        }
    const bool isSource = !uses.empty() && uses.front().track == track && uses.front().placed.item == range->index;
    return useLabelText(range->item, covering, static_cast<std::int64_t>(uses.size()), ordinal, isSource);
}

std::optional<std::string> itemAdvice(const Song& song, std::int64_t track, std::int64_t item) {
    if (track < 0 || static_cast<std::uint64_t>(track) >= song.tracks.size()) return std::nullopt;
    for (const PhraseIndex::ItemRange& range : song.tracks[static_cast<std::size_t>(track)].itemRanges()) {
        if (range.index != item) continue;
        bool isSource = false;
        for (const std::string& name : sharedPhraseNames(range.item)) {
            const std::vector<PhraseIndex::Use> uses = song.uses(name);
            if (!uses.empty() && uses.front().track == track && uses.front().placed.item == item) {
                isSource = true;
                break;
            }
        }
        return itemAdviceText(range.item, range.bars.lowerBound, range.bars.upperBound, isSource);
    }
    return std::nullopt;
}

} // namespace ondrel::sketch

#include "sketch/phrases/phrase_selection.hpp"

#include "sketch/values/bar_range_text.hpp"
#include "sketch/phrases/phrase_edits.hpp"
#include "sketch/phrases/phrase_placement.hpp"

#include <algorithm>

namespace ondrel::sketch {

std::optional<PhraseSelection> PhraseSelection::make(
    std::int64_t track, Position from, Position to,
    const std::function<std::optional<std::int64_t>(std::int64_t)>& stepCount) {
    if (from == to) return std::nullopt;
    if (to.bar < from.bar || (to.bar == from.bar && to.step < from.step)) std::swap(from, to);
    PhraseSelection selection{track, from.bar, from.step, to.bar, to.step, false};
    const std::optional<std::int64_t> count = stepCount ? stepCount(to.bar) : std::nullopt;
    selection.isPartial = from.step > 0 || (count && to.step < *count - 1);
    return selection;
}

std::optional<BarRange> PhraseSelection::steps(std::int64_t inBar, std::int64_t count) const {
    if (count <= 0 || inBar < firstBar || inBar > lastBar) return std::nullopt;
    const std::int64_t low = inBar == firstBar ? firstStep : 0;
    const std::int64_t high = inBar == lastBar ? lastStep : count - 1;
    if (high >= low && low < count) return BarRange{low, std::min(high, count - 1)};
    return std::nullopt;
}

std::string PhraseSelection::barsText() const { return barRangeText(firstBar, lastBar); }

std::optional<std::string> PhraseSelection::roundingNote() const {
    if (!isPartial) return std::nullopt;
    return "rounds to whole " + barsText();
}

std::vector<PhraseSummary> phraseSummaries(const Song& song) {
    std::vector<PhraseSummary> summaries;
    for (const Phrase& phrase : song.phrases)
        summaries.push_back(
            PhraseSummary{phrase.name, phrase.kind, static_cast<std::int64_t>(phrase.bars.size()), song.useCount(phrase.name)});
    return summaries;
}

std::vector<PhraseChoice> phraseChoices(const Song& song, std::int64_t track, std::int64_t bar) {
    if (track < 0 || static_cast<std::uint64_t>(track) >= song.tracks.size()) return {};
    const TrackKind kind = song.tracks[static_cast<std::size_t>(track)].kind;
    std::vector<PhraseChoice> choices;
    for (const Phrase& phrase : song.phrases) {
        if (phrase.kind != kind) continue;
        const PhrasePlacement placement = phrasePlacement(song, phrase.name, track, bar);
        choices.push_back({phrase.name, static_cast<std::int64_t>(phrase.bars.size()), placement.problem,
                           placement.shortProblem});
    }
    return choices;
}

PhraseRangeAdvice phraseRangeAdvice(const Song& song, const PhraseSelection& selection) {
    PhraseRangeAdvice advice;
    if (selection.track < 0 || static_cast<std::uint64_t>(selection.track) >= song.tracks.size()) {
        advice.makeProblem = "Those bars are not in the song.";
        return advice;
    }
    advice.makeProblem = phraseBarProblem(song, selection.track, selection.firstBar, selection.lastBar, false);
    advice.choices = phraseChoices(song, selection.track, selection.firstBar);
    const Track& track = song.tracks[static_cast<std::size_t>(selection.track)];
    for (const PhraseIndex::ItemRange& range : track.itemRanges()) {
        if (range.bars.lowerBound > selection.lastBar || range.bars.upperBound < selection.firstBar) continue;
        const std::vector<std::string> names = sharedPhraseNames(range.item);
        if (names.empty()) continue;
        if (!advice.usedBars) advice.usedBars = range.bars;
        else
            advice.usedBars = BarRange{std::min(advice.usedBars->lowerBound, range.bars.lowerBound),
                                       std::max(advice.usedBars->upperBound, range.bars.upperBound)};
        for (const std::string& name : names)
            if (std::find(advice.usedPhrases.begin(), advice.usedPhrases.end(), name) == advice.usedPhrases.end())
                advice.usedPhrases.push_back(name);
    }
    if (advice.choices.empty())
        advice.noChoicesReason = "There is no " + rawValue(track.kind) + " phrase yet; make one first.";
    return advice;
}

} // namespace ondrel::sketch

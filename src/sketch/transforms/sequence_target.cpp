#include "sketch/transforms/sequence_target.hpp"

#include "sketch/values/bar_range_text.hpp"
#include "sketch/model/phrase_labels.hpp"
#include "sketch/transforms/step_span.hpp"

namespace ondrel::sketch {

namespace {


std::string phraseOf(const TrackItem& item) {
    std::vector<std::string> names = sharedPhraseNames(item);
    return names.empty() ? "a phrase" : names.front();
}

bool barHoldsMusic(const Bar& bar) {
    for (const Event& event : bar.events) {
        const auto& kind = event.kind().value;
        if (!std::holds_alternative<EventKind::Rest>(kind) && !std::holds_alternative<EventKind::Spacer>(kind) &&
            !std::holds_alternative<EventKind::Clef>(kind))
            return true;
    }
    return false;
}

} // namespace

SequenceTarget sequenceTarget(const Song& song, const StepRange& range, std::int64_t trackIndex) {
    if (trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= song.tracks.size())
        return SequenceTarget::refused("Those steps are not in the song.");
    const Track& track = song.tracks[static_cast<std::size_t>(trackIndex)];
    const std::int64_t first = range.firstBar;
    const std::int64_t last = range.lastBar;
    if (first > last) return SequenceTarget::refused("Those bars are not in the song.");
    for (std::int64_t b = first; b <= last; ++b) {
        std::optional<Bar> bar = track.bar(b);
        if (!bar) return SequenceTarget::refused("Those bars are not in the song.");
        if (bar->verbatim) return SequenceTarget::refused(keptBarText(b));
    }
    // Both ends are bars of the track now, so these cannot overflow.
    const std::int64_t count = last - first + 1;
    const std::int64_t lastTarget = last + count;
    const std::vector<PhraseIndex::ItemRange> items = track.itemRanges();
    for (const PhraseIndex::ItemRange& item : items) {
        if (item.bars.lowerBound > last || item.bars.upperBound < first || !isSharedItem(item.item)) continue;
        if (item.bars.lowerBound != first || item.bars.upperBound != last)
            return SequenceTarget::refused("Bars " + std::to_string(item.bars.lowerBound) + "\u2013" +
                                           std::to_string(item.bars.upperBound) + " are a use of " +
                                           phraseOf(item.item) + "; select the whole use, or detach it first");
    }

    const std::string pastSection = "The copy would run past the section";
    std::vector<BarRange> written;
    skeletonBarRanges(song.form.skeleton, written);
    bool room = false;
    for (const BarRange& r : written) room = room || (r.contains(first) && r.contains(lastTarget));
    std::int64_t largest = 0;
    for (const Bar& bar : track.bars) largest = std::max(largest, bar.number);
    if (!room || largest < lastTarget || song.form.sectionIndex(first) != song.form.sectionIndex(lastTarget))
        return SequenceTarget::refused(pastSection);

    for (const PhraseIndex::ItemRange& item : items) {
        if (item.bars.lowerBound > lastTarget || item.bars.upperBound < last + 1 || !isSharedItem(item.item)) continue;
        std::string bars = barRangeText(item.bars.lowerBound, item.bars.upperBound);
        bars[0] = 'B';
        const bool one = item.bars.lowerBound == item.bars.upperBound;
        return SequenceTarget::refused(bars + " use " + phraseOf(item.item) + "; detach " + (one ? "it" : "them") +
                                       " first");
    }
    std::vector<Bar> targets;
    for (std::int64_t b = last + 1; b <= lastTarget; ++b) {
        std::optional<Bar> bar = track.bar(b);
        if (!bar) return SequenceTarget::refused(pastSection);
        if (bar->verbatim) return SequenceTarget::refused(keptBarText(b));
        targets.push_back(*bar);
    }
    for (std::int64_t i = 0; i < count; ++i) {
        if (song.form.barLength(first + i) != song.form.barLength(last + 1 + i))
            return SequenceTarget::refused("Bar " + std::to_string(last + 1 + i) + " is not as long as bar " +
                                           std::to_string(first + i) + "; the copy would not fit");
    }
    if (endsWithTie(*track.bar(last)))
        return SequenceTarget::refused("A note is tied out of bar " + std::to_string(last) +
                                       " into the bar after it; the copy would break the tie");
    bool replaces = false;
    for (const Bar& bar : targets) replaces = replaces || barHoldsMusic(bar);
    return SequenceTarget::ready({first, last}, {last + 1, lastTarget}, replaces);
}

} // namespace ondrel::sketch

#include "sketch/phrases/phrase_use.hpp"
#include "sketch/text/integer_math.hpp"

#include "sketch/grid/empty_bars.hpp"
#include "sketch/grid/tie_table.hpp"
#include "sketch/phrases/phrase_edits.hpp"
#include "sketch/phrases/phrase_placement.hpp"
#include "sketch/phrases/phrase_rendering.hpp"
#include "sketch/phrases/phrase_write_back.hpp"

#include <variant>

namespace ondrel::sketch {

namespace {


const Event* firstTimed(const Bar& bar) {
    for (const Event& e : bar.events)
        if (e.duration) return &e;
    return nullptr;
}

std::optional<StepContent> firstContent(const Bar& bar) {
    const Event* first = firstTimed(bar);
    return first ? stepContentFromKind(first->kind()) : std::nullopt;
}

std::string plural(std::int64_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

} // namespace

Song usePhrase(const Song& song, const std::string& name, std::int64_t track, std::int64_t first, std::int64_t last,
               const std::optional<PhraseTransposition>& transposition) {
    if (!isValidIndex(track, song.tracks.size())) throw GridError::noSuchTrack(track);
    const std::optional<Phrase> phrase = song.phrase(name);
    if (!phrase) throw GridError::noSuchPhrase(name);
    const Track& current = song.tracks[static_cast<std::size_t>(track)];
    if (phrase->kind != current.kind)
        throw GridError::phrase(name + " is a " + rawValue(phrase->kind) + " phrase; this is a " +
                                rawValue(current.kind) + " track.");
    const auto n = static_cast<std::int64_t>(phrase->bars.size());
    std::int64_t count = 0;
    if (__builtin_sub_overflow(last, first, &count) || __builtin_add_overflow(count, 1, &count))
        throw GridError::phrase("Those bars are not in the song.");
    if (n < 1 || count < 1 || count % n != 0)
        throw GridError::phrase(name + " has " + plural(n, "bar") + ", so it fits a selection of " + std::to_string(n) +
                                ", " + std::to_string(2 * n) + ", \u2026 bars, not " + std::to_string(count) + ".");
    if (transposition && phrase->kind == TrackKind::drums)
        throw GridError::phrase("A drums phrase has no pitch to transpose.");
    if (auto problem = phraseBarProblem(song, track, first, last, false)) throw GridError::phrase(*problem);

    std::vector<Track> tracks = song.tracks;
    std::vector<Bar>& bars = tracks[static_cast<std::size_t>(track)].bars;
    const Interval interval = transposition ? transposition->interval : Interval();
    for (std::int64_t t = 0; t < count; ++t) {
        const std::int64_t k = first + t;
        const Bar& phraseBar = phrase->bars[static_cast<std::size_t>(t % n)];
        const std::optional<Fraction> length = song.form.barLength(k);
        if (!length || !(*length == phraseBar.filledLength()))
            throw GridError::phrase("Bar " + std::to_string(t % n + 1) + " of " + name + " does not fit bar " +
                                    std::to_string(k) + ", which lasts " + (length ? length->text() : "nothing") + ".");
        std::optional<Bar> rendered = phraseBar.transposed(interval, k);
        if (!rendered) throw GridError::phrasePitchOutOfRange(name, track, first);
        if (k == 1) *rendered = withLeadingClefs(*rendered, bars.front().leadingClefs());
        bars[static_cast<std::size_t>(k - 1)] = std::move(*rendered);
    }

    // A tie into the use must meet the note the phrase begins with.
    const auto predecessors = collectPredecessors(song.form.skeleton);
    if (auto pred = predecessors.find(first); pred != predecessors.end() && pred->second) {
        const std::int64_t p = *pred->second;
        if (p >= 1 && p <= static_cast<std::int64_t>(bars.size()) && endsWithTie(bars[static_cast<std::size_t>(p - 1)])) {
            if (current.itemRange(p)) throw GridError::tieAtUseEdge(name, track, first);
            Bar& before = bars[static_cast<std::size_t>(p - 1)];
            if (lastContent(before) != firstContent(bars[static_cast<std::size_t>(first - 1)]))
                before = withWholeEndTie(std::move(before), false);
        }
    }
    // A tie out of the use must be continued by the bar after it.
    const Bar& lastBar = bars[static_cast<std::size_t>(last - 1)];
    if (endsWithTie(lastBar)) {
        std::optional<StepContent> next;
        for (const auto& [bar, before] : predecessors)
            if (before == last && bar >= 1 && bar <= static_cast<std::int64_t>(bars.size())) {
                next = firstContent(bars[static_cast<std::size_t>(bar - 1)]);
                break;
            }
        if (lastContent(lastBar) != next)
            throw GridError::phrase(name + " ends tied into the next bar, which does not continue it.");
    }

    const PhraseUse use{name, n, transposition};
    const TrackItem item = count == n ? TrackItem::use(use) : TrackItem::unfold(count / n, {UnfoldPart::use(use)});
    Track& edited = tracks[static_cast<std::size_t>(track)];
    edited.setItems(replaceItems(current, first, last, item));
    return rebuilt(song, std::move(tracks), song.phrases);
}

Song placePhrase(const Song& song, const std::string& name, std::int64_t track, std::int64_t bar) {
    const PhrasePlacement placement = phrasePlacement(song, name, track, bar);
    if (placement.problem) throw GridError::phrase(*placement.problem);
    const Song cleared = placement.cutUses.empty()
                             ? song
                             : detachUses(song, track, placement.bars.lowerBound, placement.bars.upperBound);
    return usePhrase(cleared, name, track, placement.bars.lowerBound, placement.bars.upperBound, std::nullopt);
}

PhraseUse shiftedUse(const Song& song, const PhraseUse& use, std::int64_t by, std::int64_t track, std::int64_t bar) {
    const std::optional<Phrase> phrase = song.phrase(use.phrase);
    if (!phrase) throw GridError::noSuchPhrase(use.phrase);
    if (phrase->kind == TrackKind::drums) throw GridError::phrase("A drums phrase has no pitch to transpose.");
    PhraseUse shifted = use;
    if (by == 0) {
        shifted.transposition.reset();
        return shifted;
    }
    const std::string from = use.transposition ? use.transposition->from : "c";
    try {
        shifted.transposition = PhraseTransposition::makeQuarterTones(from, by);
    } catch (const ModelError&) {
        throw GridError::phrasePitchOutOfRange(use.phrase, track, bar);
    }
    return shifted;
}

Song setPhraseShift(const Song& song, std::int64_t track, std::int64_t item, std::int64_t quarterTones) {
    if (!isValidIndex(track, song.tracks.size())) throw GridError::noSuchTrack(track);
    const Track& current = song.tracks[static_cast<std::size_t>(track)];
    if (!isValidIndex(item, current.items().size())) throw GridError::phrase("There is no use there.");
    std::int64_t firstBar = 1;
    for (const PhraseIndex::ItemRange& range : current.itemRanges())
        if (range.index == item) {
            firstBar = range.bars.lowerBound;
            break;
        }
    std::vector<TrackItem> items = current.items();
    TrackItem& chosen = items[static_cast<std::size_t>(item)];
    if (std::holds_alternative<TrackItem::Literal>(chosen.value))
        throw GridError::phrase("Those bars are written out; they use no phrase.");
    if (auto* use = std::get_if<TrackItem::Use>(&chosen.value)) {
        use->use = shiftedUse(song, use->use, quarterTones, track, firstBar);
    } else {
        auto& unfold = std::get<TrackItem::Unfold>(chosen.value);
        const auto* only = unfold.body.size() == 1 ? std::get_if<UnfoldPart::Use>(&unfold.body.front().value) : nullptr;
        if (!only) throw GridError::phrase("This repeat holds more than one part; detach it to change one.");
        unfold.body = {UnfoldPart::use(shiftedUse(song, only->use, quarterTones, track, firstBar))};
    }
    std::vector<Track> tracks = song.tracks;
    tracks[static_cast<std::size_t>(track)].setItems(items);
    renderPhraseUses(tracks, song.phrases);
    return rebuilt(song, std::move(tracks), song.phrases);
}

bool isIntact(const PhraseUse& use, std::int64_t firstBar, const std::vector<Phrase>& phrases,
              const std::vector<Bar>& bars) {
    const std::optional<std::size_t> at = phraseIndex(use.phrase, phrases);
    if (!at) return false;
    const std::vector<Bar>& phraseBars = phrases[*at].bars;
    for (std::size_t i = 0; i < phraseBars.size(); ++i) {
        const std::int64_t number = firstBar + static_cast<std::int64_t>(i);
        std::optional<Bar> rendered = phraseBars[i].transposed(use.interval(), number);
        if (!rendered) return false;
        if (number < 1 || number > static_cast<std::int64_t>(bars.size())) return false;
        if (!rendered->sameMusic(bars[static_cast<std::size_t>(number - 1)])) return false;
    }
    return true;
}

} // namespace ondrel::sketch

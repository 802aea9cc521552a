#include "sketch/phrases/phrase_write_back.hpp"

#include "sketch/grid/empty_bars.hpp"
#include "sketch/phrases/phrase_rendering.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <variant>

namespace ondrel::sketch {

namespace {


bool isPlainRest(const Event& e) {
    return std::holds_alternative<EventKind::Rest>(e.kind().value) && !e.hasEditorial() && !e.grace;
}

// The stretches [start, end) of consecutive rests among a bar's main events.
std::vector<std::pair<Fraction, Fraction>> restStretches(const Bar& bar) {
    std::vector<std::pair<Fraction, Fraction>> stretches;
    Fraction onset;
    bool open = false;
    for (const Event& e : bar.events) {
        const Fraction end = onset + e.length();
        if (std::holds_alternative<EventKind::Rest>(e.kind().value)) {
            if (open) stretches.back().second = end;
            else stretches.emplace_back(onset, end);
            open = true;
        } else if (e.duration) {
            open = false;
        }
        onset = end;
    }
    return stretches;
}

// An edited bar of a voice track: the plain rests the edit brought in become
// spacers, so the extra voice does not print rests over the staff's music.
Bar fittedToVoice(const Bar& bar, const std::optional<Bar>& previous) {
    const auto stretches = previous ? restStretches(*previous) : std::vector<std::pair<Fraction, Fraction>>{};
    Bar fitted = bar;
    Fraction onset;
    for (Event& e : fitted.events) {
        const Fraction end = onset + e.length();
        if (isPlainRest(e)) {
            const bool kept = std::any_of(stretches.begin(), stretches.end(), [&](const auto& s) {
                return s.first <= onset && end <= s.second;
            });
            if (!kept) e.assignKind(EventKind::spacer());
        }
        onset = end;
    }
    return fitted;
}

// A position of a repeated body: a literal bar by its offset in the body, or
// bar `bar` of the use part `part`.
struct BodyKey {
    bool literal = true;
    std::int64_t part = 0;
    std::int64_t bar = 0;
    auto operator<=>(const BodyKey&) const = default;
};

} // namespace

std::string edgePhraseName(const TrackItem& item) {
    if (const auto* use = std::get_if<TrackItem::Use>(&item.value)) return use->use.phrase;
    if (const auto* unfold = std::get_if<TrackItem::Unfold>(&item.value)) {
        for (const UnfoldPart& part : unfold->body)
            if (const auto* u = std::get_if<UnfoldPart::Use>(&part.value)) return u->use.phrase;
        return "the repeat";
    }
    return "";
}

Song rebuilt(const Song& song, std::vector<Track> tracks, std::vector<Phrase> phrases) {
    try {
        return Song::make(song.header, song.form, std::move(tracks), song.groups, song.lyrics, std::move(phrases),
                          song.keptBlocks);
    } catch (...) {
        throw GridError::wrappingCurrent();
    }
}

Song commitBarEdit(const Song& song, std::vector<Bar> bars, std::int64_t track, const StepRange& range) {
    if (auto problem = useCutProblem(song.tracks[static_cast<std::size_t>(track)], range.firstBar, range.lastBar))
        throw GridError::phrase(*problem + ".");
    return putBar(song, std::move(bars), track, range.firstBar);
}

Song putBar(const Song& song, std::vector<Bar> bars, std::int64_t track, std::int64_t bar) {
    const Track& current = song.tracks[static_cast<std::size_t>(track)];
    const std::vector<Bar>& old = current.bars;
    auto oldBar = [&](std::size_t i) -> std::optional<Bar> {
        if (i < old.size()) return old[i];
        return std::nullopt;
    };

    // Voice tracks: rests the edit brought in become spacers.
    if (current.isVoice && !bars.empty())
        for (std::size_t i = 0; i < bars.size(); ++i)
            if (!(i < old.size() && bars[i] == old[i])) bars[i] = fittedToVoice(bars[i], oldBar(i));

    // Grace notes inside a tuplet run are refused where the edit made them.
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (bars[i].verbatim) continue;
        if (bars[i].hasGraceInTuplet() && !(i < old.size() && bars[i] == old[i]))
            throw GridError::transformRefused(
                "A note inside a triplet takes no grace notes here; edit the bar as text.");
    }

    std::vector<Track> tracks = song.tracks;
    tracks[static_cast<std::size_t>(track)].bars = bars;
    if (current.items().empty()) return rebuilt(song, std::move(tracks), song.phrases);

    const std::vector<PhraseIndex::ItemRange> ranges = current.itemRanges();
    const auto edited = std::find_if(ranges.begin(), ranges.end(),
                                     [&](const PhraseIndex::ItemRange& r) { return r.bars.contains(bar); });
    if (edited == ranges.end()) return rebuilt(song, std::move(tracks), song.phrases);
    const std::int64_t lo = edited->bars.lowerBound;
    const std::int64_t hi = edited->bars.upperBound;
    const std::string edgeName = edgePhraseName(edited->item);

    std::vector<std::int64_t> changed;
    for (std::size_t i = 0; i < old.size() && i < bars.size(); ++i)
        if (!(bars[i] == old[i])) changed.push_back(static_cast<std::int64_t>(i) + 1);

    // A change outside the edited item may not reach into or out of a use.
    for (std::int64_t t : changed) {
        const auto holder = std::find_if(ranges.begin(), ranges.end(),
                                         [&](const PhraseIndex::ItemRange& r) { return r.bars.contains(t); });
        if (holder == ranges.end() || holder->index == edited->index) continue;
        if (isSharedItem(holder->item))
            throw GridError::tieAtUseEdge(edgePhraseName(holder->item), track, holder->bars.lowerBound);
        if (isSharedItem(edited->item)) throw GridError::tieAtUseEdge(edgeName, track, lo);
    }
    if (!isSharedItem(edited->item)) return rebuilt(song, std::move(tracks), song.phrases);

    std::vector<UnfoldPart> body;
    std::int64_t passes = 1;
    if (const auto* use = std::get_if<TrackItem::Use>(&edited->item.value)) {
        body.push_back(UnfoldPart::use(use->use));
    } else {
        const auto& unfold = std::get<TrackItem::Unfold>(edited->item.value);
        body = unfold.body;
        passes = unfold.count;
    }
    std::int64_t bodyLength = 0;
    for (const UnfoldPart& part : body) bodyLength += part.bars();

    std::map<BodyKey, Bar> pending;
    std::vector<Phrase> phrases = song.phrases;
    for (std::int64_t t : changed) {
        if (t < lo || t > hi || bodyLength <= 0 || body.empty()) continue;
        const std::int64_t h = (t - lo) % bodyLength;
        std::int64_t start = 0;
        std::size_t j = 0;
        while (j < body.size() && !(start <= h && h < start + body[j].bars())) start += body[j++].bars();
        if (j == body.size()) continue;
        const Bar& newBar = bars[static_cast<std::size_t>(t - 1)];
        if (std::holds_alternative<UnfoldPart::Literal>(body[j].value)) {
            const BodyKey key{true, 0, h};
            if (auto held = pending.find(key); held != pending.end())
                if (!held->second.sameMusic(newBar) || endsWithTie(held->second) != endsWithTie(newBar))
                    throw GridError::tieAtUseEdge(edgeName, track, lo);
            pending[key] = newBar;
            continue;
        }
        const PhraseUse& use = std::get<UnfoldPart::Use>(body[j].value).use;
        const std::optional<std::size_t> at = phraseIndex(use.phrase, phrases);
        if (!at) throw GridError::noSuchPhrase(use.phrase);
        const std::int64_t k = h - start;
        const Interval interval = use.interval();
        std::optional<Bar> phraseBar =
            newBar.droppingLeadingEvents().transposed(Interval(-interval.letters, -interval.slots), k + 1);
        if (!phraseBar) throw GridError::phrasePitchOutOfRange(use.phrase, track, lo);
        const BodyKey key{false, static_cast<std::int64_t>(j), k};
        if (auto held = pending.find(key); held != pending.end())
            if (!held->second.sameMusic(*phraseBar) || endsWithTie(held->second) != endsWithTie(*phraseBar))
                throw GridError::tieAtUseEdge(use.phrase, track, lo);
        if (k + 1 == use.bars) {
            const std::vector<Bar>& before = song.phrases[*at].bars;
            const bool wasTied = static_cast<std::size_t>(k) < before.size() && endsWithTie(before[static_cast<std::size_t>(k)]);
            if (endsWithTie(*phraseBar) != wasTied) throw GridError::tieAtUseEdge(use.phrase, track, lo);
        }
        pending[key] = *phraseBar;
        std::vector<Bar>& stored = phrases[*at].bars;
        if (static_cast<std::size_t>(k) < stored.size()) stored[static_cast<std::size_t>(k)] = std::move(*phraseBar);
    }

    // A literal bar of the body sounds the same on every pass.
    std::vector<Bar>& written = tracks[static_cast<std::size_t>(track)].bars;
    for (const auto& [key, pendingBar] : pending) {
        if (!key.literal) continue;
        for (std::int64_t p = 0; p < passes; ++p) {
            const std::int64_t n = lo + p * bodyLength + key.bar;
            if (n < 1 || n > static_cast<std::int64_t>(written.size())) continue;
            Bar copy = pendingBar.droppingLeadingEvents();
            copy.number = n;
            if (n == 1) copy = withLeadingClefs(copy, written.front().leadingClefs());
            written[static_cast<std::size_t>(n - 1)] = std::move(copy);
        }
    }

    renderPhraseUses(tracks, phrases);
    return rebuilt(song, std::move(tracks), std::move(phrases));
}

std::vector<std::string> changedPhrases(const Song& after, const Song& before) {
    std::vector<std::string> names;
    for (const Phrase& phrase : after.phrases) {
        const auto old = std::find_if(before.phrases.begin(), before.phrases.end(),
                                      [&](const Phrase& p) { return p.name == phrase.name; });
        if (old == before.phrases.end() || old->bars != phrase.bars) names.push_back(phrase.name);
    }
    for (const Phrase& phrase : before.phrases) {
        const bool kept = std::any_of(after.phrases.begin(), after.phrases.end(),
                                      [&](const Phrase& p) { return p.name == phrase.name; });
        if (!kept) names.push_back(phrase.name);
    }
    return names;
}

} // namespace ondrel::sketch

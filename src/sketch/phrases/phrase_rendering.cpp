#include "sketch/phrases/phrase_rendering.hpp"

#include <variant>

namespace ondrel::sketch {

Bar withLeadingClefs(const Bar& bar, const std::vector<Event>& clefs) {
    Bar out = bar.droppingLeadingEvents();
    out.events.insert(out.events.begin(), clefs.begin(), clefs.end());
    return out;
}

void renderPhraseUses(std::vector<Track>& tracks, const std::vector<Phrase>& phrases) {
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        Track& track = tracks[t];
        if (track.items().empty()) continue;
        for (const PlacedUse& placed : track.placedUses()) {
            std::optional<std::size_t> found = phraseIndex(placed.use.phrase, phrases);
            if (!found) throw GridError::noSuchPhrase(placed.use.phrase);
            const Phrase& phrase = phrases[*found];
            const Interval interval = placed.use.interval();
            for (std::size_t i = 0; i < phrase.bars.size(); ++i) {
                const std::int64_t number = placed.first + static_cast<std::int64_t>(i);
                const std::int64_t target = number - 1;
                if (target < 0 || target >= static_cast<std::int64_t>(track.bars.size())) continue;
                std::optional<Bar> rendered = phrase.bars[i].transposed(interval, number);
                if (!rendered)
                    throw GridError::phrasePitchOutOfRange(placed.use.phrase, static_cast<std::int64_t>(t),
                                                           placed.first);
                if (target == 0) *rendered = withLeadingClefs(*rendered, track.bars.front().leadingClefs());
                track.bars[static_cast<std::size_t>(target)] = std::move(*rendered);
            }
        }
    }
}

void rewritePhraseUses(std::vector<Track>& tracks, const std::vector<Phrase>& phrases) {
    renderPhraseUses(tracks, phrases);
}

std::optional<std::size_t> phraseIndex(const std::string& named, const std::vector<Phrase>& in) {
    for (std::size_t i = 0; i < in.size(); ++i)
        if (in[i].name == named) return i;
    return std::nullopt;
}

std::vector<TrackItem> replaceItems(const Track& of, std::int64_t first, std::int64_t last, const TrackItem& with) {
    std::vector<PhraseIndex::ItemRange> ranges = of.itemRanges();
    if (of.items().empty()) {
        const auto count = static_cast<std::int64_t>(of.bars.size());
        ranges = {PhraseIndex::ItemRange{0, TrackItem::literal(count), BarRange{1, std::max<std::int64_t>(count, 1)}}};
    }
    std::vector<TrackItem> items;
    for (const PhraseIndex::ItemRange& range : ranges) {
        const std::int64_t lo = range.bars.lowerBound;
        const std::int64_t hi = range.bars.upperBound;
        if (hi < first || lo > last) {
            items.push_back(range.item);
            continue;
        }
        if (lo < first) items.push_back(TrackItem::literal(first - lo));
        if (first >= lo) items.push_back(with);
        if (hi > last) items.push_back(TrackItem::literal(hi - last));
    }
    return items;
}

std::optional<StepContent> stepContentFromKind(const EventKind& kind) {
    if (const auto* note = std::get_if<EventKind::Note>(&kind.value)) return StepContent::note(note->pitch);
    if (const auto* chord = std::get_if<EventKind::NoteChord>(&kind.value)) return StepContent::noteChord(chord->pitches);
    if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&kind.value))
        return StepContent::chordSymbol(symbol->symbol);
    if (const auto* drums = std::get_if<EventKind::Drums>(&kind.value)) return StepContent::drums(drums->hits);
    return std::nullopt;
}

bool isPhraseOrTransformRefusal(const GridError& error) {
    return std::holds_alternative<GridError::TranspositionOutOfRangeInUse>(error.value) ||
           std::holds_alternative<GridError::TieAtUseEdge>(error.value) ||
           std::holds_alternative<GridError::PhrasePitchOutOfRange>(error.value) ||
           std::holds_alternative<GridError::NoSuchPhrase>(error.value) ||
           std::holds_alternative<GridError::Phrase>(error.value) ||
           std::holds_alternative<GridError::TransformRefused>(error.value) ||
           std::holds_alternative<GridError::NothingToTransform>(error.value);
}

} // namespace ondrel::sketch

#include "sketch/reader/song_builder.hpp"

#include "sketch/values/names.hpp"
#include "sketch/reader/kept_bars.hpp"
#include "sketch/syntax/command_text.hpp"

#include <algorithm>
#include <limits>

namespace ondrel::sketch {

namespace {

__extension__ typedef __int128 Wide;

PhraseUse phraseUse(const UseRecord& record) { return PhraseUse{record.name, record.bars, record.transposition}; }

std::int64_t saturatedCount(Wide value) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    if (value > max) return max;
    if (value < min) return min;
    return static_cast<std::int64_t>(value);
}

std::int64_t firstBar(const ExtractedItem& item) {
    if (const auto* use = std::get_if<ExtractedItem::Use>(&item.value)) return use->record.first;
    return std::get<ExtractedItem::Unfold>(item.value).record.first;
}

} // namespace

Bar SongBuilder::bar(const ExtractedBar& extracted, TrackKind kind, const SpanIndex& spans) {
    Bar bar(extracted.number, extracted.events, normalizeTupletRuns(extracted.runs));
    // The reason a kept command gives when it cannot be kept as text replaces the bar's own.
    std::optional<VerbatimReason> commandReason;
    if (!extracted.anchored.empty()) {
        auto texts = commandTexts(extracted.anchored, static_cast<std::int64_t>(extracted.events.size()),
                                  extracted.positions, spans);
        if (texts) {
            for (const auto& [index, commands] : texts->byEvent) {
                if (index >= 0 && index < static_cast<std::int64_t>(bar.events.size())) {
                    bar.events[static_cast<std::size_t>(index)].commands = commands;
                }
            }
            bar.trailingCommands = texts->trailing;
        } else {
            commandReason = VerbatimReason::command(extracted.anchored.front().name);
        }
    }
    for (const ExtractedVoice& voice : extracted.voices) {
        BarVoice made(voice.onset, voice.events, normalizeTupletRuns(voice.runs));
        if (!voice.anchored.empty()) {
            auto texts = commandTexts(voice.anchored, static_cast<std::int64_t>(voice.events.size()), voice.positions,
                                      spans);
            if (texts) {
                for (const auto& [index, commands] : texts->byEvent) {
                    if (index >= 0 && index < static_cast<std::int64_t>(made.events.size())) {
                        made.events[static_cast<std::size_t>(index)].commands = commands;
                    }
                }
                made.trailingCommands = texts->trailing;
            } else {
                commandReason = VerbatimReason::command(voice.anchored.front().name);
            }
        }
        bar.voices.push_back(std::move(made));
    }
    if (commandReason) {
        ExtractedBar reasoned = extracted;
        reasoned.verbatim = {*commandReason};
        bar.verbatim = VerbatimText::verbatim(reasoned, kind, spans);
    } else {
        bar.verbatim = VerbatimText::verbatim(extracted, kind, spans);
    }
    return bar;
}

std::vector<Bar> SongBuilder::bars(const std::vector<ExtractedBar>& extracted, TrackKind kind,
                                   const SpanIndex& source) {
    std::vector<Bar> out;
    out.reserve(extracted.size());
    for (const ExtractedBar& one : extracted) out.push_back(bar(one, kind, source));
    return out;
}

std::vector<TrackItem> SongBuilder::trackItems(const std::vector<ExtractedItem>& items, std::int64_t barCount) {
    if (items.empty()) return {};
    std::vector<const ExtractedItem*> ordered;
    for (const ExtractedItem& item : items) ordered.push_back(&item);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const ExtractedItem* a, const ExtractedItem* b) { return firstBar(*a) < firstBar(*b); });
    std::vector<TrackItem> out;
    std::int64_t next = 1;
    for (const ExtractedItem* item : ordered) {
        const std::int64_t first = firstBar(*item);
        if (next < first) out.push_back(TrackItem::literal(saturatedCount(static_cast<Wide>(first) - next)));
        Wide length = 0;
        if (const auto* use = std::get_if<ExtractedItem::Use>(&item->value)) {
            out.push_back(TrackItem::use(phraseUse(use->record)));
            length = use->record.bars;
        } else {
            const UnfoldRecord& unfold = std::get<ExtractedItem::Unfold>(item->value).record;
            std::vector<UnfoldPart> parts;
            for (const UnfoldPartRecord& part : unfold.parts) {
                if (const auto* literal = std::get_if<UnfoldPartRecord::Literal>(&part.value)) {
                    parts.push_back(UnfoldPart::literal(literal->bars));
                } else {
                    parts.push_back(UnfoldPart::use(phraseUse(std::get<UnfoldPartRecord::Use>(part.value).record)));
                }
            }
            out.push_back(TrackItem::unfold(unfold.count, std::move(parts)));
            length = static_cast<Wide>(unfold.count) * unfold.barsPerPass();
        }
        next = saturatedCount(static_cast<Wide>(first) + length);
    }
    if (barCount >= next) out.push_back(TrackItem::literal(saturatedCount(static_cast<Wide>(barCount) - next + 1)));
    return out;
}

Track SongBuilder::makeTrack(const std::string& name, TrackKind kind, bool isVoice,
                             const std::optional<TrackMetadata>& metadata, std::vector<Bar> bars,
                             const std::vector<TrackItem>& items) {
    TrackMetadata settings = isVoice ? TrackMetadata{} : metadata.value_or(TrackMetadata{});
    if (variableNameProblem(name)) throw ModelError::invalidTrackName(name);
    Track track(name, kind, isVoice, std::move(settings), std::move(bars), normalizeTrackItems(items));
    track.validateSettings();
    return track;
}

std::optional<std::int64_t> SongBuilder::skeletonDepartureBar(const std::vector<SkeletonItem>& track,
                                                              const Form& form) {
    auto written = static_cast<std::int64_t>(skeletonBarNumbers(form.skeleton).size());
    std::vector<SkeletonItem> plain;
    if (written > 0) plain.push_back(SkeletonItem::bars(1, written));
    std::optional<std::int64_t> againstForm = firstDifferingBar(track, form.skeleton);
    std::optional<std::int64_t> againstPlain = firstDifferingBar(track, plain);
    if (!againstForm || !againstPlain) return std::nullopt;
    return std::max(*againstForm, *againstPlain);
}

} // namespace ondrel::sketch

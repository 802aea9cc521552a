#include "sketch/plan/walker.hpp"

#include "sketch/plan/scope_exit.hpp"
#include "sketch/syntax/kept_commands.hpp"

#include <string>

namespace ondrel::sketch {

namespace {

using Walker = SkeletonExtractor::Walker;
using K = VdMusic::Kind;

const char* const closeWithinBar = "Voices must close within their bar: write one << { … } \\\\ { … } >> per bar.";

} // namespace

void Walker::readSimultaneous(const std::vector<VdMusic>& children, VdPosition at) {
    if (readsForm()) {
        fail(at, std::string("Simultaneous music (<< >>) is not allowed in ") +
                     (inChords ? "a chords track" : "the form") + ".");
    }
    if (inChords) fail(at, "Simultaneous music (<< >>) is not allowed in a chords track.");
    if (voiceDepth != 0) fail(at, "A << >> cannot nest inside another << >>.");
    if (trackKind && *trackKind == TrackKind::figures) {
        fail(at, "Bar " + std::to_string(nextBar) +
                     ": a figures track takes no voices (<< >>); write the figures of one line.");
    }
    std::vector<const VdMusic*> voices;
    for (const VdMusic& child : children) {
        if (child.kind.is<K::Sequential>()) {
            voices.push_back(&child);
        } else if (child.kind.is<K::VoiceSeparator>()) {
            continue;
        } else if (const auto* command = child.kind.get<K::Command>();
                   command && voiceCommandNames().contains(command->name)) {
            continue;
        } else if (child.kind.is<K::BarCheck>()) {
            fail(at, closeWithinBar);
        } else {
            fail(child.position, "A << >> holds voices written as { … }, separated by \\\\.");
        }
    }
    if (voices.empty()) fail(at, "A << >> needs at least one { … } voice.");

    reasons.push_back(VerbatimReason::voices());
    const std::vector<VoiceAnchor> savedAnchors = std::move(voiceAnchors);
    voiceAnchors.clear();
    voiceDepth = 1;
    voiceOrigin = at;
    bool finished = false;
    const ScopeExit leave([&] {
        if (!finished) voiceAnchors = savedAnchors;
        voiceDepth -= 1;
        voiceBlock = 0;
        voiceLead = Fraction::zero();
    });

    const Fraction lead = pendingLength();
    voiceBlock = 0;
    const std::size_t start = pending.size();
    walkFragment(*voices.front());
    const Fraction firstLength = pendingLength(start);
    VoiceGroup group;
    group.position = at;
    group.firstAnchors = keepAnchors(voiceAnchors, static_cast<std::int64_t>(pending.size()));
    voiceAnchors.clear();

    std::vector<Fraction> lengths{firstLength};
    for (std::size_t k = 1; k < voices.size(); ++k) {
        std::vector<Event> barEvents = std::move(pending);
        std::vector<VdPosition> barPositions = std::move(pendingPositions);
        std::vector<PendingRun> barRuns = std::move(pendingRuns);
        std::vector<bool> barRests = std::move(pendingBarRest);
        pending.clear();
        pendingPositions.clear();
        pendingRuns.clear();
        pendingBarRest.clear();
        bool restored = false;
        const auto putBack = [&] {
            if (restored) return;
            restored = true;
            pending = std::move(barEvents);
            pendingPositions = std::move(barPositions);
            pendingRuns = std::move(barRuns);
            pendingBarRest = std::move(barRests);
        };
        const ScopeExit restoreBar(putBack);
        voiceBlock = static_cast<std::int64_t>(k);
        voiceLead = lead;
        walkFragment(*voices[k]);
        GroupVoice voice;
        for (const PendingRun& run : pendingRuns) {
            voice.runs.push_back(TupletRun{run.ratio, run.onset, run.length, run.joinedWithNext});
        }
        voice.anchors = keepAnchors(voiceAnchors, static_cast<std::int64_t>(pending.size()));
        lengths.push_back(pendingLength());
        voice.events = std::move(pending);
        voice.positions = std::move(pendingPositions);
        group.voices.push_back(std::move(voice));
        putBack();
        voiceAnchors.clear();
    }
    voiceBlock = 0;
    voiceLead = Fraction::zero();

    Fraction longest = lengths.front();
    for (const Fraction& length : lengths) {
        if (length > longest) longest = length;
    }
    if (firstLength < longest) {
        Event padding = Event::spacer(Duration::whole());
        padding.scale = longest - firstLength;
        appendEvent(std::move(padding), std::nullopt, false);
    }
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        if (lengths[k] < longest) group.shortVoices.emplace_back(voices[k]->position, static_cast<std::int64_t>(k + 1));
    }
    group.rangeStart = static_cast<std::int64_t>(start);
    group.rangeEnd = static_cast<std::int64_t>(pending.size());
    groups.push_back(std::move(group));
    voiceAnchors = savedAnchors;
    finished = true;
}

std::optional<std::vector<VdMusic>> Walker::splitBarredVoices(const std::vector<VdMusic>& children, VdPosition at) {
    struct Segment {
        std::vector<VdMusic> items;
        std::optional<VdMusic> barCheck;
    };
    std::vector<std::vector<Segment>> segmentsOf;
    bool anyBarCheck = false;
    for (const VdMusic& child : children) {
        const auto* block = child.kind.get<K::Sequential>();
        if (!block) continue;
        std::vector<Segment> segments(1);
        for (std::size_t i = 0; i < block->items.size(); ++i) {
            const VdMusic& item = block->items[i];
            if (item.kind.is<K::BarCheck>()) {
                segments.back().barCheck = item;
                anyBarCheck = true;
                if (i + 1 < block->items.size()) segments.emplace_back();
            } else {
                segments.back().items.push_back(item);
            }
        }
        segmentsOf.push_back(std::move(segments));
    }
    if (!anyBarCheck) return std::nullopt;
    if (voiceDepth != 0) fail(voiceOrigin, closeWithinBar);
    for (const auto& segments : segmentsOf) {
        if (segments.size() != segmentsOf.front().size()) {
            fail(at, "The voices of a << >> hold different numbers of bars: close every voice at the same bar lines.");
        }
    }
    std::vector<VdMusic> replacement;
    const std::size_t barCount = segmentsOf.front().size();
    for (std::size_t j = 0; j < barCount; ++j) {
        std::vector<VdMusic> items;
        std::optional<VdMusic> barCheck;
        std::size_t voice = 0;
        for (const VdMusic& child : children) {
            if (!child.kind.is<K::Sequential>()) {
                items.push_back(child);
                continue;
            }
            const Segment& segment = segmentsOf[voice++][j];
            items.push_back(VdMusic{K::sequential(segment.items), child.position, false});
            if (!barCheck && segment.barCheck) barCheck = segment.barCheck;
        }
        replacement.push_back(VdMusic{K::simultaneous(std::move(items)), at, true});
        if (barCheck) replacement.push_back(*barCheck);
    }
    return replacement;
}

} // namespace ondrel::sketch

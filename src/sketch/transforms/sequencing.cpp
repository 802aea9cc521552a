#include "sketch/transforms/sequencing.hpp"

#include "sketch/grid/grid_error.hpp"
#include "sketch/phrases/phrase_write_back.hpp"
#include "sketch/syntax/command_text.hpp"
#include "sketch/transforms/pitch_moves.hpp"
#include "sketch/model/scale_in_force.hpp"
#include "sketch/transforms/sequence_target.hpp"
#include "sketch/transforms/span_marks.hpp"

#include <algorithm>
#include <map>

namespace ondrel::sketch {

namespace {

std::string markId(std::int64_t bar, std::size_t event, std::size_t mark) {
    return std::to_string(bar) + "." + std::to_string(event) + "." + std::to_string(mark);
}

bool isSpanMarkKey(const std::string& key) {
    for (const SpanMarkKind& kind : spanMarkKinds()) {
        if (kind.closer == key) return true;
        if (std::find(kind.openers.begin(), kind.openers.end(), key) != kind.openers.end()) return true;
    }
    return false;
}

} // namespace

std::set<std::string> pairedSpanMarks(const Track& track, const BarRange& bars) {
    const auto& kinds = spanMarkKinds();
    std::vector<std::vector<std::string>> open(kinds.size());
    std::set<std::string> paired;
    for (std::int64_t number = bars.lowerBound; number <= bars.upperBound; ++number) {
        std::optional<Bar> bar = track.bar(number);
        if (!bar) continue;
        for (std::size_t e = 0; e < bar->events.size(); ++e) {
            const std::vector<std::string>& marks = bar->events[e].marks;
            for (std::size_t m = 0; m < marks.size(); ++m) {
                const std::string key = markKey(marks[m]);
                for (std::size_t k = 0; k < kinds.size(); ++k) {
                    if (std::find(kinds[k].openers.begin(), kinds[k].openers.end(), key) != kinds[k].openers.end())
                        open[k].push_back(markId(number, e, m));
                    if (key == kinds[k].closer && !open[k].empty()) {
                        paired.insert(open[k].back());
                        paired.insert(markId(number, e, m));
                        open[k].pop_back();
                    }
                }
            }
        }
    }
    return paired;
}

std::pair<Song, TransformReport> sequence(const Song& song, std::int64_t degrees, std::int64_t trackIndex,
                                          const StepRange& range, TransformReport report) {
    if (degrees == 0 || degrees < -7 || degrees > 7)
        throw GridError::transformRefused("Sequence moves 1 to 7 degrees, up or down.");
    const SequenceTarget target = sequenceTarget(song, range, trackIndex);
    if (std::optional<std::string> reason = target.reason()) throw GridError::transformRefused(*reason);
    const auto& ready = std::get<SequenceTarget::Ready>(target.value);

    const Track& track = song.tracks[static_cast<std::size_t>(trackIndex)];
    std::vector<Bar> bars = track.bars;
    std::map<std::int64_t, std::size_t> index;
    for (std::size_t i = 0; i < bars.size(); ++i) index.emplace(bars[i].number, i);
    const std::set<std::string> paired = pairedSpanMarks(track, ready.source);
    const PitchMove move = PitchMove::degrees(degrees);

    std::int64_t moved = 0;
    for (std::int64_t s = ready.source.lowerBound, t = ready.target.lowerBound;
         s <= ready.source.upperBound && t <= ready.target.upperBound; ++s, ++t) {
        auto from = index.find(s);
        auto to = index.find(t);
        if (from == index.end() || to == index.end()) throw GridError::noSuchBar(t);
        const std::optional<ScaleResolution> scale = scaleResolution(song, s);
        if (!scale) throw GridError::transformRefused("No scale guidance for this track; use Transpose");
        const Bar& source = bars[from->second];
        std::vector<Event> events;
        for (std::size_t e = 0; e < source.events.size(); ++e) {
            const Event& original = source.events[e];
            if (std::holds_alternative<EventKind::Clef>(original.kind().value)) continue;
            Event copy = original;
            if (std::optional<EventKind> kind = mapped(original.kind(), move, scale, s, false)) {
                copy.setKind(*kind);
                ++moved;
            }
            if (copy.grace) {
                for (GraceNote& note : copy.grace->notes) {
                    if (note.pitches.empty()) continue;
                    const EventKind old = note.pitches.size() == 1 ? EventKind::note(note.pitches.front())
                                                                   : EventKind::noteChord(note.pitches);
                    if (std::optional<EventKind> kind = mapped(old, move, scale, s, false))
                        note.pitches = kind->pitches().value_or(note.pitches);
                }
            }
            copy.marks.clear();
            for (std::size_t m = 0; m < original.marks.size(); ++m)
                if (!isSpanMarkKey(markKey(original.marks[m])) || paired.contains(markId(s, e, m)))
                    copy.marks.push_back(original.marks[m]);
            copy.commands = partitionTweakCommands(original.commands).tweaks;
            events.push_back(std::move(copy));
        }
        const Bar& old = bars[to->second];
        // The old notes' tweaks are not carried: they belong to notes that are gone.
        CarriedCommands carried = carryEventCommands(old.events, old.trailingCommands, std::move(events), {},
                                                     [](std::int64_t) { return std::optional<std::int64_t>(); });
        // The target keeps its own extra voices: the copy replaces only its main events.
        Bar written(t, std::move(carried.events), normalizeTupletRuns(source.runs), std::nullopt, old.voices,
                    std::move(carried.trailing));
        bars[to->second] = std::move(written);
    }
    if (bars == track.bars) throw GridError::nothingToTransform("Sequencing those bars changes nothing.");
    Song result = putBar(song, std::move(bars), trackIndex, ready.target.lowerBound);
    report.notesMoved = moved;
    report.source = ready.source;
    report.overwritten = ready.target;
    return {std::move(result), std::move(report)};
}

} // namespace ondrel::sketch

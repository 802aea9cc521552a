#include "sketch/transforms/pitch_transforms.hpp"

#include "sketch/phrases/phrase_write_back.hpp"
#include "sketch/model/scale_in_force.hpp"

#include <map>
#include <set>

namespace ondrel::sketch {

namespace {

const std::string kNoNotes = "There are no notes in those steps.";

std::string writtenName(const Pitch& pitch) {
    return Pitch::vdName(pitch.letter, pitch.accidental, pitch.octave - 3).value_or("c");
}

bool isRespelling(const PitchMove& move) {
    const auto* scale = std::get_if<PitchMove::Scale>(&move.value);
    return scale && scale->respell;
}

// The scale in force at each bar, looked up once per bar.
class ScaleCache {
public:
    explicit ScaleCache(const Song& song) : song_(song) {}
    const std::optional<ScaleResolution>& at(std::int64_t bar) {
        auto found = found_.find(bar);
        if (found == found_.end()) found = found_.emplace(bar, scaleResolution(song_, bar)).first;
        return found->second;
    }

private:
    const Song& song_;
    std::map<std::int64_t, std::optional<ScaleResolution>> found_;
};

std::optional<Pitch> axisOf(const EventKind& kind) {
    if (const auto* note = std::get_if<EventKind::Note>(&kind.value)) return note->pitch;
    if (const auto* chord = std::get_if<EventKind::NoteChord>(&kind.value)) {
        std::optional<Pitch> lowest;
        for (const Pitch& pitch : chord->pitches)
            if (!lowest || pitch.slot() < lowest->slot() ||
                (pitch.slot() == lowest->slot() && pitch.letter < lowest->letter))
                lowest = pitch;
        return lowest;
    }
    if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&kind.value)) return Pitch(symbol->symbol.root + 96);
    return std::nullopt;
}

} // namespace

std::int64_t renamedPitchCount(const EventKind& old, const EventKind& renamed) {
    if (const auto* a = std::get_if<EventKind::Note>(&old.value))
        if (const auto* b = std::get_if<EventKind::Note>(&renamed.value))
            return writtenName(a->pitch) != writtenName(b->pitch) ? 1 : 0;
    if (const auto* a = std::get_if<EventKind::NoteChord>(&old.value))
        if (const auto* b = std::get_if<EventKind::NoteChord>(&renamed.value)) {
            std::int64_t count = 0;
            for (std::size_t i = 0; i < a->pitches.size() && i < b->pitches.size(); ++i)
                if (writtenName(a->pitches[i]) != writtenName(b->pitches[i])) ++count;
            return count;
        }
    if (const auto* a = std::get_if<EventKind::ChordSymbol>(&old.value))
        if (const auto* b = std::get_if<EventKind::ChordSymbol>(&renamed.value)) {
            std::int64_t count = a->symbol.rootName != b->symbol.rootName ? 1 : 0;
            if (a->symbol.bassName && b->symbol.bassName != a->symbol.bassName) ++count;
            return count;
        }
    return 0;
}

std::vector<RangeNote> rangeNotes(const Song& song, std::int64_t trackIndex, const StepRange& range,
                                  const TransformSpan& span) {
    const Track& track = song.tracks[static_cast<std::size_t>(trackIndex)];
    bool tied = false;
    if (std::optional<std::int64_t> before = predecessorBar(song.form, range.firstBar))
        if (std::optional<Bar> bar = track.bar(*before)) tied = endsWithTie(*bar);

    std::vector<RangeNote> notes;
    bool previousCollected = false;
    for (std::int64_t n = range.firstBar;; ++n) {
        std::optional<Bar> bar = track.bar(n);
        if (!bar) break;
        if (n > range.lastBar && bar->verbatim) throw GridError::transformRefused(keptBarText(n));
        auto start = span.starts.find(n);
        Fraction position = start == span.starts.end() ? Fraction(0) : start->second;
        for (std::size_t i = 0; i < bar->events.size(); ++i) {
            const Event& event = bar->events[i];
            if (!event.duration) continue;
            bool collected = false;
            if (tied) {
                collected = previousCollected;
                if (collected) notes.push_back({n, static_cast<std::int64_t>(i), false});
            } else if (n <= range.lastBar && !(position < span.start) && position < span.end) {
                collected = true;
                notes.push_back({n, static_cast<std::int64_t>(i), true});
            }
            previousCollected = collected;
            tied = event.wholeTie;
            position = position + event.length();
        }
        if (n >= range.lastBar && !(previousCollected && tied && predecessorBar(song.form, n + 1) == n)) break;
    }
    return notes;
}

PitchEditResult mapPitches(const Song& song, const PitchMove& move, const std::optional<Transform>& transform,
                           std::int64_t trackIndex, const StepRange& range, const std::vector<RangeNote>& notes) {
    std::vector<Bar> bars = song.tracks[static_cast<std::size_t>(trackIndex)].bars;
    std::map<std::int64_t, std::size_t> index;
    for (std::size_t i = 0; i < bars.size(); ++i) index.emplace(bars[i].number, i);
    ScaleCache scales(song);
    const bool sorts = std::holds_alternative<PitchMove::Invert>(move.value);
    const bool respelling = isRespelling(move);

    std::int64_t moved = 0;
    std::int64_t renamed = 0;
    bool pitchedMet = false;
    for (const RangeNote& note : notes) {
        auto at = index.find(note.barNumber);
        if (at == index.end()) continue;
        Event& event = bars[at->second].events[static_cast<std::size_t>(note.eventIndex)];
        const std::optional<ScaleResolution>& scale = scales.at(note.barNumber);
        std::optional<EventKind> kind = mapped(event.kind(), move, scale, note.barNumber, sorts);
        if (!kind) continue;
        if (note.startsNote) pitchedMet = true;
        std::optional<GraceGroup> grace = event.grace;
        if (grace) {
            for (GraceNote& graceNote : grace->notes) {
                if (graceNote.pitches.empty()) continue;
                const EventKind old = graceNote.pitches.size() == 1 ? EventKind::note(graceNote.pitches.front())
                                                                    : EventKind::noteChord(graceNote.pitches);
                std::optional<EventKind> graceKind = mapped(old, move, scale, note.barNumber, sorts);
                if (respelling && graceKind) renamed += renamedPitchCount(old, *graceKind);
                if (graceKind) graceNote.pitches = graceKind->pitches().value_or(graceNote.pitches);
            }
        }
        if (respelling) renamed += renamedPitchCount(event.kind(), *kind);
        if (*kind == event.kind() && grace == event.grace) continue;
        event.setKind(*kind);
        event.grace = std::move(grace);
        if (note.startsNote) ++moved;
    }
    if (moved == 0) {
        std::string reason = kNoNotes;
        if (transform) {
            if (std::holds_alternative<Transform::Invert>(transform->value) && pitchedMet)
                reason = "Inverting those steps changes nothing.";
            else if (std::holds_alternative<Transform::FitToScale>(transform->value))
                reason = "Every note of those steps is already in the scale.";
            else if (std::holds_alternative<Transform::RespellFromKey>(transform->value))
                reason = "Every name already agrees with the key.";
        }
        throw GridError::nothingToTransform(reason);
    }
    PitchEditResult result{commitBarEdit(song, std::move(bars), trackIndex, range), moved, std::nullopt, renamed};
    if (const std::optional<ScaleResolution>& scale = scales.at(range.firstBar)) result.scaleName = scale->scale.name;
    return result;
}

PitchEditResult transformPitches(const Song& song, const Transform& transform, std::int64_t trackIndex,
                                 const StepRange& range, const TransformSpan& span) {
    const std::vector<RangeNote> notes = rangeNotes(song, trackIndex, range, span);
    if (std::holds_alternative<Transform::Sequence>(transform.value) ||
        std::holds_alternative<Transform::Retrograde>(transform.value))
        throw GridError::transformRefused("That is not a pitch transform.");
    if (const auto* t = std::get_if<Transform::Transpose>(&transform.value))
        return mapPitches(song, PitchMove::transpose(t->slots), transform, trackIndex, range, notes);
    if (std::holds_alternative<Transform::Invert>(transform.value)) {
        const Track& track = song.tracks[static_cast<std::size_t>(trackIndex)];
        std::optional<Pitch> axis;
        for (const RangeNote& note : notes) {
            if (!note.startsNote) continue;
            std::optional<Bar> bar = track.bar(note.barNumber);
            if (!bar) continue;
            if ((axis = axisOf(bar->events[static_cast<std::size_t>(note.eventIndex)].kind()))) break;
        }
        if (!axis) throw GridError::nothingToTransform(kNoNotes);
        return mapPitches(song, PitchMove::invert(*axis), transform, trackIndex, range, notes);
    }
    for (std::int64_t b = range.firstBar; b <= range.lastBar; ++b)
        if (!scaleResolution(song, b))
            throw GridError::transformRefused("No scale guidance for this track; use Transpose");
    const bool respell = std::holds_alternative<Transform::RespellFromKey>(transform.value);
    return mapPitches(song, PitchMove::scale(respell), transform, trackIndex, range, notes);
}

} // namespace ondrel::sketch

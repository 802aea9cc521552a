#include "sketch/transforms/pitch_moves.hpp"

#include "sketch/model/scale_verdicts.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>

namespace ondrel::sketch {

namespace {

bool inRange(std::int64_t slot) { return slot >= 0 && slot <= Pitch::highestSlot; }

std::optional<Pitch> spelledSlot(std::int64_t slot, const std::optional<ScaleResolution>& scale) {
    if (!inRange(slot)) return std::nullopt;
    return spellSlot(slot, scale);
}

// A chord symbol's root or bass as the written name of a pitch class, octave
// marks dropped.
std::string spelledPitchClassName(std::int64_t pitchClass, const std::optional<ScaleResolution>& scale) {
    const Pitch pitch = spellSlot(pitchClass + 72, scale);
    std::optional<std::string> name = Pitch::vdName(pitch.letter, pitch.accidental, pitch.octave - 3);
    if (!name) return "c";
    std::string bare;
    for (char c : *name)
        if (c != '\'' && c != ',') bare += c;
    return bare;
}

} // namespace

GridError staffRangeRefusal(std::int64_t bar) {
    return GridError::transformRefused("Bar " + std::to_string(bar) + ": that would leave the range of the staff.");
}

std::optional<Pitch> mapped(const Pitch& pitch, const PitchMove& move, const std::optional<ScaleResolution>& scale) {
    const std::int64_t s = pitch.slot();
    if (const auto* t = std::get_if<PitchMove::Transpose>(&move.value)) {
        const std::int64_t k = t->slots;
        if (k < -2 * Pitch::highestSlot || k > 2 * Pitch::highestSlot) return std::nullopt;
        if (floorMod(k, 24) == 0) {
            std::optional<Pitch> moved = pitch.transposed(Interval(7 * k / 24, k));
            if (!moved || !inRange(moved->slot())) return std::nullopt;
            return moved;
        }
        return spelledSlot(s + k, scale);
    }
    if (const auto* d = std::get_if<PitchMove::Degrees>(&move.value)) {
        if (!scale) return std::nullopt;
        const ScaleResolution::Coordinate at = scale->nearestDegree(pitch);
        std::int64_t rung = 0;
        if (__builtin_add_overflow(at.rung, d->degrees, &rung)) return std::nullopt;
        if (rung < -1000 || rung > 1000) return std::nullopt;  // far beyond any staff
        return scale->pitch(rung, at.offset, at.isDownForm);
    }
    if (const auto* i = std::get_if<PitchMove::Invert>(&move.value)) {
        if (scale) {
            const std::int64_t axis = scale->nearestDegree(i->axis).rung;
            const ScaleResolution::Coordinate at = scale->nearestDegree(pitch);
            return scale->pitch(2 * axis - at.rung, at.offset, at.isDownForm);
        }
        return spelledSlot(2 * i->axis.slot() - s, std::nullopt);
    }
    const auto& fit = std::get<PitchMove::Scale>(move.value);
    if (!scale) return pitch;
    if (fit.respell) return scale->spell(s);
    if (!std::holds_alternative<ScaleVerdict::Out>(scale->verdict(pitch).value)) return pitch;
    const std::int64_t degree = scale->nearestDegree(pitch).rung;
    const std::vector<std::int64_t> up = slots(scale->scale.up);
    const auto m = static_cast<std::int64_t>(up.size());
    const std::int64_t slot =
        m == 0 ? scale->root
               : 24 * floorDiv(degree, m) + scale->root + up[static_cast<std::size_t>(floorMod(degree, m))];
    if (!inRange(slot)) return std::nullopt;
    return scale->spell(slot);
}

std::optional<Pitch> mappedKeepingName(const Pitch& pitch, const PitchMove& move,
                                       const std::optional<ScaleResolution>& scale) {
    std::optional<Pitch> result = mapped(pitch, move, scale);
    if (!result) return std::nullopt;
    const auto* fit = std::get_if<PitchMove::Scale>(&move.value);
    if (!(fit && fit->respell) && result->slot() == pitch.slot()) return pitch;
    return result;
}

std::optional<EventKind> mapped(const EventKind& kind, const PitchMove& move,
                                const std::optional<ScaleResolution>& scale, std::int64_t bar, bool sortsChord) {
    auto one = [&](const Pitch& pitch) {
        std::optional<Pitch> result = mappedKeepingName(pitch, move, scale);
        if (!result) throw staffRangeRefusal(bar);
        return *result;
    };
    if (const auto* note = std::get_if<EventKind::Note>(&kind.value)) return EventKind::note(one(note->pitch));
    if (const auto* chord = std::get_if<EventKind::NoteChord>(&kind.value)) {
        std::vector<Pitch> pitches;
        for (const Pitch& pitch : chord->pitches) pitches.push_back(one(pitch));
        if (sortsChord) std::stable_sort(pitches.begin(), pitches.end());
        return EventKind::noteChord(std::move(pitches));
    }
    if (const auto* symbol = std::get_if<EventKind::ChordSymbol>(&kind.value)) {
        ChordSymbol chord = symbol->symbol;
        const std::int64_t oldSlot = chord.root + 96;
        const std::int64_t newSlot = one(Pitch(oldSlot)).slot();
        const std::int64_t shift = newSlot - oldSlot;
        const auto* fit = std::get_if<PitchMove::Scale>(&move.value);
        const bool respelling = fit && fit->respell;
        chord.root = floorMod(newSlot, 24);
        if (shift != 0 || respelling) chord.rootName = spelledPitchClassName(chord.root, scale);
        if (chord.bass) {
            const bool rename = !chord.bassName || shift != 0 || respelling;
            chord.bass = floorMod(*chord.bass + shift, 24);
            if (rename) chord.bassName = spelledPitchClassName(*chord.bass, scale);
        }
        return EventKind::chordSymbol(std::move(chord));
    }
    return std::nullopt;
}

} // namespace ondrel::sketch

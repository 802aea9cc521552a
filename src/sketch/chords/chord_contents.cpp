// A chord as the content of one grid step: a chord symbol, or notes placed in root
// position, over a bass, in an inversion within a range, or led from the chord before.

#include "sketch/chords/scale_chords.hpp"

#include "sketch/model/chord_symbol.hpp"
#include "sketch/performance/chord_voicer.hpp"
#include "sketch/text/integer_math.hpp"

#include <algorithm>
#include <array>

namespace ondrel::sketch {

StepContent ScaleChords::content(std::int64_t rootSlot, const ChordSteps& steps, const ChordBass& bass, bool asNotes,
                                 const ScaleResolution& resolution) {
    std::optional<std::int64_t> bassSlot = bass.slot(rootSlot, steps);
    if (bassSlot == floorMod(rootSlot, 24)) bassSlot.reset();
    const ChordForm form(steps);
    if (const auto* symbol = std::get_if<ChordForm::Symbol>(&form.value); symbol && !asNotes) {
        ChordSymbol chord;
        chord.root = rootSlot;
        chord.rootName = noteName(rootSlot, resolution);
        chord.quality = symbol->quality;
        if (bassSlot) {
            chord.bass = bassSlot;
            const auto* other = std::get_if<ChordBass::Other>(&bass.value);
            chord.bassName = other && other->name ? *other->name : noteName(*bassSlot, resolution);
        }
        return StepContent::chordSymbol(std::move(chord));
    }
    if (bassSlot) return StepContent::noteChord(slashVoicing(*bassSlot, rootSlot, steps, resolution));
    return StepContent::noteChord(rootPosition(rootSlot, steps, resolution));
}

std::vector<Pitch> ScaleChords::rootPosition(std::int64_t rootSlot, const ChordSteps& steps,
                                             const std::optional<ScaleResolution>& resolution) {
    const std::int64_t base = rootSlot == 23 ? 71 : rootSlot + 72;
    std::vector<Pitch> pitches;
    pitches.reserve(steps.size());
    for (const std::int64_t step : steps) pitches.push_back(spellSlot(base + step, resolution));
    return pitches;
}

std::vector<Pitch> ScaleChords::slashVoicing(std::int64_t bassSlot, std::int64_t rootSlot, const ChordSteps& steps,
                                             const std::optional<ScaleResolution>& resolution) {
    std::vector<Pitch> pitches = rootPosition(rootSlot, steps, resolution);
    const std::int64_t bassClass = floorMod(bassSlot, 24);
    const auto held = std::find_if(pitches.begin(), pitches.end(),
                                   [&](const Pitch& pitch) { return floorMod(pitch.slot(), 24) == bassClass; });
    if (held != pitches.end()) {
        const std::int64_t lowest = held->slot();
        for (Pitch& pitch : pitches) {
            if (pitch.slot() >= lowest) continue;
            if (const auto moved = pitch.transposed(Interval::octave(true))) pitch = *moved;
        }
        std::sort(pitches.begin(), pitches.end());
        return pitches;
    }
    std::int64_t slot = (pitches.empty() ? floorMod(rootSlot, 24) + 72 : pitches.front().slot()) - 1;
    while (floorMod(slot, 24) != bassClass) --slot;
    pitches.insert(pitches.begin(), spellSlot(slot, resolution));
    return pitches;
}

StepContent ScaleChords::voicing(std::int64_t rootSlot, const ChordSteps& steps, ChordInversion inversion,
                                 std::int64_t bassOctave, const std::optional<ClosedRange<Pitch>>& range,
                                 const std::optional<ScaleResolution>& resolution) {
    if (steps.empty()) return StepContent::noteChord({});
    const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(rawValue(inversion)), steps.size() - 1);
    const std::int64_t bassStep = steps[index];
    // Octaves this far out can only give slots off the staff, which fall back to root
    // position below; the clamp keeps the arithmetic in range.
    const std::int64_t octave = std::clamp<std::int64_t>(bassOctave, -100, 100);
    const std::int64_t bassSlot = octave * 24 + floorMod(rootSlot + bassStep, 24);
    std::vector<std::int64_t> placed;
    for (const std::int64_t step : steps) placed.push_back(bassSlot + floorMod(step - bassStep, 24));
    std::sort(placed.begin(), placed.end());
    if (range) {
        const std::int64_t low = range->lowerBound.slot();
        const std::int64_t high = range->upperBound.slot();
        static constexpr std::array<std::int64_t, 13> shifts = {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6};
        for (const std::int64_t k : shifts) {
            if (placed.front() + 24 * k >= low && placed.back() + 24 * k <= high) {
                for (std::int64_t& slot : placed) slot += 24 * k;
                break;
            }
        }
    }
    if (placed.front() < 0 || placed.back() > Pitch::highestSlot) {
        return StepContent::noteChord(rootPosition(rootSlot, steps, resolution));
    }
    std::vector<Pitch> pitches;
    for (const std::int64_t slot : placed) pitches.push_back(spellSlot(slot, resolution));
    return StepContent::noteChord(std::move(pitches));
}

StepContent ScaleChords::voiceLed(std::int64_t rootSlot, const ChordSteps& steps,
                                  const std::optional<std::vector<Pitch>>& previous,
                                  const std::optional<ClosedRange<Pitch>>& range,
                                  const std::optional<ScaleResolution>& resolution) {
    std::vector<Pitch> pitches;
    for (const Pitch& pitch : ChordVoicer::voice(steps, rootSlot, previous, range)) {
        pitches.push_back(spellSlot(pitch.slot(), resolution));
    }
    return StepContent::noteChord(std::move(pitches));
}

} // namespace ondrel::sketch
